// Screen and keyboard primitives: the 80x25 cell buffer that every read of
// the screen is answered from, the cursor, and the keyboard.  Changes are
// drawn into the buffer; the terminal sends them at most about 30 times a
// second, and at once when a key is awaited or a poll finds one.
#pragma once
#include <cstdint>
#include "platform/directory.h"
#include "platform/terminal.h"

constexpr uint16_t HiddenCursor = 0x2500;
// The shape reported at start-up: an underline in the last two scan lines.
constexpr uint16_t InitialCursorShape = 0x0607;

// Scan codes of the keys without a character.
enum ScanCode : unsigned char {
  ScanF1 = 59, ScanF2 = 60, ScanF3 = 61, ScanF4 = 62, ScanF5 = 63,
  ScanF6 = 64, ScanF7 = 65, ScanF8 = 66, ScanF9 = 67, ScanF10 = 68,
  ScanHome = 71, ScanUp = 72, ScanPgUp = 73, ScanLeft = 75, ScanRight = 77,
  ScanEnd = 79, ScanDown = 80, ScanPgDn = 81, ScanIns = 82, ScanDel = 83,
};
constexpr unsigned char KeyBackspace = 8;
constexpr unsigned char KeyEnter = 13;
constexpr unsigned char KeyEscape = 27;
constexpr unsigned char KeyCtrlT = 20;
constexpr unsigned char KeyCtrlU = 21;

/* console/screen.cpp */
extern ScreenCell ScreenBuffer[ScreenCellCount];  // what the screen shows, row by row
extern KeyPress LastKey;                          // the key last read, by anyone
extern uint16_t StartupCursorShape;               // the shape at start-up, shown while a value is typed

// Screen output.
void ClearScreenHome();
void WriteText(int column, int row, unsigned attribute, const char* text);
void WriteTextAtCursor(const char* text);
// As WriteText for exactly count characters, NUL bytes included.
void WriteChars(int column, int row, unsigned attribute, const char* text, int count);
void PutCharAtCursor(unsigned char character);
void ScrollUp(int left, int top, int right, int bottom, int lines, unsigned attribute);
void ScrollDown(int left, int top, int right, int bottom, int lines, unsigned attribute);
void DrawFrame(int column, int row, int width, int height, unsigned foreground, unsigned background);
void DrawDoubleFrame(int column, int row, int width, int height, unsigned attribute);
// buffer holds width * height * 2 bytes: character then attribute, row by row.
void SaveCells(unsigned char* buffer, int column, int row, int width, int height);
void RestoreCells(const unsigned char* buffer, int column, int row, int width, int height);
void SetBorderColour(unsigned colour);
unsigned GetBorderColour();  // the colour last set, 0-15

// Table data (field names, record values) is written as stored; its cells
// are marked, and the terminal shows them through the table's code page.
// SetTableText(true) marks every cell written until SetTableText(false) and
// makes typed characters the table code page's bytes meanwhile (an editor
// of a value); MarkTableText marks cells already written.
void SetTableText(bool on);
void MarkTableText(int column, int row, int count);
void SetTableCodePage(int codePage);  // a CodePage of platform/codepage.h
int ShownTableCodePage();             // the CodePage last set

// Screen input and cursor.
unsigned ReadScreenText(int column, int row, int count, char* buffer);
void MoveCursor(int column, int row);
unsigned GetCursorPosition();  // row * 256 + column
uint16_t GetCursorShape();
void SetCursorShape(uint16_t shape);
bool IsMonochrome();

// Keyboard.  ReadKey ends the program when input has ended.
unsigned char ReadKey(unsigned char* character, unsigned char* scan);
int KeyWaiting();  // -1 when a key waits, 0 when none
void FlushKeyboard();
// Sends what changed to the terminal now (ReadKey does it too, and
// KeyWaiting when a key waits).
void FlushScreen();
