// Windows that save and restore what they cover, the message box, and
// whole-screen helpers.
#pragma once
#include <cstdint>

constexpr int WindowTableSize = 49;  // numbers 1-48; 0 is never handed out
constexpr int WindowTitleSize = 80;  // title bytes, NUL included

struct Window {
  uint16_t number;         // 1-48 while open, 0 when the slot is free
  uint16_t column;         // column of the top-left frame corner
  uint16_t row;            // row of the top-left frame corner
  uint16_t width;          // columns covered, frame included
  uint16_t height;         // rows covered, frame included
  uint16_t foreground;     // colour 0-15 of text and frame
  uint16_t background;     // colour 0-15 of interior and frame
  uint16_t textColumn;     // where WindowPutChar writes next
  uint16_t textRow;        // where WindowPutChar writes next
  uint16_t savedCursor;    // row * 256 + column when the window opened
  char title[WindowTitleSize];  // NUL-terminated, at most 79 characters
  unsigned char* savedCells;    // width * height * 2 bytes, owned while open
};

/* console/windows.cpp */
extern Window WindowTable[WindowTableSize];  // slot n holds window n; slot 0 stays free

// Returns the window number 1-48, or -1 (nothing drawn) when it does not fit,
// is smaller than 3x3, all 48 are open or its saved cells cannot be allocated.
[[nodiscard]] int OpenWindow(int column, int row, int width, int height,
                             unsigned foreground, unsigned background, const char* title);
// 0, or -1 (nothing restored) when the window is not open or the window
// numbered right after it is still open.
int CloseWindow(int number);
void WindowPutChar(unsigned char character, int number);
void WindowPrint(const char* text, int number);
void WindowScrollUp(int number);
void ClearScreen(unsigned foreground, unsigned background);
void PrintAt(int column, int row, const char* text);
// The title of the message box that reports a failure.
constexpr char ErrorBoxTitle[] = " ERROR, Press any key ";
// Shows a one-line notice or question on rows 22-24 and waits for one key.
// Returns its character code (0 for a key without one).
unsigned char MessageBox(const char* title, const char* message);
// Number of windows open now (for tests and checks).
int OpenWindowCount();
