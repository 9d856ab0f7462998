// The header panel, the left pane and the help lines of the main screen.
// Owns the left pane's state: its scroll position and the selection marks.
#include "console/panels.h"

#include <cstdio>
#include <cstring>

#include "colours/colours.h"
#include "console/scratch.h"
#include "console/screen.h"
#include "console/windows.h"
#include "tables/dialect.h"
#include "tables/fieldtypes.h"

constinit MemFilePanelHooks MemFilePanels = {nullptr, nullptr, nullptr};
int CurrentSlot = 0;
int FieldPaneRow = 0;
uint16_t FieldSelectionFlags[DescriptorSlotCount];

namespace {

constexpr int SizeColumn = 69;  // the header panel's "Size" value: nine cells
constexpr int SizeRow = 2;
constexpr int SizeWidest = 10;  // a size of ten digits reaches column 78
constexpr int FieldRowWidth = FieldPaneRight - FieldPaneLeft + 1;
constexpr int FieldNameColumn = 5;        // the name after the field number
constexpr int FieldNameWidth = 10;
constexpr int DecimalsColumn = 40;        // the second part of a field row
constexpr int DecimalsWidth = 5;          // columns 40-44; the vertical line follows

// Header panel labels, 76 characters each, rows 1-3 from column 2.
constexpr const char* TableLabels[3] = {
    "DBF File Name :                                            Field Count :    ",
    "File ID Byte .:          Last Update (MM/DD/YY) :   /  /    Size :          ",
    "Record Count .:          Offset Of 1st Record ..:       Record Length :     ",
};
constexpr const char* MemLabels[3] = {
    "MEM File Name :                                              MEM Vars :     ",
    "                                                            Size :          ",
    "                                                                            ",
};

// The three label lines of a header panel variant.
void DrawLabels(const char* const labels[3]) {
  for (int i = 0; i < 3; i++) PrintAt(2, 1 + i, labels[i]);
}

// The 13-character type text of a descriptor: letter, hyphen, the type's
// word of the table's dialect padded to 11.
void FormatTypeText(char type, char* text, int size) {
  const char* name = FieldTypeOf(type, CurrentDialect()).word;
  // A zero type byte would end the text early and leave stale cells.
  snprintf(text, static_cast<size_t>(size), "%c-%-11.11s", type != 0 ? type : ' ', name);
}

// Cells of the widest value each header-panel field can hold: a longer
// value than the usual format runs into the cells after it, so a shorter
// one must give those cells back.
constexpr int FieldCountWidest = 4;     // 1024
constexpr int DateWidest = 10;          // 255/255/99 from damaged bytes
constexpr int RecordCountWidest = 9;    // columns 18-26; "Offset" begins in column 27
constexpr int RecordCountColumn = 18;
constexpr int LengthWidest = 5;         // 65535

// Writes a header value, then puts the label back on the cells up to the
// widest the value can be, so no digit of an earlier file stays behind.
void WriteHeaderValue(int column, int row, int widest, const char* text) {
  const int length = static_cast<int>(strlen(text));
  WriteText(column, row, SlotAttribute(FieldDisplay), text);
  const char* labels = TableLabels[row - 1];
  for (int c = column + length; c < column + widest; c++) {
    const int at = c - 2;  // labels start at column 2 and are 76 long
    char label[2] = {at >= 0 && at < 76 ? labels[at] : ' ', '\0'};
    WriteText(c, row, SlotAttribute(MainScreen), label);
  }
}

// The record count from column 18; a count of ten digits starts in the
// blank after the label's colon, so it never covers the "O" of "Offset".
void ShowRecordCount(uint32_t count) {
  const char* text = FormatScratch("%7llu", static_cast<unsigned long long>(count));
  int length = static_cast<int>(strlen(text));
  int column = RecordCountColumn;
  if (length > RecordCountWidest) column -= length - RecordCountWidest;
  else WriteText(RecordCountColumn - 1, 3, SlotAttribute(MainScreen), " ");
  WriteHeaderValue(column, 3, RecordCountColumn + RecordCountWidest - column, text);
}

}  // namespace

// Header panel labels of table mode.
void DrawTableLabels() { DrawLabels(TableLabels); }

// Header panel labels of memory-file mode.
void DrawMemLabels() { DrawLabels(MemLabels); }

// One help line padded or cut to 78 characters.
void WriteHelpLine(int row, unsigned colour, const char* text) {
  WriteText(1, row, colour, FormatScratch("%-78.78s", text));
}

