// Windows that save and restore what they cover, the message box, and
// whole-screen helpers.
#pragma once

constexpr int WindowTableSize = 49;  // numbers 1-48; 0 is never handed out

// Returns the window number 1-48, or -1 when it does not fit (or none is free).
[[nodiscard]] int OpenWindow(int column, int row, int width, int height,
                             unsigned foreground, unsigned background, const char* title);
int CloseWindow(int number);
void WindowPutChar(unsigned char character, int number);
void WindowPrint(const char* text, int number);
void WindowScrollUp(int number);
void ClearScreen(unsigned foreground, unsigned background);
void PrintAt(int column, int row, const char* text);
// Shows a one-line notice or question on rows 22-24 and waits for one key.
// Returns its character code (0 for a key without one).
unsigned char MessageBox(const char* title, const char* message);
// Number of windows open now (for tests and checks).
int OpenWindowCount();
