// Record editing: the E command of the browse window.  The selected fields
// of the cursor record are edited on its row one by one; changes go into
// RecordBuffer and reach the table only through the final confirmation.
#include <cstring>
#include "colours/colours.h"
#include "console/editors.h"
#include "console/scratch.h"
#include "console/screen.h"
#include "console/windows.h"
#include "records/browse.h"
#include "records/selection.h"
#include "records/values.h"
#include "tables/memo.h"

namespace {

constexpr int LastDataColumn = 78;

// The value being edited and its stored form; as wide as any field can be.
char EditValue[MaxRecordLength + 2];
char StoredForm[MaxRecordLength + 2];

// True when the date's text is still the one browse shows for the stored
// bytes: its two-digit year then stands for the stored year, whichever
// century that lies in.
bool DateTextAsShown(const BrowseColumn& column, uint32_t inside) {
  char shown[9];
  StoredDateToShown(RecordBuffer + column.recordOffset, inside, shown);
  return std::strncmp(EditValue, shown, 8) == 0;
}

// The typed text of a date, in stored form; a text without "/" stays as typed.
void StoreDateText() {
  if (std::strchr(EditValue, '/') == nullptr) return;
  char stored[9];
  TypedDateToStored(EditValue, stored);
  std::memcpy(EditValue, stored, sizeof stored);
}

// The typed text of a number, right-aligned in the field's width.
void StoreNumberText(const BrowseColumn& column) {
  double value = ReadLeadingDecimal(EditValue, strnlen(EditValue, column.width));
  FormatFixed(value, column.width, column.decimals, EditValue, sizeof EditValue);
}

// A decoded column's typed text encoded back into RecordBuffer; a text
// that is no value of the type, or does not fit, changes nothing.
void StoreDecodedValue(const BrowseColumn& column) {
  (void)StoreFieldText(BrowseValueLayout, column.fieldNumber, EditValue, RecordBuffer,
                       Structure.Header.recordLength);
}

// ".NULL." typed into a nullable field of a type stored as text sets its
// null bit; any other value clears it.  True when the value was the null.
bool StoreNullState(const BrowseColumn& column) {
  if (column.fieldNumber >= BrowseValueLayout.fieldCount) return false;
  int bit = BrowseValueLayout.places[column.fieldNumber].nullBit;
  if (bit == NoFlagBit) return false;
  size_t length = strnlen(EditValue, sizeof EditValue);
  while (length > 0 && EditValue[length - 1] == ' ') --length;
  bool null = length == 6 && std::memcmp(EditValue, NullText, 6) == 0;
  SetFlagBit(BrowseValueLayout, RecordBuffer, Structure.Header.recordLength, bit, null);
  return null;
}

// Converts the edited value and puts its width bytes into RecordBuffer,
// padded with blanks or cut; bytes past the record's end are dropped.
void StoreValue(const BrowseColumn& column) {
  const FieldDescriptor& field = Structure.Descriptors[column.fieldNumber];
  if (!IsStoredAsText(field, BrowseValueLayout.dialect)) {
    StoreDecodedValue(column);
    return;
  }
  if (StoreNullState(column)) return;
  uint32_t inside = ColumnBytesInRecord(column);
  if (column.type == 'D' && DateTextAsShown(column, inside)) return;  // the stored date stays
  if (column.type == 'D')
    StoreDateText();
  else if (IsNumberType(column.type))
    StoreNumberText(column);
  size_t length = strnlen(EditValue, column.width);
  std::memset(StoredForm, ' ', column.width);
  std::memcpy(StoredForm, EditValue, length);
  if (inside > 0) std::memcpy(RecordBuffer + column.recordOffset, StoredForm, inside);
}

// The text the editor starts from: the shown text of a decoded column,
// else the stored bytes inside the record.
void LoadEditValue(const BrowseColumn& column, uint32_t width) {
  std::memset(EditValue, 0, width + 1);
  if (IsDecodedColumn(column)) {
    FormatColumnText(column, RecordBuffer, EditValue, width + 1);
    return;
  }
  uint32_t inside = ColumnBytesInRecord(column);
  if (inside > 0) std::memcpy(EditValue, RecordBuffer + column.recordOffset, inside);
}

// Edits field k on the cursor row; returns the editor's result.
int EditColumn(const BrowseColumn& column) {
  uint32_t width = ColumnTextWidth(column);
  if (width == 0) return EditEnterUnchanged;  // nothing to type into
  // Autoincrement values and the null flags are the table's own.
  if (!IsFieldEditable(Structure.Descriptors[column.fieldNumber], BrowseValueLayout.dialect))
    return EditEnterUnchanged;
  uint32_t shown =
      column.column + width - 1 > LastDataColumn ? LastDataColumn + 1 - column.column : width;
  LoadEditValue(column, width);
  SetTableText(true);
  int result = shown < width
                   ? EditLongField(SlotAttribute(CurrentInputArea), column.column,
                                   column.column + shown - 1, BrowseCursorRow, shown, width, EditValue)
                   : EditField(column.column, BrowseCursorRow, width, EditValue,
                               SlotForeground(CurrentInputArea), SlotBackground(CurrentInputArea));
  SetTableText(false);
  return result;
}

// The stored record again, on the cursor row.
void ShowStoredRecord() {
  (void)ReadBrowseRecord(CurrentRecordNumber);
  DrawBrowseRow(BrowseCursorRow, SlotAttribute(BrowseWindowHighlighted));
}

// After ENTER on the last field: write the record only on Y.
void ConfirmUpdate() {
  SetCursorShape(HiddenCursor);
  unsigned char answer = MessageBox(" CONFIRM UPDATE ", "Save Field Edits To Disk? (Y/N)");
  if ((answer | 0x20) == 'y') (void)WriteCursorRecord();  // a failure is shown there
  ShowStoredRecord();
}

// A memo field's bytes are its pointer into the memo file: typing over them
// would lose the memo, so the editor passes them by.
bool Editable(int k) { return !IsMemoType(BrowseColumnTable[k].type); }

// The next editable field after k in the direction step, or k when none.
int NextEditable(int k, int step) {
  for (int i = k + step; i >= 0 && i < SelectedCount; i += step)
    if (Editable(i)) return i;
  return k;
}

}  // namespace

// The E command's field loop, a flat switch on how each edit ended.
void EditRecord() {
  int k = NextEditable(-1, 1);
  if (k < 0 || !Editable(k)) return;
  int last = NextEditable(SelectedCount, -1);
  WriteText(2, 22, SlotAttribute(BrowseWindow),
            FormatScratch("Editing Record : %-7u", CurrentRecordNumber));
  for (;;) {
    const BrowseColumn& column = BrowseColumnTable[k];
    int result = EditColumn(column);
    if (result == EditEscape) {
      ShowStoredRecord();
      return;
    }
    if (result == ScanLeft) {
      k = NextEditable(k, -1);
    } else if (result == ScanRight) {
      k = NextEditable(k, 1);
    } else if (result == EditEnterChanged || result == EditEnterUnchanged) {
      if (result == EditEnterChanged) {
        StoreValue(column);
        DrawBrowseRow(BrowseCursorRow, SlotAttribute(BrowseWindowHighlighted));
      }
      if (k == last) {
        ConfirmUpdate();
        return;
      }
      k = NextEditable(k, 1);
    }
  }
}
