// The field-choice and record-range windows shared by locate and the
// multiple-record report.
#include "records/range.h"
#include <cstring>
#include "app/state.h"
#include "colours/colours.h"
#include "console/editors.h"
#include "console/scratch.h"
#include "console/screen.h"
#include "console/windows.h"
#include "records/selection.h"
#include "records/values.h"

namespace {

unsigned Special() { return SlotAttribute(SpecialWindow); }

// A record number in the range window's "%-7.0lu" form.
void ShowNumber(int column, int row, uint32_t value) {
  WriteText(column, row, Special(), FormatScratch("%-7u", value));
}

// The label line with both numbers, as the window first shows it.
void ShowRangeLine(int x, int y, uint32_t from, uint32_t thru) {
  WriteText(x + 2, y + 1, Special(), "Record Range From :         Thru:        ");
  ShowNumber(x + 22, y + 1, from);
  ShowNumber(x + 36, y + 1, thru);
}

// A 7-character number entry starting from what the window shows there.
uint32_t EnterNumber(int column, int row) {
  char typed[8] = {};
  (void)EditField(column, row, 7, typed, SlotForeground(SpecialWindowHighlighted),
                  SlotBackground(SpecialWindowHighlighted));
  int64_t value = ReadLeadingInteger(typed, strnlen(typed, sizeof typed));
  // A sign is no part of a record number: "-5" counts as no digits.
  return value < 0 ? 0 : static_cast<uint32_t>(value);
}

// True after the count message when a number lies beyond the table.
bool ExceedsCount(uint32_t value) {
  if (value <= Structure.Header.recordCount) return false;
  (void)MessageBox(" ERROR, Press any key ", "Entry Exceeds Record Count Of File");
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
    value = EnterNumber(x + 36, y + 1);
    if (value < *from) {
      ShowNumber(x + 36, y + 1, *thru);
      continue;
    }
    if (ExceedsCount(value)) continue;
    *thru = value;
    ShowNumber(x + 36, y + 1, *thru);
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
  SetCursorShape(Loop.StartupCursorShape);
  RunRangeEntry(column, row, from, thru);
  SetCursorShape(HiddenCursor);
  CloseWindow(window);
  return -1;
}
