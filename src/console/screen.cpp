// The 80x25 cell buffer, the cursor and the keyboard.  Every write lands in
// ScreenBuffer (clipped to it) and every read is answered from it; the
// terminal only ever sees the buffer, handed over after every change and
// sent at a frame rate, and at once when a key is awaited.
#include "console/screen.h"

#include <cstring>

#include "platform/process.h"

namespace {
constexpr unsigned char Blank = ' ';
constexpr unsigned char PlainAttribute = 0x07;  // light grey on black
constexpr int CursorLimit = 255;                // the cursor is a byte pair

struct CursorState {
  int column;      // 0-255; may stand past column 79 (after a field)
  int row;         // 0-255
  uint16_t shape;  // start scan line * 256 + end scan line
};

struct ScreenState {
  CursorState cursor;  // where the next character goes
  unsigned border;     // overscan colour 0-15 (kept; a terminal has none)
  bool changed;        // cells or cursor differ from what was last sent
  CursorLook shownLook;
};

constinit ScreenState Screen = {{0, 0, InitialCursorShape}, 0, true, CursorNormal};

// Cells written while TableTextWriting is on hold table data.  A SaveCells
// buffer has room for character and attribute only, so the marks of a saved
// rectangle that holds table data wait here for its RestoreCells.
constexpr int SavedMarkSlots = 56;  // more rectangles than can be saved at once
struct SavedMarks {
  const unsigned char* buffer;           // the SaveCells buffer; null when free
  unsigned char marks[ScreenCellCount];  // row by row over the rectangle
};
constinit bool TableTextWriting = false;
constinit SavedMarks MarkSaves[SavedMarkSlots] = {};

// Clamps a cursor coordinate to the byte range the cursor can hold.
int ClampCursor(int value) {
  if (value < 0) return 0;
  return value > CursorLimit ? CursorLimit : value;
}

// True when (column, row) is one of the 2,000 cells.
bool OnScreen(int column, int row) {
  return column >= 0 && column < ScreenColumns && row >= 0 && row < ScreenRows;
}

// Notes a change of a cell or the cursor, which ShowChanges hands to the
// terminal.  It leaves the quiet polls granted: the writes hand their
// changes over themselves, frames go out by the clock, and the terminal
// keeps a stretch of quiet polls short in time (a counter redrawn every few
// records would otherwise make each following poll read the clock).
void MarkScreenChanged() { Screen.changed = true; }

// Writes one cell with its table-data mark, dropping cells outside the screen.
void SetMarkedCell(int column, int row, unsigned char character, unsigned attribute,
                   unsigned char mark) {
  if (!OnScreen(column, row)) return;
  ScreenCell& cell = ScreenBuffer[row * ScreenColumns + column];
  const unsigned char newAttribute = static_cast<unsigned char>(attribute & 0xFF);
  if (cell.character == character && cell.attribute == newAttribute && cell.tableText == mark) return;
  cell = {character, newAttribute, mark};
  MarkScreenChanged();
}

// Writes one cell; it holds table data while table text is being written.
void SetCell(int column, int row, unsigned char character, unsigned attribute) {
  SetMarkedCell(column, row, character, attribute, TableTextWriting ? 1 : 0);
}

// The cell at (column, row); a blank for positions off the screen.
ScreenCell GetCell(int column, int row) {
  if (!OnScreen(column, row)) return {Blank, PlainAttribute, 0};
  return ScreenBuffer[row * ScreenColumns + column];
}

// The attribute of the cell under the cursor; past the last column or
// row, that of the nearest cell on the screen.
unsigned AttributeUnderCursor() {
  const int column = Screen.cursor.column < ScreenColumns ? Screen.cursor.column : ScreenColumns - 1;
  const int row = Screen.cursor.row < ScreenRows ? Screen.cursor.row : ScreenRows - 1;
  return ScreenBuffer[row * ScreenColumns + column].attribute;
}

// How the terminal shows the current shape word.
CursorLook LookOfShape(uint16_t shape) {
  if (shape & 0x2000) return CursorHidden;
  return shape == InitialCursorShape ? CursorNormal : CursorBlock;
}

// Puts the cursor on a cell; it may stand past the screen, as after a field.
void PlaceCursor(int column, int row) {
  column = ClampCursor(column);
  row = ClampCursor(row);
  if (column == Screen.cursor.column && row == Screen.cursor.row) return;
  Screen.cursor.column = column;
  Screen.cursor.row = row;
  MarkScreenChanged();
}

// Hands what changed to the terminal, which sends it when a frame is due:
// so a long operation shows its window and counter whether or not it
// asks for keys.
void ShowChanges() {
  if (!Screen.changed) return;
  const int column = Screen.cursor.column < ScreenColumns ? Screen.cursor.column : ScreenColumns - 1;
  const int row = Screen.cursor.row < ScreenRows ? Screen.cursor.row : ScreenRows - 1;
  Screen.shownLook = LookOfShape(Screen.cursor.shape);
  TerminalShow(ScreenBuffer, column, row, Screen.shownLook);
  Screen.changed = false;
}

// Puts the cursor on (column, row) and writes the character there.
void PutCell(int column, int row, unsigned char character, unsigned attribute) {
  PlaceCursor(column, row);
  SetCell(column, row, character, attribute);
}

// Writes the character count times rightwards, leaving the cursor alone.
void RepeatCell(int column, int row, unsigned char character, unsigned attribute, int count) {
  for (int i = 0; i < count; i++) SetCell(column + i, row, character, attribute);
}

// Blanks rows first..last of the rectangle's columns in the attribute.
void BlankRows(int left, int right, int first, int last, unsigned attribute) {
  for (int row = first; row <= last; row++)
    RepeatCell(left, row, Blank, attribute, right - left + 1);
}

// Copies one row of the rectangle onto another.
void CopyRow(int left, int right, int from, int to) {
  for (int column = left; column <= right; column++) {
    const ScreenCell cell = GetCell(column, from);
    SetMarkedCell(column, to, cell.character, cell.attribute, cell.tableText);
  }
}

// The slot of a saved buffer's marks, or null.
SavedMarks* MarksOf(const unsigned char* buffer) {
  for (SavedMarks& saved : MarkSaves)
    if (saved.buffer == buffer) return &saved;
  return nullptr;
}

// Keeps the marks of a rectangle being saved when any of its cells holds
// table data; a rectangle without such cells takes no slot.
void KeepMarks(const unsigned char* buffer, int column, int row, int width, int height) {
  SavedMarks* saved = MarksOf(buffer);
  if (saved != nullptr) saved->buffer = nullptr;
  bool any = false;
  for (int y = 0; y < height && !any; y++)
    for (int x = 0; x < width && !any; x++) any = GetCell(column + x, row + y).tableText != 0;
  if (!any || width * height > ScreenCellCount || (saved = MarksOf(nullptr)) == nullptr) return;
  saved->buffer = buffer;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) saved->marks[y * width + x] = GetCell(column + x, row + y).tableText;
}

