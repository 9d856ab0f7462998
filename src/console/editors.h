// The two single-line editors and their helpers.
#pragma once

constexpr int EditEnterChanged = 0;
constexpr int EditEnterUnchanged = -1;
constexpr int EditEscape = 27;

// Edits width cells at (column, row) in place; buffer holds width + 1 bytes.
// Returns 0, -1, 27 or the scan code that ended the edit.
[[nodiscard]] int EditField(int column, int row, int width, char* buffer,
                            unsigned foreground, unsigned background);
// Edits a value of length bytes (plus a terminator) in width cells.
[[nodiscard]] int EditLongField(unsigned attribute, int left, int right, int row,
                                int width, int length, char* value);
void TrimTrailingBlanks(char* text);
void ShowFieldText(int column, int row, const char* text, int width, unsigned attribute);
