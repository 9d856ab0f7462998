// The colour selection screen: one row per slot of the scheme, drawn in the
// slot's own colours, changed in a working copy that becomes the scheme
// (and the colour file) only when the user says so.  Its own window is
// light grey on black whatever the scheme, so it stays readable.
#include "app/colourscreen.h"

#include <cstdint>
#include <cstring>

#include "app/filelist.h"
#include "app/mainscreen.h"
#include "colours/colours.h"
#include "console/linkwrite.h"
#include "console/scratch.h"
#include "console/screen.h"
#include "console/windows.h"

namespace {

constexpr int SlotColumn = 17;       // foreground numbers, then background, marker, label
constexpr int FirstSlotRow = 6;      // slot i on row 6 + i
constexpr unsigned ModeOn = 143;     // white on black, blinking: the mode Up and Down change
constexpr unsigned ModeOff = 15;     // white on black
constexpr char CurrentMarker[] = "\xCD\x10";  // a double line and a right-pointing triangle

constexpr const char* SlotLabels[ColourSlotCount] = {
    " Main Screen Color                ",  // MainScreen
    " DBF Files Color                  ",  // DbfFiles
    " DBF Files Highlighted Color      ",  // DbfFilesHighlighted
    " Field Display Color              ",  // FieldDisplay
    " Field Highlighted Color          ",  // FieldHighlighted
    " Current Input Area Color         ",  // CurrentInputArea
    " Edit Menu Color                  ",  // EditMenu
    " Main Menu Color                  ",  // MainMenu
    " Message Display Color            ",  // MessageDisplay
    " Mode Window Select On Color      ",  // ModeWindowSelectOn
    " Mode Window Select Off Color     ",  // ModeWindowSelectOff
    " Special Window Color             ",  // SpecialWindow
    " Special Window Highlighted Color ",  // SpecialWindowHighlighted
    " Current Directory Display Color  ",  // CurrentDirectoryDisplay
    " Browse Window Color              ",  // BrowseWindow
    " Browse Window Highlighted Color  ",  // BrowseWindowHighlighted
};

// Which half of the current slot's value Up and Down change.
enum ColourHalf : int { ForegroundHalf, BackgroundHalf };

// The screen's working state while it is open.
struct ColourSelection {
  uint16_t working[ColourSlotCount];  // the values being chosen, low 8 bits
  int current;                        // the slot with the marker, 0-15
  ColourHalf half;                    // foreground at the start
};
ColourSelection Selection;

// Draws a slot's row in the slot's working colours.
void DrawSlotRow(int slot) {
  unsigned value = Selection.working[slot] & 0xFF;
  const char* marker = slot == Selection.current ? CurrentMarker : "  ";
  WriteText(SlotColumn, FirstSlotRow + slot, value,
            FormatScratch("%2u %2u %-2.2s%-35.35s", value & 15, (value / 16) & 15, marker, SlotLabels[slot]));
}

// "FG" and "BG" above the numbers, the changing one blinking.
void DrawModeIndicator() {
  bool foreground = Selection.half == ForegroundHalf;
  WriteText(17, 4, foreground ? ModeOn : ModeOff, "FG");
  WriteText(20, 4, foreground ? ModeOff : ModeOn, "BG");
}

// The window with its headings, help and one row per slot.
int OpenColourWindow() {
  int window = OpenWindow(15, 3, 50, 22, 7, 0, " Color Selection ");
  if (window < 0) return -1;
  PrintAt(17, 4, "         Display Area");
  PrintAt(17, 5, "-- --    ----------------------------------");
  PrintAt(17, 23, "UP/DN Arrows, <F>rgnd, <B>kgnd, <A>rea, <Q>uit");
  DrawModeIndicator();
  for (int slot = 0; slot < ColourSlotCount; ++slot) DrawSlotRow(slot);
  return window;
}

// The marker moves to the next slot, after the last to the first.
void NextSlot() {
  int previous = Selection.current;
  Selection.current = (Selection.current + 1) % ColourSlotCount;
  DrawSlotRow(previous);
  DrawSlotRow(Selection.current);
}

// Up (+1) or Down (-1) on the current half, each half wrapping within 0-15.
void StepColour(int step) {
  unsigned value = Selection.working[Selection.current] & 0xFF;
  unsigned foreground = value & 15, background = value / 16;
  if (Selection.half == ForegroundHalf) foreground = (foreground + 16 + step) & 15;
  else background = (background + 16 + step) & 15;
  Selection.working[Selection.current] = static_cast<uint16_t>(background * 16 + foreground);
  DrawSlotRow(Selection.current);
}

// The question over the colour window; true for Y.  A question that cannot
// be shown is never answered yes.
bool AskToSave() {
  int window = OpenWindow(18, 11, 44, 3, SlotForeground(SpecialWindow), SlotBackground(SpecialWindow),
                          " Save Color Configuration ");
  if (window < 0) return false;
  WriteText(20, 12, SlotAttribute(SpecialWindow), "Save Current Color Configuration? (Y/N)");
  (void)ReadKey(&LastKey.character, &LastKey.scan);
  CloseWindow(window);
  return LastKey.character == 'Y' || LastKey.character == 'y';
}

// Acts on one key; true when the screen is to close, with *save set when
// the working copy is to be kept.
bool ColourKey(bool* save) {
  switch (LastKey.character) {
    case KeyEscape: return true;
    case 'Q': case 'q': *save = AskToSave(); return true;
    case 'A': case 'a': NextSlot(); return false;
    case 'F': case 'f': Selection.half = ForegroundHalf; DrawModeIndicator(); return false;
    case 'B': case 'b': Selection.half = BackgroundHalf; DrawModeIndicator(); return false;
    case 0: break;
    default: return false;
  }
  if (LastKey.scan == ScanUp) StepColour(1);
  if (LastKey.scan == ScanDown) StepColour(-1);
  return false;
}

// The working copy becomes the scheme and is written to the colour file; a
// file that cannot be written is reported, and one the user would not have
// written through its link is left: the colours hold for this run.
void KeepSelection() {
  std::memcpy(ColourScheme, Selection.working, sizeof ColourScheme);
  char path[ColourSearchPathSize];
  ColourFileDestination(path, sizeof path);
  if (!AgreeToWriteThroughLink(path)) return;
  if (WriteColourFile(path) != 0) (void)MessageBox(ErrorBoxTitle, "Unable To Write Color File.");
}

}  // namespace

void ColourSelectionScreen() {
  for (int slot = 0; slot < ColourSlotCount; ++slot) Selection.working[slot] = ColourScheme[slot];
  Selection.current = 0;
  Selection.half = ForegroundHalf;
  int window = OpenColourWindow();
  if (window < 0) return;
  bool save = false;
  for (bool done = false; !done;) {
    (void)ReadKey(&LastKey.character, &LastKey.scan);
    done = ColourKey(&save);
  }
  CloseWindow(window);
  if (save) KeepSelection();
}

void ColourCommand() {
  ColourSelectionScreen();
  ClearScreen(SlotForeground(MainScreen), SlotBackground(MainScreen));
  DrawMainScreen();
  RememberHighlight();
  ScanDirectory();
  RestoreHighlight();
  ShowFirstMenu();
}
