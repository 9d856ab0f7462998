// The index file list: a window of the directory's .NTX, .NDX and .IDX
// files with the key expression each was built on, paged nine at a time,
// and the same list printed through the report stream.  Owns the list's
// search and line counter while the window is open.
#include "app/indexlist.h"

#include <cstdio>

#include "app/filelist.h"
#include "app/mainscreen.h"
#include "colours/colours.h"
#include "console/scratch.h"
#include "console/screen.h"
#include "console/windows.h"
#include "indexes/indexfile.h"
#include "platform/devices.h"
#include "reports/output.h"

namespace {

constexpr int FirstEntryRow = 8;    // screen rows 8-16 hold nine entries
constexpr int LastEntryRow = 16;
constexpr int KeyColumn = 23;       // after "%-12.12s %-8.8s " from column 1
constexpr int FirstPrintLine = 3;   // the two heading lines come first
constexpr int LastPrintLine = 58;   // a page takes entries while the count is this or less
constexpr const char* Heading = " INDEX-NAME    DATE   KEY-MAKE-UP";
constexpr const char* DashLine =
    "------------ -------- --------------------------------------------------------";

// The search between pages and the row (or printed line) of the next entry.
struct IndexListState {
  IndexSearch search;  // where the next page goes on
  int lineCounter;     // screen row 8-17, or printed line 3-59
};
IndexListState IndexList;

// The name-and-date part of the entry just found.
const char* NameAndDate() {
  char date[12];
  FormatPackedDate(IndexList.search.found.date, date, sizeof date);
  return FormatScratch("%-12.12s %-8.8s ", IndexList.search.found.name, date);
}

// The key expression of the entry just found, padded to its column; empty
// when the file does not open.
bool EntryKey(char* text, int size) {
  char key[IndexKeyLength + 1];
  if (ReadIndexKey(IndexList.search.found.name, IndexList.search.patternNumber, key) != 0) return false;
  std::snprintf(text, static_cast<size_t>(size), "%-56.56s", key);
  return true;
}

// Shows the entry just found on the next row of the page.
void ShowEntryOnScreen() {
  unsigned attribute = SlotAttribute(BrowseWindow);
  WriteText(1, IndexList.lineCounter, attribute, NameAndDate());
  char key[IndexKeyLength + 1];
  if (EntryKey(key, sizeof key)) WriteText(KeyColumn, IndexList.lineCounter, attribute, key);
  ++IndexList.lineCounter;
}

// The two heading lines of a printed page.
void PrintHeadings() {
  WriteReport(Heading);
  WriteReport("\n");
  WriteReport(DashLine);
  WriteReport("\n");
}

// Prints the entry just found, starting a new page when this one is full.
void PrintEntry() {
  if (IndexList.lineCounter > LastPrintLine) {
    WriteReport("\f");
    IndexList.lineCounter = FirstPrintLine;
    PrintHeadings();
  }
  WriteReport(NameAndDate());
  char key[IndexKeyLength + 1];
  if (EntryKey(key, sizeof key)) WriteReport(key);
  WriteReport("\n");
  ++IndexList.lineCounter;
}

// Shows entries from where the search stands until the page is full or
// no index file is left.
void ShowPage() {
  IndexList.lineCounter = FirstEntryRow;
  while (IndexList.lineCounter <= LastEntryRow && NextIndexFile(&IndexList.search) == 0)
    ShowEntryOnScreen();
}

// N: the next page, on rows blanked first.
void ShowNextPage() {
  ScrollUp(1, FirstEntryRow, 78, LastEntryRow, 0, SlotAttribute(BrowseWindow));
  ShowPage();
}

// The headings and the rows of the window, and its help lines.
int OpenListWindow() {
  unsigned attribute = SlotAttribute(BrowseWindow);
  int window = OpenWindow(0, 5, 80, 13, SlotForeground(BrowseWindow), SlotBackground(BrowseWindow),
                          " INDEX FILE LIST ");
  if (window < 0) return -1;
  WriteText(1, 6, attribute, Heading);
  WriteText(1, 7, attribute, DashLine);
  ShowIndexHelp();
  return window;
}

// P: every index file to the chosen device, from the first pattern on.
// False when no device was chosen or its stream did not open.
bool PrintIndexList() {
  if (SelectOutputDevice() == 0) return false;
  if (!OpenReport(OutputDeviceName)) return false;
  IndexList.lineCounter = FirstPrintLine;
  PrintHeadings();
  StartIndexSearch(&IndexList.search);
  while (NextIndexFile(&IndexList.search) == 0) PrintEntry();
  (void)FinishReport(OutputDeviceName);
  return true;
}

}  // namespace

void IndexFileList() {
  int window = OpenListWindow();
  if (window < 0) return;
  StartIndexSearch(&IndexList.search);
  ShowPage();
  for (bool leave = false; !leave;) {
    (void)ReadKey(&LastKey.character, &LastKey.scan);
    switch (LastKey.character) {
      case KeyEscape: case 'Q': case 'q': leave = true; break;
      case 'P': case 'p': leave = PrintIndexList(); break;
      case 'N': case 'n': ShowNextPage(); break;
      default: break;
    }
  }
  CloseWindow(window);
}

void IndexListCommand() {
  IndexFileList();
  ShowFirstMenu();
}