// Clips a rectangle to the screen; false when nothing of it is left.
bool ClipRectangle(int& left, int& top, int& right, int& bottom) {
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (right > ScreenColumns - 1) right = ScreenColumns - 1;
  if (bottom > ScreenRows - 1) bottom = ScreenRows - 1;
  return left <= right && top <= bottom;
}
}  // namespace

constinit ScreenCell ScreenBuffer[ScreenCellCount] = {};
constinit KeyPress LastKey = {0, 0};
constinit uint16_t StartupCursorShape = InitialCursorShape;

namespace {
// A PC text screen starts blank in light grey on black.
struct ScreenStartUp {
  ScreenStartUp() {
    for (ScreenCell& cell : ScreenBuffer) cell = {Blank, PlainAttribute, 0};
  }
};
ScreenStartUp StartUpScreen;
}  // namespace

// Blanks the screen in the colour under the cursor and homes the cursor.
void ClearScreenHome() {
  BlankRows(0, ScreenColumns - 1, 0, ScreenRows - 1, AttributeUnderCursor());
  PlaceCursor(0, 0);
  ShowChanges();
}

// Writes the text rightwards; the cursor is left on its last character.
// Text wholly on one row of the screen (a counter, most labels) is written
// in one loop with the cursor set once: the same cells, cursor and change
// as a character at a time, where two characters move the cursor at least
// once.
void WriteText(int column, int row, unsigned attribute, const char* text) {
  if (text == nullptr) return;
  const size_t count = strlen(text);
  if (count == 0 || row < 0 || row >= ScreenRows || column < 0 || count > size_t(ScreenColumns - column)) {
    for (int i = 0; text[i] != '\0'; i++)
      PutCell(column + i, row, static_cast<unsigned char>(text[i]), attribute);
    ShowChanges();
    return;
  }
  const unsigned char newAttribute = static_cast<unsigned char>(attribute & 0xFF);
  const unsigned char mark = TableTextWriting ? 1 : 0;
  ScreenCell* cells = &ScreenBuffer[row * ScreenColumns + column];
  bool changed = count > 1 || Screen.cursor.column != column || Screen.cursor.row != row;
  for (size_t i = 0; i < count; i++) {
    const unsigned char character = static_cast<unsigned char>(text[i]);
    ScreenCell& cell = cells[i];
    if (cell.character == character && cell.attribute == newAttribute && cell.tableText == mark) continue;
    cell = {character, newAttribute, mark};
    changed = true;
  }
  Screen.cursor.column = column + int(count) - 1;
  Screen.cursor.row = row;
  if (changed) MarkScreenChanged();
  ShowChanges();
}

