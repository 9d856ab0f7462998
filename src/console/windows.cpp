// Framed windows that save the cells they cover and put them back when
// closed, the message box on rows 22-24, and the whole-screen helpers.
#include "console/windows.h"

#include <cstring>

#include "colours/colours.h"
#include "console/screen.h"
#include "platform/process.h"

constinit Window WindowTable[WindowTableSize] = {};

namespace {
constexpr int FirstWindowNumber = 1;
constexpr int LastWindowNumber = WindowTableSize - 1;
constexpr int SmallestWindowSide = 3;  // a frame needs three cells each way
constexpr unsigned char EscapeScan = 1;

// The open window numbered n, or nullptr when n is not an open window.
Window* OpenWindowNumbered(int number) {
  if (number < FirstWindowNumber || number > LastWindowNumber) return nullptr;
  Window& window = WindowTable[number];
  return window.number == 0 ? nullptr : &window;
}

// True when the rectangle lies wholly on the 80x25 screen; negative
// values count as huge, as in an unsigned compare.
bool FitsOnScreen(int column, int row, int width, int height) {
  const unsigned c = static_cast<unsigned>(column), r = static_cast<unsigned>(row);
  const unsigned w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);
  if (c > ScreenColumns - 1 || r > ScreenRows - 1) return false;
  if (w > ScreenColumns || h > ScreenRows) return false;
  return c + w <= ScreenColumns && r + h <= ScreenRows;
}

// The lowest free window number, or -1 when all 48 are open.
int LowestFreeNumber() {
  for (int n = FirstWindowNumber; n <= LastWindowNumber; n++)
    if (WindowTable[n].number == 0) return n;
  return -1;
}

// The window's colours as one attribute.
unsigned WindowAttribute(const Window& window) {
  return (window.background * 16u + window.foreground) & 0xFF;
}

// Copies the title into the record, cut to 79 characters.
void CopyTitle(Window& window, const char* title) {
  window.title[0] = '\0';
  if (title == nullptr) return;
  strncpy(window.title, title, WindowTitleSize - 1);
  window.title[WindowTitleSize - 1] = '\0';
}

// Writes one ordinary character at the text cursor, wrapping and scrolling.
void PutPrintable(Window& window, unsigned char character) {
  const int right = window.column + window.width - 2;
  const int bottom = window.row + window.height - 2;
  if (window.textColumn > right && window.textRow == bottom) WindowScrollUp(window.number);
  if (window.textColumn > right) {
    window.textRow++;
    window.textColumn = static_cast<uint16_t>(window.column + 1);
  }
  const char text = static_cast<char>(character);
  WriteChars(window.textColumn, window.textRow, WindowAttribute(window), &text, 1);
  window.textColumn++;
}
}  // namespace

// Opens a framed, titled window over the rectangle, saving what it covers.
int OpenWindow(int column, int row, int width, int height,
               unsigned foreground, unsigned background, const char* title) {
  if (!FitsOnScreen(column, row, width, height)) return -1;
  if (width < SmallestWindowSide || height < SmallestWindowSide) return -1;
  const int number = LowestFreeNumber();
  if (number < 0) return -1;
  auto* cells = static_cast<unsigned char*>(AllocateMemory(static_cast<size_t>(width) * height * 2));
  if (cells == nullptr) return -1;
  Window& window = WindowTable[number];
  window = {static_cast<uint16_t>(number), static_cast<uint16_t>(column), static_cast<uint16_t>(row),
            static_cast<uint16_t>(width), static_cast<uint16_t>(height),
            static_cast<uint16_t>(foreground & 15), static_cast<uint16_t>(background & 15),
            static_cast<uint16_t>(column + 1), static_cast<uint16_t>(row + 1),
            static_cast<uint16_t>(GetCursorPosition()), {}, cells};
  CopyTitle(window, title);
  SaveCells(cells, column, row, width, height);
  DrawFrame(column, row, width, height, window.foreground, window.background);
  WriteText(column + 2, row, WindowAttribute(window), window.title);
  MoveCursor(column + 1, row + 1);
  return number;
}

// Puts back what the window covered; refused while the window opened
// right after it is still open.
int CloseWindow(int number) {
  Window* window = OpenWindowNumbered(number);
  if (window == nullptr) return -1;
  if (OpenWindowNumbered(number + 1) != nullptr) return -1;
  RestoreCells(window->savedCells, window->column, window->row, window->width, window->height);
  ReleaseMemory(window->savedCells);
  MoveCursor(window->savedCursor % 256, window->savedCursor / 256);
  *window = {};
  return 0;
}

// Writes a character into the window's interior at its text cursor.
void WindowPutChar(unsigned char character, int number) {
  Window* window = OpenWindowNumbered(number);
  if (window == nullptr) return;
  const int bottom = window->row + window->height - 2;
  switch (character) {
    case 8:
      if (window->textColumn > window->column + 1) window->textColumn--;
      return;
    case 9:
      for (int i = 0; i < 5; i++) WindowPutChar(' ', number);
      return;
    case 13:
      window->textColumn = static_cast<uint16_t>(window->column + 1);
      return;
    case 10:
      if (window->textRow == bottom) {
        WindowScrollUp(number);
      } else {
        window->textRow++;
        window->textColumn = static_cast<uint16_t>(window->column + 1);
      }
      return;
    default:
      PutPrintable(*window, character);
  }
}

// Writes each character of the text as WindowPutChar does.
void WindowPrint(const char* text, int number) {
  if (text == nullptr) return;
  for (int i = 0; text[i] != '\0'; i++) WindowPutChar(static_cast<unsigned char>(text[i]), number);
}

// Scrolls the interior up a line and returns the text cursor to its start.
void WindowScrollUp(int number) {
  Window* window = OpenWindowNumbered(number);
  if (window == nullptr) return;
  ScrollUp(window->column + 1, window->row + 1, window->column + window->width - 2,
           window->row + window->height - 2, 1, WindowAttribute(*window));
  window->textColumn = static_cast<uint16_t>(window->column + 1);
}

// Blanks the whole screen in a colour pair and homes the cursor.
void ClearScreen(unsigned foreground, unsigned background) {
  ScrollUp(0, 0, ScreenColumns - 1, ScreenRows - 1, 0, (background * 16 + foreground) & 0xFF);
  SetBorderColour(background);
  MoveCursor(0, 0);
}

// Writes the text at (column, row) in the attributes already there.
void PrintAt(int column, int row, const char* text) {
  MoveCursor(column, row);
  WriteTextAtCursor(text);
}

// Shows the message on rows 22-24 and waits for one key.  When no window
// can be opened the question is never seen, so it is answered with ESC.
unsigned char MessageBox(const char* title, const char* message) {
  const int number = OpenWindow(0, 22, ScreenColumns, 3, SlotForeground(MessageDisplay),
                                SlotBackground(MessageDisplay), title);
  if (number < 0) {
    LastKey = {27, EscapeScan};
    return LastKey.character;
  }
  PrintAt(2, 23, message);
  ReadKey(&LastKey.character, &LastKey.scan);
  CloseWindow(number);
  return LastKey.character;
}

// How many windows are open now.
int OpenWindowCount() {
  int count = 0;
  for (int n = FirstWindowNumber; n <= LastWindowNumber; n++)
    if (WindowTable[n].number != 0) count++;
  return count;
}
