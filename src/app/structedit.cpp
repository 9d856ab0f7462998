// The structure editor: every change goes to the StructureTable in memory
// only; the W command puts it into a file.  Each entry is typed with
// EditField at a fixed position and stored by ApplyEntry, which refuses
// values by leaving the result at the F7 code so the cursor stays put.
#include "app/structedit.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "app/filelist.h"
#include "app/mainscreen.h"
#include "app/state.h"
#include "app/tablecodepage.h"
#include "colours/colours.h"
#include "console/editors.h"
#include "console/scratch.h"
#include "console/screen.h"
#include "platform/files.h"
#include "tables/dbf.h"

int EditPosition = PositionName;

namespace {

struct EditPlace {
  int column;  // 0-79
  int row;     // 0-24; rows of positions 7-11 add FieldPaneRow
  int width;   // cells
};

// The EditPositionTable, indexed by position - 1.
constexpr EditPlace EditPositionTable[11] = {
    {18, 1, 40},  // 1 table name
    {18, 2, 2},   // 2 id byte, hexadecimal
    {52, 2, 8},   // 3 last-update date MM/DD/YY
    {18, 3, 7},   // 4 record count
    {52, 3, 4},   // 5 header length
    {74, 3, 4},   // 6 record length
    {1, 7, 3},    // 7 field number, never edited
    {5, 7, 10},   // 8 field name
    {16, 7, 1},   // 9 type letter
    {31, 7, 4},   // 10 field length
    {40, 7, 2},   // 11 decimals
};

constexpr int LastSlot = DescriptorSlotCount - 1;
constexpr int EntryTextSize = 80;   // bytes of ScratchText cleared per entry
constexpr int MaxCharacterLength = 9999;
constexpr int MaxNumericLength = 19;
constexpr int MaxFloatLength = 20;
constexpr int MaxDecimals = 15;

// The screen row of a position: the field positions follow the pane row.
int PositionRow(int position) {
  int row = EditPositionTable[position - 1].row;
  return position >= PositionFieldNumber ? row + FieldPaneRow : row;
}

// Writes text at a position's column on its row in a slot's colours.
void ShowAtPosition(int position, ColourSlot slot, const char* text) {
  WriteText(EditPositionTable[position - 1].column, PositionRow(position), SlotAttribute(slot),
            text);
  if (position == PositionFieldName)
    MarkTableText(EditPositionTable[position - 1].column, PositionRow(position), int(std::strlen(text)));
}

// The stored table name at position 1.
void ShowTableName() {
  char shown[48];
  std::snprintf(shown, sizeof shown, "%-40.40s", Structure.CurrentTableName);
  ShowAtPosition(PositionName, DbfFiles, shown);
}

// One entry at EditPosition into ScratchText; the result goes to the loop.
void EditOneEntry() {
  const EditPlace& place = EditPositionTable[EditPosition - 1];
  std::memset(ScratchText, 0, EntryTextSize);
  SetCursorShape(StartupCursorShape);
  SetTableText(EditPosition == PositionFieldName);  // a field name is the table's own text
  Loop.LastResult = EditField(place.column, PositionRow(EditPosition), place.width, ScratchText,
                              SlotForeground(CurrentInputArea), SlotBackground(CurrentInputArea));
  SetTableText(false);
  SetCursorShape(HiddenCursor);
}

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
unsigned char UpperCase(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// Upper-cases the letters a-z of a text in place; other bytes stay.
void UpperCaseText(char* text) {
  for (; *text != '\0'; ++text) *text = static_cast<char>(UpperCase(*text));
}

// A decimal value as the standard conversions read it: blanks, a sign,
// digits up to the first other character; no digits give 0.  Large values
// stop growing instead of overflowing.
int64_t ReadDecimal(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  int64_t value = 0;
  for (; IsDigit(*text); ++text) {
    if (value < (INT64_C(1) << 40)) value = value * 10 + (*text - '0');
  }
  return negative ? -value : value;
}

// At most two hexadecimal digits after leading blanks; false when none.
bool ReadHexByte(const char* text, unsigned* value) {
  while (*text == ' ') ++text;
  unsigned result = 0;
  int digits = 0;
  for (; digits < 2; ++digits, ++text) {
    unsigned char c = UpperCase(*text);
    if (IsDigit(c)) result = result * 16 + (c - '0');
    else if (c >= 'A' && c <= 'F') result = result * 16 + (c - 'A' + 10);
    else break;
  }
  *value = result;
  return digits > 0;
}

// The two-digit year typed: 69-99 are 19yy, 00-68 are 20yy (years since 1900).
unsigned char YearSince1900(int64_t typed) {
  if (typed < 0 || typed > 99) typed = 1;
  return static_cast<unsigned char>(typed < 69 ? typed + 100 : typed);
}

FieldDescriptor& CurrentDescriptor() { return Structure.Descriptors[CurrentSlot]; }

// The last name of a path: what follows its last separator or drive colon.
char* LastPathName(char* path) {
  char* name = path;
  for (char* p = path; *p != '\0'; ++p)
    if (*p == '\\' || *p == '/' || (p == path + 1 && *p == ':')) name = p + 1;
  return name;
}

// ".DBF" over the last name's text from its first "." (ABC.TXTX becomes
// ABC.DBFX), or after a name without one; a "." of a directory never
// counts.  False when the result would not fit in the 40 characters.  The
// text has room for 5 bytes past its 40th.
bool PutTableExtension(char* text) {
  char* name = LastPathName(text);
  if (std::strstr(name, ".DBF") != nullptr) return true;
  char* dot = std::strchr(name, '.');
  char* at = dot != nullptr ? dot : name + std::strlen(name);
  size_t end = static_cast<size_t>(at - text) + 4;
  if (end > TableNameSize - 1) return false;
  std::memcpy(at, ".DBF", dot != nullptr ? 4 : 5);
  return true;
}

// Position 1: the name, upper-cased, with ".DBF" as its extension.
void ApplyName(char* text) {
  if (Loop.LastResult == ScanF7) text[0] = '\0';
  TrimTrailingBlanks(text);
  UpperCaseText(text);
  if (!PutTableExtension(text)) {
    Loop.LastResult = EntryRefused;
    return;
  }
  std::snprintf(Structure.CurrentTableName, TableNameSize, "%s", text);
  ShowTableName();
}

// Position 3: MM/DD/YY, each part checked and replaced by 1 when out of range.
void ApplyDate(char* text) {
  text[2] = text[5] = text[8] = '\0';
  int64_t month = ReadDecimal(text);
  int64_t day = ReadDecimal(text + 3);
  DbfHeader& header = Structure.Header;
  header.updateMonth = static_cast<unsigned char>(month >= 1 && month <= 12 ? month : 1);
  header.updateDay = static_cast<unsigned char>(day >= 1 && day <= 31 ? day : 1);
  header.updateYear = YearSince1900(ReadDecimal(text + 6));
  char shown[16];
  std::snprintf(shown, sizeof shown, "%02u/%02u/%02u", unsigned{header.updateMonth},
                unsigned{header.updateDay}, unsigned{header.updateYear} % 100);
  ShowAtPosition(PositionDate, FieldDisplay, shown);
}

// Positions 2, 4, 5 and 6: the header's numbers.
void ApplyHeaderNumber(int position, const char* text) {
  DbfHeader& header = Structure.Header;
  char shown[16];
  unsigned hex = 0;
  if (position == PositionIdByte) {
    if (ReadHexByte(text, &hex)) header.idByte = static_cast<unsigned char>(hex);
    std::snprintf(shown, sizeof shown, "%02X", unsigned{header.idByte});
  } else if (position == PositionRecordCount) {
    header.recordCount = static_cast<uint32_t>(ReadDecimal(text));
    std::snprintf(shown, sizeof shown, "%7lu", static_cast<unsigned long>(header.recordCount));
  } else {
    uint16_t value = static_cast<uint16_t>(ReadDecimal(text));
    if (position == PositionHeaderLength) header.headerLength = value;
    else header.recordLength = value;
    std::snprintf(shown, sizeof shown, "%4u", unsigned{value});
  }
  ShowAtPosition(position, FieldDisplay, shown);
}

// Position 8: the field name.
void ApplyFieldName(char* text) {
  if (!IsValidFieldName(text)) {
    Loop.LastResult = EntryRefused;
    return;
  }
  std::memset(CurrentDescriptor().name, 0, sizeof CurrentDescriptor().name);
  std::memcpy(CurrentDescriptor().name, text, std::strlen(text));
  char shown[16];
  std::snprintf(shown, sizeof shown, "%-10.10s", CurrentDescriptor().name);
  ShowAtPosition(PositionFieldName, CurrentInputArea, shown);
}

// Gives a D, L or M field its fixed length and shows it.
void SetFixedLength(unsigned char length) {
  CurrentDescriptor().length = length;
  CurrentDescriptor().decimals = 0;
  ShowFixedLength();
}

// Position 9: the type letter, stored at once even when refused.
void ApplyFieldType(char* text) {
  unsigned char type = UpperCase(text[0]);
  if (type == '\0') {  // nothing typed: there is no letter to store
    Loop.LastResult = EntryRefused;
    return;
  }
  CurrentDescriptor().type = static_cast<char>(type);
  const char* shown = nullptr;
  switch (type) {
    case 'C': shown = "C-Character"; break;
    case 'D': shown = "D-Date"; SetFixedLength(8); break;
    case 'L': shown = "L-Logic"; SetFixedLength(1); break;
    case 'M': shown = "M-Memo"; SetFixedLength(10); break;
    case 'N': shown = "N-Numeric"; break;
    case 'F': shown = "F-Float"; break;
    default: Loop.LastResult = EntryRefused; return;
  }
  char padded[16];
  std::snprintf(padded, sizeof padded, "%-13.13s", shown);
  ShowAtPosition(PositionFieldType, CurrentInputArea, padded);
}

// Position 10: the length; a C field keeps its high byte in the decimals.
void ApplyFieldLength(const char* text) {
  FieldDescriptor& field = CurrentDescriptor();
  if (field.type == 'D' || field.type == 'L' || field.type == 'M') return;
  unsigned value = static_cast<uint16_t>(ReadDecimal(text));
  bool refused = field.type == 'C' ? (value == 0 || value > MaxCharacterLength)
                                   : ((value & 0xFF) == 0 || (field.type == 'N' && value > MaxNumericLength) ||
                                      (field.type == 'F' && value > MaxFloatLength));
  if (refused) {
    Loop.LastResult = EntryRefused;
    return;
  }
  field.length = static_cast<unsigned char>(value & 0xFF);
  if (field.type == 'C') field.decimals = static_cast<unsigned char>(value / 256);
  char shown[16];
  std::snprintf(shown, sizeof shown, "%4u", field.type == 'C' ? value : unsigned{field.length});
  ShowAtPosition(PositionFieldLength, CurrentInputArea, shown);
}

// Position 11: the decimals of an N or F field, at most 15 and length - 2.
void ApplyDecimals(const char* text) {
  FieldDescriptor& field = CurrentDescriptor();
  if (!IsNumberType(field.type)) {
    ShowAtPosition(PositionDecimals, CurrentInputArea, "     ");
    return;
  }
  uint64_t value = static_cast<uint64_t>(ReadDecimal(text));
  unsigned limit = unsigned{field.length} - 2u;  // wraps for lengths below 2
  if (value > MaxDecimals || value > limit) {
    Loop.LastResult = EntryRefused;
    return;
  }
  field.decimals = static_cast<unsigned char>(value);
  char shown[16];
  std::snprintf(shown, sizeof shown, "%2u   ", unsigned{field.decimals});
  ShowAtPosition(PositionDecimals, CurrentInputArea, shown);
}

// The end of an edit command: the pane back to slot 0 and the first menu.
void EndEditCommand() {
  CurrentSlot = 0;
  FieldPaneRow = 0;
  DrawFieldPane(0);
  ShowFirstMenu();
}

// Moves the highlight of F to the slot above (-1) or below (+1).
void MoveFieldHighlight(int step) {
  DrawFieldRow(CurrentSlot, FieldPaneRow, SlotAttribute(FieldDisplay));
  CurrentSlot += step;
  int edge = step < 0 ? 0 : LastPaneRow;
  if (FieldPaneRow == edge) {
    if (step < 0) ScrollDown(FieldPaneLeft, PaneTopRow, FieldPaneRight, PaneBottomRow, 1, SlotAttribute(MainScreen));
    else ScrollUp(FieldPaneLeft, PaneTopRow, FieldPaneRight, PaneBottomRow, 1, SlotAttribute(MainScreen));
  } else {
    FieldPaneRow += step;
  }
  DrawFieldRow(CurrentSlot, FieldPaneRow, SlotAttribute(FieldHighlighted));
  EditPosition = PositionFieldName;
}

// After F3 or F4: the current row highlighted, the rows below it plain.
void RedrawFromCurrentSlot() {
  DrawFieldRow(CurrentSlot, FieldPaneRow, SlotAttribute(FieldHighlighted));
  for (int row = FieldPaneRow + 1, slot = CurrentSlot + 1; row <= LastPaneRow && slot <= LastSlot;
       ++row, ++slot) {
    DrawFieldRow(slot, row, SlotAttribute(FieldDisplay));
  }
  ShowFieldCount();
}

// F3: a blank slot at the cursor, the slots from it one further down.
void InsertBlankSlot() {
  InsertEmptySlot(CurrentSlot);
  // Every insert counts, also below the last field: the count says how
  // many rows the user opened, and never more than there are slots.
  if (Structure.FieldCount < DescriptorSlotCount) ++Structure.FieldCount;
  RedrawFromCurrentSlot();
}

// F4: the slot at the cursor removed, the slots after it one further up.
void DeleteCurrentSlot() {
  RemoveSlot(CurrentSlot);
  if (CurrentSlot < Structure.FieldCount) --Structure.FieldCount;  // an empty slot below it is no field
  RedrawFromCurrentSlot();
}

// The position that Right or an accepted value leads to on the current row;
// 0 at the end of the row.
int NextFieldPosition() {
  char type = CurrentDescriptor().type;
  if (EditPosition == PositionFieldName) return PositionFieldType;
  if (EditPosition == PositionFieldType && (type == 'C' || IsNumberType(type)))
    return PositionFieldLength;
  if (EditPosition == PositionFieldLength && IsNumberType(type)) return PositionDecimals;
  return 0;
}

// Enter, F7 and the other keys of F: store the value, then move on.
void AcceptFieldEntry() {
  if (Loop.LastResult == EditEnterUnchanged) {
    if (!IsValidFieldName(CurrentDescriptor().name)) return;
  } else {
    ApplyEntry();
  }
  if (Loop.LastResult == EntryRefused) return;
  int next = NextFieldPosition();
  if (next != 0) EditPosition = next;
  else if (CurrentSlot < LastSlot) MoveFieldHighlight(+1);
}

// One key's worth of F; false when ESC ended the command.
bool HandleFieldResult() {
  switch (Loop.LastResult) {
    case EditEscape: return false;
    case ScanF3: InsertBlankSlot(); break;
    case ScanF4: DeleteCurrentSlot(); break;
    case ScanUp: if (CurrentSlot > 0) MoveFieldHighlight(-1); break;
    case ScanDown: if (CurrentSlot < LastSlot) MoveFieldHighlight(+1); break;
    case ScanLeft:
      if (EditPosition > PositionFieldName) --EditPosition;
      else AcceptFieldEntry();
      break;
    case ScanRight: {
      int next = NextFieldPosition();
      if (next != 0) EditPosition = next;
      break;
    }
    default: AcceptFieldEntry(); break;
  }
  return true;
}

// The entries of N: a refused name is typed again, or left with ESC (the
// stored name shown again).  True when a name was stored.
bool EnterTableName() {
  for (;;) {
    EditOneEntry();
    int ended = Loop.LastResult;
    if (ended == EditEnterUnchanged) return false;
    ApplyEntry();
    // F7 clears the name and leaves 41h behind, but ".DBF" always fits.
    if (Loop.LastResult != EntryRefused || ended == ScanF7) return true;
    if (ended == EditEscape) {
      ShowTableName();
      return false;
    }
  }
}

// The header's next position, 2 after 6.
int NextHeaderPosition(int position) {
  return position >= PositionRecordLength ? PositionIdByte : position + 1;
}

}  // namespace

// Letters, digits and "_", a letter first; no other slot may hold the name.
bool IsValidFieldName(char* text) {
  char name[11] = {};
  std::memcpy(name, text, strnlen(text, 10));
  if (!IsLetter(name[0])) return false;
  for (int i = 0; name[i] != '\0'; ++i) {
    unsigned char c = name[i];
    if (!IsLetter(c) && !IsDigit(c) && c != '_') return false;
  }
  UpperCaseText(name);
  for (int slot = 0; slot < DescriptorSlotCount; ++slot) {
    if (slot != CurrentSlot && std::strncmp(Structure.Descriptors[slot].name, name, 10) == 0) {
      return false;
    }
  }
  std::memcpy(text, name, 11);
  return true;
}

// The length of a D, L or M field, and no decimals.
void ShowFixedLength() {
  char shown[8];
  std::snprintf(shown, sizeof shown, "%4u", unsigned{CurrentDescriptor().length});
  int row = 7 + FieldPaneRow;
  WriteText(31, row, SlotAttribute(CurrentInputArea), shown);
  WriteText(40, row, SlotAttribute(CurrentInputArea), "     ");
}

// Converts and stores the typed text by position.
void ApplyEntry() {
  char text[ScratchTextSize];  // a copy: the display formats into buffers of its own
  std::memcpy(text, ScratchText, sizeof text);
  text[sizeof text - 1] = '\0';
  switch (EditPosition) {
    case PositionName: ApplyName(text); break;
    case PositionDate: ApplyDate(text); break;
    case PositionIdByte:
    case PositionRecordCount:
    case PositionHeaderLength:
    case PositionRecordLength: ApplyHeaderNumber(EditPosition, text); break;
    case PositionFieldName: ApplyFieldName(text); break;
    case PositionFieldType: ApplyFieldType(text); break;
    case PositionFieldLength: ApplyFieldLength(text); break;
    case PositionDecimals: ApplyDecimals(text); break;
    default: break;
  }
}

// An empty structure, so that a new table can be built from nothing.
void ClearStructure() {
  std::memset(Structure.CurrentTableName, 0, sizeof Structure.CurrentTableName);
  std::memset(&Structure.Header, 0, sizeof Structure.Header);
  std::memset(Structure.Descriptors, 0, sizeof(FieldDescriptor) * DescriptorSlotCount);
  ForgetLoadedSlots();  // a layout built from nothing pairs its fields by name
  char blanks[48];
  std::snprintf(blanks, sizeof blanks, "%-40.1s", " ");
  WriteText(18, 1, SlotAttribute(FieldDisplay), blanks);
  WriteText(69, 2, SlotAttribute(MainScreen), "          ");  // every cell a size can use, to 78
  Structure.FieldCount = 0;
  Structure.Unterminated = false;  // a structure built from nothing ends where its fields do
  ShowFieldCount();
  ShowHeaderValues();
  DrawFieldPane(0);
}

// N: a name with a file loads it; a name without one names a new table.
void EditTableName() {
  ShowEditHelp();
  EditPosition = PositionName;
  ShowAliasInNameField();  // the name is typed as the list shows it
  if (EnterTableName()) {
    FileInfo info;
    FileStatus(Structure.CurrentTableName, &info);
    if (info.exists) {
      (void)LoadShownStructure();  // a file that will not load shows no fields
      ApplyTableCodePage();
      int entry = FindInFileList(Structure.CurrentTableName);
      if (entry >= 0) {
        HighlightOnTopRow(entry);
      }
    }
  }
  EndEditCommand();
  ShowHeaderValues();
}

// H: the header values in memory, positions 2 to 6 in a ring.
void EditHeader() {
  ShowEditHelp();
  EditPosition = PositionIdByte;
  for (;;) {
    EditOneEntry();
    int result = Loop.LastResult;
    if (result == EditEscape) break;
    if (result == ScanUp && EditPosition > PositionIdByte) {
      --EditPosition;
    } else if (result == ScanDown) {
      EditPosition = NextHeaderPosition(EditPosition);
    } else {
      if (result != EditEnterUnchanged) ApplyEntry();
      if (Loop.LastResult != EntryRefused) EditPosition = NextHeaderPosition(EditPosition);
    }
  }
  EndEditCommand();
  ShowHeaderValues();
}

// F: the field rows, starting from the file's own structure.
void EditFields() {
  if (Structure.Descriptors[0].name[0] != '\0' &&
      FindInFileList(Structure.CurrentTableName) >= 0) {
    ShowHighlightedFile();
  }
  ShowEditHelp();
  EditPosition = PositionFieldName;
  CurrentSlot = 0;
  FieldPaneRow = 0;
  DrawFieldRow(0, 0, SlotAttribute(FieldHighlighted));
  do {
    EditOneEntry();
  } while (HandleFieldResult());
  EndEditCommand();
  Structure.Header.headerLength = ComputeHeaderLength();
  Structure.Header.recordLength = ComputeRecordLength();
  ShowHeaderValues();
}

// The left pane's view moves; no row is highlighted.
void ScrollFieldPane(KeyPress key) {
  if (key.character != 0) return;
  unsigned attribute = SlotAttribute(FieldDisplay);
  switch (key.scan) {
    case ScanUp:
      if (FieldPaneRow != 0 && CurrentSlot > 9) {
        CurrentSlot -= 10;
        FieldPaneRow = 0;
      }
      if (CurrentSlot > 0) {
        --CurrentSlot;
        ScrollDown(FieldPaneLeft, PaneTopRow, FieldPaneRight, PaneBottomRow, 1, attribute);
        DrawFieldRow(CurrentSlot, FieldPaneRow, attribute);
      }
      break;
    case ScanDown:
      if (FieldPaneRow < LastPaneRow && CurrentSlot < LastSlot - 8) {
        CurrentSlot += 10;
        FieldPaneRow = LastPaneRow;
      }
      if (CurrentSlot < LastSlot) {
        ++CurrentSlot;
        ScrollUp(FieldPaneLeft, PaneTopRow, FieldPaneRight, PaneBottomRow, 1, attribute);
        DrawFieldRow(CurrentSlot, FieldPaneRow, attribute);
      }
      break;
    case ScanPgUp:
      if (CurrentSlot > 0) {
        CurrentSlot = CurrentSlot < 10 ? 0 : CurrentSlot - 10;
        DrawFieldPane(CurrentSlot);
        FieldPaneRow = 0;
      }
      break;
    case ScanPgDn:
      if (CurrentSlot < LastSlot) {
        CurrentSlot = CurrentSlot + 10 < LastSlot ? CurrentSlot + 10 : LastSlot;
        DrawFieldPane(CurrentSlot);
        FieldPaneRow = 0;
      }
      break;
    default: break;
  }
}

// For the dispatch table, whose actions take nothing.
void ScrollFieldPaneWithLastKey() { ScrollFieldPane(LastKey); }