// The header values of the current table (memory files show their own).
void ShowHeaderValues() {
  if (ListKind == MemFileMode) {
    if (MemFilePanels.showCount != nullptr) MemFilePanels.showCount();
    return;
  }
  const DbfHeader& header = Structure.Header;
  unsigned colour = SlotAttribute(FieldDisplay);
  WriteText(18, 2, colour, FormatScratch("%02X", header.idByte));
  WriteHeaderValue(52, 2, DateWidest, FormatScratch("%02u/%02u/%02u", header.updateMonth, header.updateDay,
                                                    header.updateYear % 100u));
  ShowRecordCount(header.recordCount);
  // A dBASE II table says so at the end of the name's cells: no command
  // writes it, and its header values come from another layout.
  if (DialectOf(header) == DialectDbase2) WriteText(48, 1, colour, "(dBASE II)");
  WriteHeaderValue(52, 3, LengthWidest, FormatScratch("%4u", header.headerLength));
  WriteHeaderValue(74, 3, LengthWidest, FormatScratch("%4u", header.recordLength));
  ShowFieldCount();
}

// The field count at the end of header row 1.
void ShowFieldCount() { WriteHeaderValue(75, 1, FieldCountWidest, FormatScratch("%3u", Structure.FieldCount)); }

// The left pane from a slot: fields, or blank rows for empty slots.
void DrawFieldPane(int firstSlot) {
  ScrollUp(FieldPaneLeft, PaneTopRow, FieldPaneRight, PaneBottomRow, 0, SlotAttribute(FieldDisplay));
  if (ListKind == MemFileMode) {
    if (MemFilePanels.drawPane != nullptr) MemFilePanels.drawPane(firstSlot);
    return;
  }
  for (int row = 0; row < PaneRowCount; row++) {
    int slot = firstSlot + row;
    if (slot < 0) continue;
    if (slot >= DescriptorSlotCount) break;
    if (Structure.Descriptors[slot].name[0] == '\0') continue;
    ColourSlot colour = FieldSelectionFlags[slot] != 0 ? BrowseWindowHighlighted : FieldDisplay;
    DrawFieldRow(slot, row, SlotAttribute(colour));
  }
}

// One left-pane row: number, name, type, length, and decimals for N and F.
void DrawFieldRow(int slot, int paneRow, unsigned colour) {
  if (ListKind == MemFileMode) {
    if (MemFilePanels.drawRow != nullptr) (void)MemFilePanels.drawRow(slot, paneRow, colour);
    return;
  }
  if (slot < 0 || slot >= DescriptorSlotCount || paneRow < 0 || paneRow >= PaneRowCount) return;
  const FieldDescriptor& field = Structure.Descriptors[slot];
  if (field.name[0] == '\0') {
    WriteText(FieldPaneLeft, PaneTopRow + paneRow, colour, FormatScratch("%*s", FieldRowWidth, ""));
    return;
  }
  char typeText[16];
  FormatTypeText(field.type, typeText, sizeof typeText);
  WriteText(FieldPaneLeft, PaneTopRow + paneRow, colour,
            FormatScratch("%3u %-10.10s %-13.13s  %4u     ", static_cast<unsigned>(slot + 1),
                          field.name, typeText, FieldLength(field)));
  MarkTableText(FieldNameColumn, PaneTopRow + paneRow, FieldNameWidth);
  char decimals[8] = "";
  if (HasShownDecimals(field, CurrentDialect())) snprintf(decimals, sizeof decimals, "%2u   ", field.decimals);
  // Cut to five cells so an odd decimals byte never covers the pane divider.
  WriteText(DecimalsColumn, PaneTopRow + paneRow, colour, FormatScratch("%-*.*s", DecimalsWidth, DecimalsWidth, decimals));
}

// The size in the header panel, or blanks; the cells a ten-digit size used
// are blanked whenever a shorter one follows.
void ShowFileSize(bool exists) {
  int length = 0;
  if (exists) {
    FormatScratch("%9llu", static_cast<unsigned long long>(Structure.CurrentFileSize));
    WriteText(SizeColumn, SizeRow, SlotAttribute(FieldDisplay), ScratchText);
    length = int(std::strlen(ScratchText));
  }
  for (int column = SizeColumn + length; column < SizeColumn + SizeWidest; ++column)
    WriteText(column, SizeRow, SlotAttribute(MainScreen), " ");
}

// Memory files show no table size: their loader draws their own panel.
bool LoadShownStructure() {
  bool exists = false;
  bool loaded = LoadStructure(&exists);
  if (ListKind != MemFileMode) ShowFileSize(exists);
  if (!loaded) return false;
  CurrentSlot = 0;
  FieldPaneRow = 0;
  return true;
}
