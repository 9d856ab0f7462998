// Field-select mode: the B command of the first menu.  Owns the selection
// (BrowseColumnTable; the pane's flags are console/panels.h's) and the open
// table's state that the browse, edit, locate and record-report commands
// share (the current record itself is the format's RecordBuffer).
#include "records/selection.h"
#include <cstdio>
#include <cstring>
#include "console/panels.h"
#include "colours/colours.h"
#include "console/scratch.h"
#include "console/screen.h"
#include "console/windows.h"
#include "records/browse.h"
#include "tables/dialect.h"

BrowseColumn BrowseColumnTable[BrowseColumnCapacity];
uint16_t SelectedCount;
uint32_t CombinedWidth;
int RecordsChanged;
bool TableReadOnly;
FieldValueLayout BrowseValueLayout;
bool RecordInFile;

namespace {

constexpr int LastSlot = DescriptorSlotCount - 1;

struct FieldCursorState {
  int slot;  // 0-1023
  int row;   // 0-10 inside the field pane
};
FieldCursorState FieldCursor;

// A descriptor name is at most 10 bytes and need not be terminated on disk.
size_t NameLength(const char* name) { return strnlen(name, 10); }

// The colour a pane line rests in when the cursor is elsewhere.
unsigned RestingColour(int slot) {
  return SlotAttribute(FieldSelectionFlags[slot] ? BrowseWindowHighlighted : FieldDisplay);
}

// Opens the current table for reading and writing, or for reading alone
// when writing is refused, so that a protected table can still be browsed.
// A dBASE II table is only read: its header is not the one written here.
bool OpenCurrentTable() {
  TableReadOnly = false;
  TableHandle = CurrentDialect() == DialectDbase2 ? -1 : OpenShared(Structure.CurrentTableName, 1);
  if (TableHandle == -1) {
    TableHandle = OpenForReading(Structure.CurrentTableName);
    TableReadOnly = true;
  }
  // Bytes past the record length stay zero for the whole visit.
  std::memset(RecordBuffer, 0, sizeof RecordBuffer);
  BuildValueLayout(&BrowseValueLayout);
  return TableHandle != -1;
}

// Stamps today into the header's last-update date, from a fresh header
// read, and flushes it to the disk; false when that failed.
bool StampHeaderDate() {
  unsigned char bytes[DbfHeaderSize] = {};
  if (ReadBlock(TableHandle, DbfHeaderSize, 1, bytes) != DbfHeaderSize) return false;
  DecodeHeader(bytes, &Structure.Header);
  StampHeaderToday(&Structure.Header);
  EncodeHeader(Structure.Header, bytes);
  bool written = WriteBlock(TableHandle, DbfHeaderSize, 1, bytes) == DbfHeaderSize;
  return FlushFile(TableHandle) == 0 && written;
}

// ESC: the date stamp after a delete or recall, then the table is closed.
void LeaveFieldSelectMode() {
  bool stamped = RecordsChanged == 0 || StampHeaderDate();
  RecordsChanged = 0;
  if (!stamped) (void)MessageBox(ErrorBoxTitle, "Unable To Write Header Date.");
  // A shared open writes every record through at once, each write checked
  // and flushed as it was made: the close has nothing of the user's left to lose.
  (void)CloseFile(TableHandle);
  TableHandle = -1;
  TableReadOnly = false;
  ResetFieldSelection();
}

// Up or Down over the 1024 slots, scrolling the pane at its edges.
void MoveFieldCursor(int step) {
  int target = FieldCursor.slot + step;
  if (target < 0 || target > LastSlot) return;
  DrawFieldRow(FieldCursor.slot, FieldCursor.row, RestingColour(FieldCursor.slot));
  FieldCursor.slot = target;
  unsigned fill = SlotAttribute(MainScreen);
  if (step < 0 && FieldCursor.row == 0) {
    ScrollDown(FieldPaneLeft, PaneTopRow, FieldPaneRight, PaneBottomRow, 1, fill);
  } else if (step > 0 && FieldCursor.row == PaneRowCount - 1) {
    ScrollUp(FieldPaneLeft, PaneTopRow, FieldPaneRight, PaneBottomRow, 1, fill);
  } else {
    FieldCursor.row += step;
  }
  DrawFieldRow(FieldCursor.slot, FieldCursor.row, SlotAttribute(FieldHighlighted));
}

// S: toggles the cursor slot in or out of the selection.
void ToggleCursorField() {
  if (FieldSelectionFlags[FieldCursor.slot])
    DeselectField(FieldCursor.slot);
  else
    SelectField(FieldCursor.slot);
}

// The column at which the entry after this one starts.
uint32_t NextColumn(const BrowseColumn& column) { return column.column + column.displayWidth + 1u; }

// The record offset of a slot: every slot before it counts, selected or not.
uint32_t SlotRecordOffset(int slot) {
  uint32_t offset = 1;
  for (int s = 0; s < slot; ++s) offset += FieldLength(Structure.Descriptors[s]);
  return offset;
}

}  // namespace