// Writes exactly count characters; the cursor is left on the last one.
void WriteChars(int column, int row, unsigned attribute, const char* text, int count) {
  if (text == nullptr) return;
  for (int i = 0; i < count; i++) PutCell(column + i, row, static_cast<unsigned char>(text[i]), attribute);
  ShowChanges();
}

// Writes the text from the cursor, keeping each cell's attribute.
void WriteTextAtCursor(const char* text) {
  if (text == nullptr) return;
  const int column = Screen.cursor.column;
  const int row = Screen.cursor.row;
  for (int i = 0; text[i] != '\0'; i++) {
    PlaceCursor(column + i, row);
    SetCell(column + i, row, static_cast<unsigned char>(text[i]), GetCell(column + i, row).attribute);
  }
  ShowChanges();
}

// Writes a character in the attribute under the cursor and steps right;
// a backspace only steps left.
void PutCharAtCursor(unsigned char character) {
  const int column = Screen.cursor.column;
  const int row = Screen.cursor.row;
  if (character == 8) {
    PlaceCursor(column - 1, row);
    ShowChanges();
    return;
  }
  SetCell(column, row, character, AttributeUnderCursor());
  PlaceCursor(column + 1, row);
  ShowChanges();
}

// Scrolls the rectangle up; 0 lines (or as many as it has) blanks it.
void ScrollUp(int left, int top, int right, int bottom, int lines, unsigned attribute) {
  if (!ClipRectangle(left, top, right, bottom)) return;
  const int height = bottom - top + 1;
  if (lines <= 0 || lines >= height) {
    BlankRows(left, right, top, bottom, attribute);
    ShowChanges();
    return;
  }
  for (int row = top; row + lines <= bottom; row++) CopyRow(left, right, row + lines, row);
  BlankRows(left, right, bottom - lines + 1, bottom, attribute);
  ShowChanges();
}

// Scrolls the rectangle down; new lines appear at the top.
void ScrollDown(int left, int top, int right, int bottom, int lines, unsigned attribute) {
  if (!ClipRectangle(left, top, right, bottom)) return;
  const int height = bottom - top + 1;
  if (lines <= 0 || lines >= height) {
    BlankRows(left, right, top, bottom, attribute);
    ShowChanges();
    return;
  }
  for (int row = bottom; row - lines >= top; row--) CopyRow(left, right, row - lines, row);
  BlankRows(left, right, top, top + lines - 1, attribute);
  ShowChanges();
}

// A blanked rectangle framed with single lines; the cursor ends on the
// last vertical bar written.
void DrawFrame(int column, int row, int width, int height, unsigned foreground, unsigned background) {
  const unsigned attribute = (foreground + background * 16) & 0xFF;
  const int right = column + width - 1;
  const int bottom = row + height - 1;
  ScrollUp(column, row, right, bottom, 0, attribute);
  PutCell(column, row, 0xDA, attribute);  // top left corner
  RepeatCell(column + 1, row, 0xC4, attribute, width - 2);     // top side
  RepeatCell(column + 1, bottom, 0xC4, attribute, width - 2);  // bottom side
  PutCell(right, row, 0xBF, attribute);     // top right corner
  PutCell(column, bottom, 0xC0, attribute); // bottom left corner
  PutCell(right, bottom, 0xD9, attribute);  // bottom right corner
  for (int y = bottom - 1; y >= row + 1; y--) {
    PutCell(right, y, 0xB3, attribute);   // right side
    PutCell(column, y, 0xB3, attribute);  // left side
  }
  ShowChanges();
}

// A double-line frame around untouched cells: its sides are width apart
// and height rows lie between top and bottom.  The cursor stays put.
void DrawDoubleFrame(int column, int row, int width, int height, unsigned attribute) {
  const CursorState saved = Screen.cursor;
  const int right = column + width;
  const int bottom = row + height + 1;
  RepeatCell(column, row, 0xCD, attribute, width);     // top side
  RepeatCell(column, bottom, 0xCD, attribute, width);  // bottom side
  for (int i = 1; i <= height + 1; i++) {
    SetCell(column, row + i, 0xBA, attribute);  // left side
    SetCell(right, row + i, 0xBA, attribute);   // right side
  }
  SetCell(column, row, 0xC9, attribute);   // top left corner
  SetCell(column, bottom, 0xC8, attribute);  // bottom left corner
  SetCell(right, bottom, 0xBC, attribute);   // bottom right corner
  SetCell(right, row, 0xBB, attribute);      // top right corner
  PlaceCursor(saved.column, saved.row);
  ShowChanges();
}

