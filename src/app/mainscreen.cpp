// The main screen: the double frame with its panels, the pane headings, the
// header values, the left pane's field rows and the menu and help lines.
// Owns ActiveMenu's two setters; everything else drawn here is screen state.
#include "app/mainscreen.h"

#include <cstdio>
#include <cstring>

#include "app/filelist.h"
#include "app/state.h"
#include "colours/colours.h"
#include "console/panels.h"
#include "console/scratch.h"
#include "console/screen.h"
#include "console/windows.h"
#include "tables/dbf.h"

namespace {

constexpr int HelpLineWidth = 78;         // every menu and help line, from column 1
constexpr int DirectoryShownWidth = 55;   // cells after "Current Directory :"

// Box-drawing glyphs of code page 437 used on the main screen.
constexpr unsigned char DoubleHorizontal = 0xCD;  // the dividing lines
constexpr unsigned char DoubleTeeDown = 0xCB;     // top of the pane divider
constexpr unsigned char DoubleTeeUp = 0xCA;       // bottom of the pane divider
constexpr unsigned char DoubleTeeRight = 0xCC;    // left ends of the dividing lines
constexpr unsigned char DoubleTeeLeft = 0xB9;     // right ends of the dividing lines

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
