// The main screen: the double frame with its panels, the pane headings, the
// header values, the left pane's field rows and the menu and help lines.
// Owns ActiveMenu's two setters; everything else drawn here is screen state.
#include "app/mainscreen.h"

#include <cstdio>
#include <cstring>

#include "app/filelist.h"
#include "app/mempane.h"
#include "app/state.h"
#include "colours/colours.h"
#include "console/scratch.h"
#include "console/screen.h"
#include "console/windows.h"
#include "records/selection.h"
#include "tables/dbf.h"

namespace {

constexpr int HelpLineWidth = 78;         // every menu and help line, from column 1
constexpr int DirectoryShownWidth = 55;   // cells after "Current Directory :"
constexpr int FieldRowWidth = 44;         // columns 1-44 of the left pane
constexpr int PaneRows = 11;              // rows 7-17
constexpr int FieldNameColumn = 5;        // the name after the field number
constexpr int FieldNameWidth = 10;
constexpr int DecimalsColumn = 40;        // the second part of a field row
constexpr int DecimalsWidth = 5;          // columns 40-44; the vertical line follows

// Box-drawing glyphs of code page 437 used on the main screen.
constexpr unsigned char DoubleHorizontal = 0xCD;  // the dividing lines
constexpr unsigned char DoubleTeeDown = 0xCB;     // top of the pane divider
constexpr unsigned char DoubleTeeUp = 0xCA;       // bottom of the pane divider
constexpr unsigned char DoubleTeeRight = 0xCC;    // left ends of the dividing lines
constexpr unsigned char DoubleTeeLeft = 0xB9;     // right ends of the dividing lines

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

// Type texts of the left pane, after the letter and a hyphen.
struct TypeName {
  char letter;       // the descriptor's type byte
  const char* text;  // 11 characters
};
constexpr TypeName TypeNames[] = {
    {'C', "Character  "},  // character field
    {'D', "Date       "},  // date field
    {'L', "Logic      "},  // logical field
    {'M', "Memo       "},  // memo field
    {'N', "Numeric    "},  // numeric field
    {'F', "Float      "},  // floating number, stored as text like N
};
constexpr const char* UnknownTypeText = "Unknown    ";

// A line set: three help lines, nullptr for a blank line.
struct HelpLines {
  const char* rows[3];  // rows 21, 22, 23
};
constexpr HelpLines FirstMenuLines = {{
    " EDIT-(<N>ame <H>eader <F>ields) <S>how Struct, <M>ask Files, <W>rite Struct  ",
    " <A>uto Field Display, <D>irectory Select, <B>rowse Records, <C>lear Struct   ",
    " <T>ag/<U>ntag DBF File, <P>rint DBF Struct, <V>alidate, <2>nd Menu, <Q>uit   ",
}};
constexpr HelpLines SecondMenuLines = {{
    " <P>ack DBF Files, <Z>ap DBF File(s), <D>elete DBF File(s), <A>ppend Blank    ",
    " <X> Color Configuration, <I>ndex File List, <1>st Menu ",
    nullptr,
}};
constexpr HelpLines EditHelpLines = {{
    " <ESC> Return To Review Mode, <F3> Insert Blank Data Field, ",
    " <F4> Delete Current Data Field, <F7> Clear Current Input Field ",
    nullptr,
}};
constexpr HelpLines ValidationHelpLines = {{
    " DBF File Validation In Progress, Press <ESC> To Abort. ",
    " Current Record : ",
    nullptr,
}};
constexpr HelpLines IndexHelpLines = {{
    nullptr,
    "            <P>rint Index File Information, <N>ext Page, <Q>uit ",
    nullptr,
}};

// Writes a line set on rows 21-23.
void WriteHelpLines(const HelpLines& lines, unsigned colour) {
  for (int i = 0; i < 3; i++) WriteHelpLine(21 + i, colour, lines.rows[i] ? lines.rows[i] : "");
}

// The three label lines of a header panel variant.
void DrawLabels(const char* const labels[3]) {
  for (int i = 0; i < 3; i++) PrintAt(2, 1 + i, labels[i]);
}

// The 13-character type text of a descriptor: letter, hyphen, name.
void FormatTypeText(char type, char* text, int size) {
  const char* name = UnknownTypeText;
  for (const TypeName& entry : TypeNames)
    if (entry.letter == type) name = entry.text;
  // A zero type byte would end the text early and leave stale cells.
  snprintf(text, static_cast<size_t>(size), "%c-%s", type != 0 ? type : ' ', name);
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

// The directory line: the last 55 characters of a longer directory.
const char* ShownDirectory() {
  size_t length = strlen(Loop.CurrentDirectoryText);
  if (length <= DirectoryShownWidth) return Loop.CurrentDirectoryText;
  return Loop.CurrentDirectoryText + (length - DirectoryShownWidth);
}

// The dividing lines and their junctions with the frames.
void DrawDividers() {
  char line[ScreenColumns + 1];
  memset(line, DoubleHorizontal, ScreenColumns);
  line[ScreenColumns] = '\0';
  static constexpr int DividerRows[] = {4, 18, 20};
  for (int row : DividerRows) PrintAt(0, row, line);
  struct Junction {
    int column, row;
    unsigned char glyph;
  };
  static constexpr Junction Junctions[] = {
      {45, 4, DoubleTeeDown},  {45, 18, DoubleTeeUp},   {0, 4, DoubleTeeRight},
      {0, 18, DoubleTeeRight}, {0, 20, DoubleTeeRight}, {79, 4, DoubleTeeLeft},
      {79, 18, DoubleTeeLeft}, {79, 20, DoubleTeeLeft},
  };
  for (const Junction& junction : Junctions) {
    MoveCursor(junction.column, junction.row);
    PutCharAtCursor(junction.glyph);
  }
}

}  // namespace

// The whole fixed screen; the caller has cleared it in the MainScreen colours.
void DrawMainScreen() {
  ClearScreenHome();
  DrawDoubleFrame(0, 0, 79, 23, SlotAttribute(MainScreen));
  DrawDoubleFrame(45, 4, 34, 13, SlotAttribute(MainScreen));
  DrawDividers();
  if (ListKind == MemFileMode) DrawMemLabels();
  else DrawTableLabels();
  PrintAt(2, 19, "Current Directory :");
  DrawDirectoryLine();
  DrawFieldPaneHeading(SlotAttribute(ModeWindowSelectOff));
  DrawFileListHeading(SlotAttribute(ModeWindowSelectOn));
  ShowFirstMenu();
}

// Header panel labels of table mode.
void DrawTableLabels() { DrawLabels(TableLabels); }

// Header panel labels of memory-file mode.
void DrawMemLabels() { DrawLabels(MemLabels); }

// The left pane's two heading lines for the current mode.
void DrawFieldPaneHeading(unsigned colour) {
  if (ListKind == MemFileMode) {
    WriteText(1, 5, colour, "Name       T  Len  Dec Data                 ");
    WriteText(1, 6, colour, "---------- - ----- --- ---------------------");
    return;
  }
  WriteText(1, 5, colour, "FLD Field Name  Field Type   Length Decimals");
  WriteText(1, 6, colour, "--- ---------- ------------- ------ --------");
}

// The file list heading for the current mode, and the mask.
void DrawFileListHeading(unsigned colour) {
  WriteText(60, 5, colour, ListKind == MemFileMode ? "MEM Size  MEM Date " : "DBF Size  DBF Date ");
  WriteText(46, 6, colour, " ------------ --------- -------- ");
  WriteText(47, 5, SlotAttribute(CurrentDirectoryDisplay),
            FormatScratch("%-12.*s", static_cast<int>(strlen(FileList.FileMask)), FileList.FileMask));
}

// The first menu; from now on menu-1 keys apply.
void ShowFirstMenu() {
  WriteHelpLines(FirstMenuLines, SlotAttribute(MainMenu));
  Loop.ActiveMenu = 1;
}

// The second menu (maintenance); from now on menu-2 keys apply.
void ShowSecondMenu() {
  WriteHelpLines(SecondMenuLines, SlotAttribute(MainMenu));
  Loop.ActiveMenu = 2;
}

// Help lines of the structure editor.
void ShowEditHelp() { WriteHelpLines(EditHelpLines, SlotAttribute(EditMenu)); }

// Help lines while tables are validated.
void ShowValidationHelp() { WriteHelpLines(ValidationHelpLines, SlotAttribute(MainMenu)); }

// The current directory's text after its label on row 19.
void DrawDirectoryLine() {
  WriteText(22, 19, SlotAttribute(CurrentDirectoryDisplay), FormatScratch("%-55s", ShownDirectory()));
}

// Help lines of the index file list.
void ShowIndexHelp() { WriteHelpLines(IndexHelpLines, SlotAttribute(BrowseWindow)); }

// Blanks the menu rows 21-23.
void BlankHelpRows() { ScrollUp(1, 21, 78, 23, 0, SlotAttribute(MainScreen)); }

// One help line padded or cut to 78 characters.
void WriteHelpLine(int row, unsigned colour, const char* text) {
  WriteText(1, row, colour, FormatScratch("%-78.78s", text));
}

// The header values of the current table (memory files show their own).
void ShowHeaderValues() {
  if (ListKind == MemFileMode) {
    ShowMemVariableCount();
    return;
  }
  const DbfHeader& header = Structure.Header;
  unsigned colour = SlotAttribute(FieldDisplay);
  WriteText(18, 2, colour, FormatScratch("%02X", header.idByte));
  WriteHeaderValue(52, 2, DateWidest, FormatScratch("%02u/%02u/%02u", header.updateMonth, header.updateDay,
                                                    header.updateYear % 100u));
  ShowRecordCount(header.recordCount);
  WriteHeaderValue(52, 3, LengthWidest, FormatScratch("%4u", header.headerLength));
  WriteHeaderValue(74, 3, LengthWidest, FormatScratch("%4u", header.recordLength));
  ShowFieldCount();
}

// The field count at the end of header row 1.
void ShowFieldCount() { WriteHeaderValue(75, 1, FieldCountWidest, FormatScratch("%3u", Structure.FieldCount)); }

// The left pane from a slot: fields, or blank rows for empty slots.
void DrawFieldPane(int firstSlot) {
  ScrollUp(1, 7, 44, 17, 0, SlotAttribute(FieldDisplay));
  if (ListKind == MemFileMode) {
    DrawMemVariablePane(firstSlot);
    return;
  }
  for (int row = 0; row < PaneRows; row++) {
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
    (void)DrawMemVariableRow(slot, paneRow, colour);
    return;
  }
  if (slot < 0 || slot >= DescriptorSlotCount || paneRow < 0 || paneRow >= PaneRows) return;
  const FieldDescriptor& field = Structure.Descriptors[slot];
  if (field.name[0] == '\0') {
    WriteText(1, 7 + paneRow, colour, FormatScratch("%*s", FieldRowWidth, ""));
    return;
  }
  char typeText[16];
  FormatTypeText(field.type, typeText, sizeof typeText);
  WriteText(1, 7 + paneRow, colour,
            FormatScratch("%3u %-10.10s %-13.13s  %4u     ", static_cast<unsigned>(slot + 1),
                          field.name, typeText, FieldLength(field)));
  MarkTableText(FieldNameColumn, 7 + paneRow, FieldNameWidth);
  char decimals[8] = "";
  if (IsNumberType(field.type)) snprintf(decimals, sizeof decimals, "%2u   ", field.decimals);
  // Cut to five cells so an odd decimals byte never covers the pane divider.
  WriteText(DecimalsColumn, 7 + paneRow, colour, FormatScratch("%-*.*s", DecimalsWidth, DecimalsWidth, decimals));
}
