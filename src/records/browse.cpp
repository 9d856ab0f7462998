// The browse window: nine records at a time over the selected fields, with
// movement, goto and delete/recall; E, L and P hand over to the editor,
// locate and the record reports.
#include "records/browse.h"
#include "tables/tablefit.h"
#include <cstring>
#include "records/memowindow.h"
#include "console/panels.h"
#include "colours/colours.h"
#include "console/editors.h"
#include "console/linkwrite.h"
#include "console/scratch.h"
#include "console/screen.h"
#include "console/windows.h"
#include "records/range.h"
#include "records/selection.h"
#include "records/values.h"

int BrowseCursorRow = 8;
void (*BrowsePrintHook)() = nullptr;

namespace {

constexpr int FirstRow = 8;
constexpr int LastRow = 16;
constexpr int PageRows = 9;
constexpr int LastDataColumn = 78;
constexpr int HeadingLineSize = 255;
constexpr int LeastGotoWidth = 6;     // goto cells below 1,000,000 records
constexpr int LeastNumberWidth = 7;   // the current record number's cells

unsigned BrowseColour() { return SlotAttribute(BrowseWindow); }
unsigned HighlightColour() { return SlotAttribute(BrowseWindowHighlighted); }
uint32_t RecordCount() { return Structure.Header.recordCount; }

// How many characters of a column fit before column 79.
uint32_t ShownCount(const BrowseColumn& column) {
  uint32_t width = ColumnTextWidth(column);
  if (column.column + width > LastDataColumn) return LastDataColumn + 1u - column.column;
  return width;
}

// Writes at most count bytes of text (fewer at a zero byte, at least one cell).
void WriteCut(int column, int row, unsigned attribute, const char* text, uint32_t count) {
  char shown[LastDataColumn + 2] = {};
  uint32_t n = 0;
  for (; n < count && n <= LastDataColumn && text[n] != 0; ++n) shown[n] = text[n];
  if (n == 0) shown[n++] = ' ';
  shown[n] = 0;
  WriteText(column, row, attribute, shown);
  MarkTableText(column, row, int(n));
}

// A text column: the stored bytes inside the record, cut at column 78.
void DrawTextColumn(const BrowseColumn& column, int row, unsigned attribute) {
  char field[LastDataColumn + 2] = {};
  uint32_t count = ShownCount(column);
  uint32_t inside = ColumnBytesInRecord(column);
  if (count > inside) count = inside;
  if (count > 0) std::memcpy(field, RecordBuffer + column.recordOffset, count);
  WriteCut(column.column, row, attribute, field, ShownCount(column));
}

// A date column: stored YYYYMMDD shown as MM/DD/YY.
void DrawDateColumn(const BrowseColumn& column, int row, unsigned attribute) {
  char shown[9];
  StoredDateToShown(RecordBuffer + column.recordOffset, ColumnBytesInRecord(column), shown);
  WriteCut(column.column, row, attribute, shown, ShownCount(column));
}

// A column shown through its type's decoder: I, Y, T, B, a null value, ...
void DrawDecodedColumn(const BrowseColumn& column, int row, unsigned attribute) {
  char text[LastDataColumn + 2];
  FormatColumnText(column, RecordBuffer, text, sizeof text);
  WriteCut(column.column, row, attribute, text, ShownCount(column));
}

// Up: the record before the cursor, scrolling at the top row.
void MoveUp() {
  if (CurrentRecordNumber <= 1) return;
  DrawBrowseRow(BrowseCursorRow, BrowseColour());
  if (BrowseCursorRow == FirstRow)
    ScrollBrowseRows(0, 1);
  else
    --BrowseCursorRow;
  (void)ReadBrowseRecord(--CurrentRecordNumber);
  DrawBrowseRow(BrowseCursorRow, HighlightColour());
}

// Down: the record after the cursor, scrolling at the bottom row.
void MoveDown() {
  if (CurrentRecordNumber >= RecordCount()) return;
  DrawBrowseRow(BrowseCursorRow, BrowseColour());
  if (BrowseCursorRow == LastRow)
    ScrollBrowseRows(1, 1);
  else
    ++BrowseCursorRow;
  (void)ReadBrowseRecord(++CurrentRecordNumber);
  DrawBrowseRow(BrowseCursorRow, HighlightColour());
}

// PgUp: eight records back, never before record 1.
void PageUp() {
  if (CurrentRecordNumber <= 1) return;
  CurrentRecordNumber = CurrentRecordNumber < 9 ? 1 : CurrentRecordNumber - 8;
  DrawBrowsePage(CurrentRecordNumber, HighlightColour());
}

// PgDn: eight records on; near the end the last nine records.
void PageDown() {
  uint64_t count = RecordCount();
  uint64_t current = CurrentRecordNumber;
  if (current >= count || current + 8 == count) return;
  uint64_t next = current + 8;
  if (next > count)
    next = count < 9 ? 1 : count - 8;
  else if (next + 8 > count)
    next = count - 8;
  CurrentRecordNumber = static_cast<uint32_t>(next);
  DrawBrowsePage(CurrentRecordNumber, HighlightColour());
}

// B: the last page with the cursor on the last record.
void ShowBottom() {
  uint32_t count = RecordCount();
  CurrentRecordNumber = count;
  if (count < 10) {
    DrawBrowsePage(1, BrowseColour());
    BrowseCursorRow = static_cast<int>(count) + 7;
  } else {
    DrawBrowsePage(count - 8, BrowseColour());
    BrowseCursorRow = LastRow;
  }
  (void)ReadBrowseRecord(CurrentRecordNumber);
  DrawBrowseRow(BrowseCursorRow, HighlightColour());
}

// G: a typed record number goes to the top row; anything out of range, or
// past the last record the file holds whole, does nothing.  The entry holds every record number of the table, the window
// widening with it.
void GotoRecord() {
  int width = RecordNumberWidth(RecordCount(), LeastGotoWidth);
  int window = OpenWindow(1, 21, 18 + width, 3, SlotForeground(SpecialWindow),
                          SlotBackground(SpecialWindow), " GOTO RECORD ");
  WriteText(3, 22, SlotAttribute(SpecialWindow), "Goto Record :");
  SetCursorShape(StartupCursorShape);
  char typed[12] = {};
  (void)EditField(16, 22, width, typed, SlotForeground(SpecialWindowHighlighted),
                  SlotBackground(SpecialWindowHighlighted));
  SetCursorShape(HiddenCursor);
  CloseWindow(window);
  int64_t number = ReadLeadingInteger(typed, strnlen(typed, sizeof typed));
  if (number <= 0 || number > LastWholeRecord(TableHandle, Structure.Header)) return;
  CurrentRecordNumber = static_cast<uint32_t>(number);
  DrawBrowsePage(CurrentRecordNumber, HighlightColour());
}

// The refusal shown when the cursor record must not be changed: the table
// was opened for reading alone, or the record lies outside the table's data;
// a table that leads out of the directory is changed only once the user
// agreed, and a no needs no further word.
bool RefuseChange() {
  const char* why = TableReadOnly ? "DBF File Is Read-Only." : RecordWriteRefusal();
  if (why == nullptr) return !AgreeToWriteThroughLink(Structure.CurrentTableName);
  (void)MessageBox(ErrorBoxTitle, why);
  return true;
}

// D: flips the delete flag and writes the record; only the flag changes.
void ToggleDeleteFlag() {
  if (RefuseChange()) return;
  RecordBuffer[0] = RecordBuffer[0] == '*' ? ' ' : '*';
  // A failed write must not show a flag the file does not hold.
  if (WriteCursorRecord()) RecordsChanged = 0xFFFF;
  else (void)ReadBrowseRecord(CurrentRecordNumber);
  DrawBrowseRow(BrowseCursorRow, HighlightColour());
}

// The help lines shown while a record is edited.
void WriteEditHelp() {
  unsigned colour = BrowseColour();
  WriteHelpLine(21, colour,
                " <ESC> Cancel Edit, <\x1b> Previous Field, <\x1a> Next Field, <ENTER>");
  WriteHelpLine(22, colour, "");
  WriteHelpLine(23, colour, " NOTE: Modification Of Key Fields Invalidates Index Files!");
}

// E: edits the cursor record unless it is deleted or nothing is selected.
void EditCursorRecord() {
  if (RecordBuffer[0] == '*' || SelectedCount == 0) return;
  if (RefuseChange()) return;
  WriteEditHelp();
  SetCursorShape(StartupCursorShape);
  EditRecord();
  SetCursorShape(HiddenCursor);
  WriteBrowseHelp();
}

// Runs the command of one key; false when the key ends the browse.
bool BrowseKey(unsigned char character, unsigned char scan) {
  if (character == KeyEscape) return false;
  if (character == 0) {
    if (scan == ScanUp)
      MoveUp();
    else if (scan == ScanDown)
      MoveDown();
    else if (scan == ScanPgUp)
      PageUp();
    else if (scan == ScanPgDn)
      PageDown();
    return true;
  }
  switch (character | 0x20) {
    case 't':
      CurrentRecordNumber = 1;
      DrawBrowsePage(1, HighlightColour());
      break;
    case 'b': ShowBottom(); break;
    case 'g': GotoRecord(); break;
    case 'd': ToggleDeleteFlag(); break;
    case 'e': EditCursorRecord(); break;
    case 'p':
      if (BrowsePrintHook != nullptr) BrowsePrintHook();
      break;
    case 'l': LocateRecord(); break;
    case 'm':
      if (!MemoFieldSelected()) break;
      ShowMemoWindow();
      WriteBrowseHelp();
      break;
    default: break;
  }
  return true;
}

}  // namespace