// Copies the rectangle, row by row, into the caller's cell buffer.
void SaveCells(unsigned char* buffer, int column, int row, int width, int height) {
  if (buffer == nullptr) return;
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      PlaceCursor(column + x, row + y);
      const ScreenCell cell = GetCell(column + x, row + y);
      buffer[2 * (y * width + x)] = cell.character;
      buffer[2 * (y * width + x) + 1] = cell.attribute;
    }
  }
  KeepMarks(buffer, column, row, width, height);
  ShowChanges();
}

// Puts the cells of a buffer filled by SaveCells back on the rectangle.
void RestoreCells(const unsigned char* buffer, int column, int row, int width, int height) {
  if (buffer == nullptr) return;
  SavedMarks* saved = MarksOf(buffer);
  if (saved != nullptr) saved->buffer = nullptr;
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      const int i = y * width + x;
      PlaceCursor(column + x, row + y);
      SetMarkedCell(column + x, row + y, buffer[2 * i], buffer[2 * i + 1], saved ? saved->marks[i] : 0);
    }
  }
  ShowChanges();
}

// Kept for the colour selection; a terminal has no border to colour.
void SetBorderColour(unsigned colour) { Screen.border = colour & 15; }

// The border colour last set.
unsigned GetBorderColour() { return Screen.border; }

// Copies count characters into the buffer (no terminator); returns the
// attribute of the last cell read.
unsigned ReadScreenText(int column, int row, int count, char* buffer) {
  unsigned attribute = GetCell(column, row).attribute;
  for (int i = 0; i < count; i++) {
    const ScreenCell cell = GetCell(column + i, row);
    if (buffer != nullptr) buffer[i] = static_cast<char>(cell.character);
    attribute = cell.attribute;
  }
  return attribute;
}

// Puts the cursor on a cell; it may stand past the screen, as after a field.
void MoveCursor(int column, int row) {
  PlaceCursor(column, row);
  ShowChanges();
}

// The cursor as row * 256 + column.
unsigned GetCursorPosition() {
  return static_cast<unsigned>(Screen.cursor.row * 256 + Screen.cursor.column);
}

// The shape word last set (the start-up shape until then).
uint16_t GetCursorShape() { return Screen.cursor.shape; }

// Sets the shape word; the terminal is told when the look changes.
void SetCursorShape(uint16_t shape) {
  Screen.cursor.shape = shape;
  if (LookOfShape(shape) != Screen.shownLook) MarkScreenChanged();
  ShowChanges();
}

// True on a terminal without colours (or with NO_COLOR set).
bool IsMonochrome() { return TerminalIsMonochrome(); }

// Sends the buffer and cursor to the terminal now.
void FlushScreen() {
  ShowChanges();
  TerminalSendNow();
}

// Waits for a key; when input has ended the program ends.
unsigned char ReadKey(unsigned char* character, unsigned char* scan) {
  FlushScreen();
  KeyPress key = {0, 0};
  if (TerminalReadKey(&key) != 0) EndProgram(3);
  if (character != nullptr) *character = key.character;
  if (scan != nullptr) *scan = key.scan;
  return key.character;
}

// -1 when a key waits, 0 when none; long operations poll here between
// steps, so the screen goes out when a key is found or a frame is due.
int KeyWaiting() {
  ShowChanges();
  return TerminalKeyWaiting() ? -1 : 0;
}

// Drops keys typed ahead of the program.
void FlushKeyboard() { TerminalFlushKeys(); }

// Table data: what is written from now on holds it (or no longer), and
// typed characters are the table code page's bytes meanwhile.
void SetTableText(bool on) {
  TableTextWriting = on;
  TerminalSetTableTyping(on);
}

// Marks count cells rightwards from (column, row) as holding table data.
void MarkTableText(int column, int row, int count) {
  for (int i = 0; i < count; i++) {
    if (!OnScreen(column + i, row)) continue;
    ScreenCell& cell = ScreenBuffer[row * ScreenColumns + column + i];
    if (cell.tableText != 0) continue;
    cell.tableText = 1;
    MarkScreenChanged();
  }
  ShowChanges();
}

// The code page the cells of table data are shown in from now on.
// screen.cpp: the code page table data is shown in.
static int TableCodePageInUse = 0;

int ShownTableCodePage() { return TableCodePageInUse; }

void SetTableCodePage(int codePage) {
  TableCodePageInUse = codePage;
  TerminalSetTableCodePage(codePage);
  MarkScreenChanged();
  ShowChanges();
}
