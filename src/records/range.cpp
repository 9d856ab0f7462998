// The field-choice and record-range windows shared by locate and the
// multiple-record report.
#include "records/range.h"
#include <cstring>
#include "colours/colours.h"
#include "console/editors.h"
#include "console/scratch.h"
#include "console/screen.h"
#include "console/windows.h"
#include "records/selection.h"
#include "records/values.h"

namespace {

constexpr int LeastRangeWidth = 7;  // the cells of each number below 10,000,000 records

unsigned Special() { return SlotAttribute(SpecialWindow); }

// The cells of each number: every record number of the table fits.
int RangeWidth() { return RecordNumberWidth(Structure.Header.recordCount, LeastRangeWidth); }

// The thru number's column; the label before it moves with a wider from.
int ThruColumn(int x) { return x + 29 + RangeWidth(); }

// A record number left-aligned in the range window's cells.
void ShowNumber(int column, int row, uint32_t value) {
  WriteText(column, row, Special(), FormatScratch("%-*u", RangeWidth(), value));
}

// The label line with both numbers, as the window first shows it.
void ShowRangeLine(int x, int y, uint32_t from, uint32_t thru) {
  int width = RangeWidth();
  WriteText(x + 2, y + 1, Special(),
            FormatScratch("Record Range From :%*sThru:%*s", width + 2, "", width + 1, ""));
  ShowNumber(x + 22, y + 1, from);
  ShowNumber(ThruColumn(x), y + 1, thru);
}

// A number entry starting from what the window shows there.
uint32_t EnterNumber(int column, int row) {
  char typed[12] = {};
  (void)EditField(column, row, RangeWidth(), typed, SlotForeground(SpecialWindowHighlighted),
                  SlotBackground(SpecialWindowHighlighted));
  int64_t value = ReadLeadingInteger(typed, strnlen(typed, sizeof typed));
  // A sign is no part of a record number: "-5" counts as no digits.
  return value < 0 ? 0 : static_cast<uint32_t>(value);
}

// True after the count message when a number lies beyond the table.
bool ExceedsCount(uint32_t value) {
  if (value <= Structure.Header.recordCount) return false;
  (void)MessageBox(ErrorBoxTitle, "Entry Exceeds Record Count Of File");
  return true;
}

// The range entry proper: from, thru and the Y/N/Q question, looping back
// to from on every refusal.
void RunRangeEntry(int x, int y, uint32_t* from, uint32_t* thru) {
  for (;;) {
    uint32_t value = EnterNumber(x + 22, y + 1);
    if (value > *thru) {
      ShowNumber(x + 22, y + 1, *from);
      continue;
    }
    if (ExceedsCount(value)) continue;
    *from = value;
    ShowNumber(x + 22, y + 1, *from);
    if (*from == 0) return;
    value = EnterNumber(ThruColumn(x), y + 1);
    if (value < *from) {
      ShowNumber(ThruColumn(x), y + 1, *thru);
      continue;
    }
    if (ExceedsCount(value)) continue;
    *thru = value;
    ShowNumber(ThruColumn(x), y + 1, *thru);
    WriteText(x + 2, y + 1, Special(),
              FormatScratch("Record Range Of %u Thru %u Okay? (Y/N/Q) : ", *from, *thru));
    unsigned char character = 0, scan = 0;
    ReadKey(&character, &scan);
    if ((character | 0x20) == 'n') {
      ShowRangeLine(x, y, *from, *thru);
      continue;
    }
    if (character == KeyEscape || (character | 0x20) == 'q') {
      *from = 0;
      *thru = 0;
    }
    return;
  }
}

}  // namespace

int RecordNumberWidth(uint32_t count, int least) {
  int digits = 1;
  for (; count >= 10; count /= 10) ++digits;
  return digits > least ? digits : least;
}

// Picks one selected field with Up and Down; ENTER takes it, ESC gives -1.
int ChooseBrowseField(int column, int row) {
  if (column > 20 || row > 21 || SelectedCount == 0) return -1;
  int window = OpenWindow(column, row, 57, 4, SlotForeground(SpecialWindow),
                          SlotBackground(SpecialWindow), " FIELD SELECT ");
  WriteText(column + 2, row + 1, Special(), "Field Name :");
  WriteText(column + 26, row + 1, Special(), "<ENTER> To Select This Field");
  WriteText(column + 2, row + 2, Special(),
            "PRESS: <\x18> Previous Field, <\x19> Next Field, <ESC> Quit");
  int i = 0, result = -1;
  for (;;) {
    WriteText(column + 15, row + 1, SlotAttribute(SpecialWindowHighlighted),
              FormatScratch("%10.10s", BrowseColumnTable[i].name));
    MarkTableText(column + 15, row + 1, 10);
    unsigned char character = 0, scan = 0;
    ReadKey(&character, &scan);
    if (character == KeyEscape) break;
    if (character == KeyEnter) {
      result = i;
      break;
    }
    if (character == 0 && scan == ScanUp && i > 0) --i;
    if (character == 0 && scan == ScanDown && i < SelectedCount - 1) ++i;
  }
  CloseWindow(window);
  return result;
}

// The RECORD RANGE SELECT window; see the header for what it hands back.
int SelectRecordRange(int column, int row, uint32_t* from, uint32_t* thru) {
  int window = OpenWindow(column, row, 75, 3, SlotForeground(SpecialWindow),
                          SlotBackground(SpecialWindow), " RECORD RANGE SELECT ");
  ShowRangeLine(column, row, *from, *thru);
  SetCursorShape(StartupCursorShape);
  RunRangeEntry(column, row, from, thru);
  SetCursorShape(HiddenCursor);
  CloseWindow(window);
  return -1;
}