// The shared open writes through; the flush puts the record on the disk.
bool WriteCursorRecord() {
  const DbfHeader& header = Structure.Header;
  bool written = WriteRecord(TableHandle, header.recordLength, CurrentRecordNumber, RecordBuffer,
                             header.headerLength) == header.recordLength;
  written = FlushFile(TableHandle) == 0 && written;
  if (!written) (void)MessageBox(ErrorBoxTitle, "Unable To Write Record.");
  return written;
}

// The three help lines of the browse window.
void WriteBrowseHelp() {
  unsigned colour = BrowseColour();
  WriteHelpLine(21, colour,
                " <ESC> Return To Field Select, <\x18>, <\x19>, <PGUP>, <PGDN>, <T>op, <B>ottom");
  WriteHelpLine(22, colour,
                MemoFieldSelected()
                    ? " RECORDS: <G>oto, <E>dit, <D>elete/Recall, <P>rint, <L>ocate, <M>emo"
                    : " RECORDS: <G>oto, <E>dit, <D>elete/Recall, <P>rint, <L>ocate");
  WriteHelpLine(23, colour, " Current Record Number :");
}

// Scrolls or (lines 0) clears the nine record rows.
void ScrollBrowseRows(int up, int lines) {
  if (up)
    ScrollUp(1, FirstRow, LastDataColumn, LastRow, lines, BrowseColour());
  else
    ScrollDown(1, FirstRow, LastDataColumn, LastRow, lines, BrowseColour());
}