// Nothing is selected.
void ResetFieldSelection() {
  std::memset(FieldSelectionFlags, 0, sizeof FieldSelectionFlags);
  std::memset(BrowseColumnTable, 0, sizeof BrowseColumnTable);
  SelectedCount = 0;
  CombinedWidth = 0;
}

// The three help lines of field-select mode.
void WriteFieldSelectHelp() {
  unsigned colour = SlotAttribute(BrowseWindow);
  WriteHelpLine(21, colour, " <ESC> Return To Review Mode, <B>rowse Selected Data Fields,");
  WriteHelpLine(22, colour,
                " <S>elect/Deselect Highlighted Field, <\x18> and <\x19> For Field Movement");
  WriteHelpLine(23, colour, " Combined Field Width Selected :");
}

// Recomputes the combined width from the table and shows it at 34, 23.
void ShowCombinedWidth() {
  CombinedWidth = 2;
  for (int i = 0; i < SelectedCount; ++i) {
    CombinedWidth += BrowseColumnTable[i].displayWidth + 1u;
  }
  WriteText(34, 23, SlotAttribute(BrowseWindow), FormatScratch("%3u", CombinedWidth));
}

// Adds a slot's field at the end; silently refused at the width limit, at
// 34 fields and on a slot past the layout.  Every descriptor of the layout
// is a field, whatever its type and name bytes hold, so the entries are
// counted by SelectedCount: a zero type byte ends no scan of them.
void SelectField(int slot) {
  if (slot < 0 || slot > LastSlot || FieldSelectionFlags[slot]) return;
  const FieldDescriptor& field = Structure.Descriptors[slot];
  if (CombinedWidth >= SelectionWidthLimit || slot >= CountLayoutFields()) return;
  if (SelectedCount >= MaxSelectedFields) return;
  BrowseColumn& entry = BrowseColumnTable[SelectedCount];
  entry = {};
  entry.type = field.type;
  std::memcpy(entry.name, field.name, NameLength(field.name));
  entry.width = static_cast<uint16_t>(FieldLength(field));
  entry.decimals = field.type == 'C' ? 0 : field.decimals;
  entry.fieldNumber = static_cast<uint16_t>(slot);
  entry.column = SelectedCount == 0 ? 3 : NextColumn(BrowseColumnTable[SelectedCount - 1]);
  size_t nameLength = NameLength(entry.name);
  size_t textWidth = FieldTextWidth(field, CurrentDialect());
  entry.displayWidth = static_cast<uint16_t>(textWidth > nameLength ? textWidth : nameLength);
  entry.recordOffset = SlotRecordOffset(slot);
  ++SelectedCount;
  FieldSelectionFlags[slot] = 0xFFFF;
  CombinedWidth += entry.displayWidth + 1u;
}

// Removes a slot's field; the entries behind it move up and get new columns.
void DeselectField(int slot) {
  if (slot < 0 || slot > LastSlot) return;
  FieldSelectionFlags[slot] = 0;
  int found = -1;
  for (int i = 0; i < SelectedCount; ++i) {
    if (BrowseColumnTable[i].fieldNumber == slot) {
      found = i;
      break;
    }
  }
  if (found < 0) return;
  for (int i = found; i < BrowseColumnCapacity - 1; ++i) {
    BrowseColumnTable[i] = BrowseColumnTable[i + 1];
    if (i >= SelectedCount - 1) continue;  // the zero entries behind the last
    BrowseColumnTable[i].column = i == 0 ? 3 : NextColumn(BrowseColumnTable[i - 1]);
  }
  BrowseColumnTable[BrowseColumnCapacity - 1] = {};
  --SelectedCount;
}