// The record in RecordBuffer on a row: Y/N, then each selected field.  The
// row is blanked first so that a shorter value leaves nothing behind.
void DrawBrowseRow(int row, unsigned attribute) {
  WriteText(1, row, BrowseColour(), FormatScratch("%78s", ""));
  WriteText(1, row, attribute, RecordBuffer[0] == '*' ? "Y" : "N");
  for (int i = 0; i < SelectedCount; ++i) {
    const BrowseColumn& column = BrowseColumnTable[i];
    if (IsDecodedColumn(column)) {
      DrawDecodedColumn(column, row, attribute);
      continue;
    }
    switch (column.type) {
      case 'C':
      case 'L':
      case 'M':
      case 'N':
      case 'F': DrawTextColumn(column, row, attribute); break;
      case 'D': DrawDateColumn(column, row, attribute); break;
      default: break;
    }
  }
}

// The two heading lines: names over runs of dashes, cut after column 78.
void DrawBrowseHeadings() {
  char names[HeadingLineSize + 1], dashes[HeadingLineSize + 1];
  std::memset(names, ' ', HeadingLineSize);
  std::memset(dashes, ' ', HeadingLineSize);
  names[0] = 'D';
  dashes[0] = '-';
  for (int i = 0; i < SelectedCount; ++i) {
    const BrowseColumn& column = BrowseColumnTable[i];
    size_t at = column.column - 1u;
    for (size_t k = 0; k < strnlen(column.name, 10) && at + k < HeadingLineSize; ++k) {
      names[at + k] = column.name[k];
    }
    for (size_t k = 0; k < column.displayWidth && at + k < HeadingLineSize; ++k)
      dashes[at + k] = '-';
  }
  names[LastDataColumn] = 0;
  dashes[LastDataColumn] = 0;
  WriteText(1, 6, BrowseColour(), names);
  WriteText(1, 7, BrowseColour(), dashes);
  for (int i = 0; i < SelectedCount; ++i) {
    const BrowseColumn& column = BrowseColumnTable[i];
    int room = int(LastDataColumn) + 1 - int(column.column);
    int length = int(strnlen(column.name, 10));
    MarkTableText(column.column, 6, length < room ? length : room);
  }
}

// Up to nine records from first on; first ends in RecordBuffer on row 8.
void DrawBrowsePage(uint32_t first, unsigned attribute) {
  ScrollBrowseRows(0, 0);
  BrowseCursorRow = FirstRow;
  uint64_t end = static_cast<uint64_t>(first) + PageRows;
  if (end <= UINT32_MAX) {
    for (uint64_t n = first; n <= RecordCount() && n < end; ++n) {
      if (ReadBrowseRecord(static_cast<uint32_t>(n)) < 0) break;
      DrawBrowseRow(BrowseCursorRow++, BrowseColour());
    }
  }
  BrowseCursorRow = FirstRow;
  if (first > RecordCount()) return;
  (void)ReadBrowseRecord(first);
  DrawBrowseRow(FirstRow, attribute);
}

// The B command of field-select mode: the window, then its key loop.
void BrowseRecords() {
  if (RecordCount() == 0) return;
  int window = OpenWindow(0, 5, 80, 13, SlotForeground(BrowseWindow), SlotBackground(BrowseWindow),
                          " BROWSE ");
  WriteBrowseHelp();
  DrawBrowseHeadings();
  DrawBrowsePage(CurrentRecordNumber, HighlightColour());
  for (;;) {
    WriteText(26, 23, BrowseColour(),
              FormatScratch("%-*u", RecordNumberWidth(RecordCount(), LeastNumberWidth),
                            CurrentRecordNumber));
    unsigned char character = 0, scan = 0;
    ReadKey(&character, &scan);
    if (!BrowseKey(character, scan)) break;
  }
  CloseWindow(window);
  WriteFieldSelectHelp();
}