// Reads record n into RecordBuffer; what the file does not give reads as zeros.
int64_t ReadBrowseRecord(uint32_t n) {
  const DbfHeader& header = Structure.Header;
  int64_t got = ReadRecord(TableHandle, header.recordLength, n, RecordBuffer, header.headerLength);
  int64_t kept = got > 0 ? got : 0;
  if (kept < header.recordLength) std::memset(RecordBuffer + kept, 0, header.recordLength - kept);
  RecordInFile = header.recordLength > 0 && kept == header.recordLength;
  return got;
}

bool EscapeKeyRead() {
  if (KeyWaiting() == 0) return false;
  unsigned char character = 0, scan = 0;
  ReadKey(&character, &scan);
  return character == KeyEscape;
}

// A record is written back only where it was read from whole, after the
// header, the descriptors and their terminator.
const char* RecordWriteRefusal() {
  if (Structure.Header.recordLength == 0) return "Record Length Is Zero.";
  if (!RecordInFile) return "Record Lies Past The End Of File.";
  uint32_t descriptorsEnd = DescriptorSize * (Structure.FieldCount + 1u) + 1u;
  if (Structure.Header.headerLength < descriptorsEnd) return "Record Overlaps The File Header.";
  return nullptr;
}

bool IsDecodedColumn(const BrowseColumn& column) {
  if (column.fieldNumber >= BrowseValueLayout.fieldCount) return false;
  const FieldPlace& place = BrowseValueLayout.places[column.fieldNumber];
  return place.nullBit != NoFlagBit ||
         !IsStoredAsText(Structure.Descriptors[column.fieldNumber], BrowseValueLayout.dialect);
}

uint32_t ColumnTextWidth(const BrowseColumn& column) {
  if (!IsDecodedColumn(column)) return column.width;
  return FieldTextWidth(Structure.Descriptors[column.fieldNumber], BrowseValueLayout.dialect);
}

void FormatColumnText(const BrowseColumn& column, const unsigned char* record, char* text, size_t size) {
  char value[MaxRecordLength + 1];
  int length = FormatFieldValue(BrowseValueLayout, column.fieldNumber, record,
                                Structure.Header.recordLength, value, sizeof value);
  const FieldDescriptor& field = Structure.Descriptors[column.fieldNumber];
  int width = int(ColumnTextWidth(column));
  bool right = FieldTypeOf(field.type, BrowseValueLayout.dialect).rightAligned;
  int pad = right && length < width ? width - length : 0;
  std::snprintf(text, size, "%*s%s", pad, "", value);
}

// Bytes of a column that lie inside the record; a damaged table may place a
// field partly or wholly past the record's end.
uint32_t ColumnBytesInRecord(const BrowseColumn& column) {
  uint32_t length = Structure.Header.recordLength;
  if (column.recordOffset >= length) return 0;
  uint32_t room = length - column.recordOffset;
  return column.width < room ? column.width : room;
}

// The B command of field-select mode's key table, flat switch.
void FieldSelectMode() {
  WriteFieldSelectHelp();
  ResetFieldSelection();
  FieldCursor = {0, 0};
  if (!OpenCurrentTable()) return;
  DrawFieldPane(0);
  DrawFieldRow(0, 0, SlotAttribute(FieldHighlighted));
  CurrentRecordNumber = 1;
  RecordsChanged = 0;
  for (;;) {
    ShowCombinedWidth();
    unsigned char character = 0, scan = 0;
    ReadKey(&character, &scan);
    if (character == KeyEscape) break;
    if ((character | 0x20) == 'b')
      BrowseRecords();
    else if ((character | 0x20) == 's')
      ToggleCursorField();
    else if (character == 0 && scan == ScanUp)
      MoveFieldCursor(-1);
    else if (character == 0 && scan == ScanDown)
      MoveFieldCursor(1);
  }
  LeaveFieldSelectMode();
}
