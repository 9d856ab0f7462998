// The file list of the right pane: the directory scan that fills it, the
// pane with its highlight, tags, movement, the file mask, and keeping the
// same file highlighted across a re-read.  Owns FileList.
#include "app/filelist.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "app/mainscreen.h"
#include "app/mempane.h"
#include "app/state.h"
#include "app/tablecodepage.h"
#include "colours/colours.h"
#include "console/editors.h"
#include "console/panels.h"
#include "reports/memreport.h"
#include "console/scratch.h"
#include "console/screen.h"
#include "platform/directory.h"
#include "platform/process.h"
#include "tables/dbf.h"

constinit FileListState FileList = {nullptr, 0, 0, 0, 0, "*.DBF", "", 0};

namespace {

constexpr int NameBytes = 12;       // the sort key and the name shown
constexpr int RowCells = FileListRight - FileListLeft + 1;
constexpr int PageStep = 10;
constexpr int MaskWidth = 12;
constexpr int NameFieldWidth = 40;  // the header panel's "DBF File Name"

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// True when entry i exists and holds a name.
bool IsFilled(int i) { return FileList.Entries != nullptr && i >= 0 && i < FileList.Count; }

// Doubles the list's storage, the entries kept; false when memory runs out.
bool GrowFileList() {
  if (FileList.Capacity > INT_MAX / 2) return false;
  const int capacity = FileList.Capacity * 2;
  auto* grown = static_cast<FileEntry*>(AllocateMemory(sizeof(FileEntry) * static_cast<size_t>(capacity)));
  if (grown == nullptr) return false;
  memset(grown, 0, sizeof(FileEntry) * static_cast<size_t>(capacity));
  memcpy(grown, FileList.Entries, sizeof(FileEntry) * static_cast<size_t>(FileList.Count));
  ReleaseMemory(FileList.Entries);
  FileList.Entries = grown;
  FileList.Capacity = capacity;
  return true;
}

// Fills an entry from a directory record: 12 name bytes, size, date, untagged.
void FillEntry(FileEntry* entry, const FindRecord& record) {
  memset(entry, 0, sizeof *entry);
  for (int i = 0; i < NameBytes && record.name[i] != '\0'; i++) entry->name[i] = record.name[i];
  entry->size = record.size;
  entry->date = record.date;
  entry->tag = TagOff;
}

// Orders entries by their 12 name bytes as unsigned values.
bool NameBefore(const FileEntry& a, const FileEntry& b) {
  return memcmp(a.name, b.name, NameBytes) < 0;
}

// The mask as the directory search takes it: blanks that end it dropped.
void SearchPattern(char* pattern, int size) {
  snprintf(pattern, static_cast<size_t>(size), "%s", FileList.FileMask);
  TrimTrailingBlanks(pattern);
}

// Highlight moved: show the new file at once when asked to.
void AfterHighlightMove(int oldIndex) {
  if (FileList.HighlightIndex != oldIndex && Loop.AutoFieldDisplay != 0) ShowHighlightedFile();
}

// Sets every listed entry's tag and redraws the pane.
void TagAll(unsigned char tag) {
  if (FileList.Entries == nullptr) return;
  for (int i = 0; i < FileList.Count; i++) FileList.Entries[i].tag = tag;
  DrawFileList(FileList.HighlightIndex - FileList.FileListRow, true);
}

// Sets the highlighted entry's tag and redraws its row.
void TagHighlighted(unsigned char tag) {
  // An empty list has no file to tag; a tagged empty entry would show a phantom row.
  if (!IsFilled(FileList.HighlightIndex)) return;
  FileList.Entries[FileList.HighlightIndex].tag = tag;
  DrawFileRow(SlotAttribute(DbfFilesHighlighted), FileList.FileListRow, FileList.HighlightIndex);
}

// Up: one entry back, scrolling the pane down at the top row.
void MoveUp() {
  if (FileList.HighlightIndex <= 0) return;
  DrawFileRow(SlotAttribute(DbfFiles), FileList.FileListRow, FileList.HighlightIndex);
  if (FileList.FileListRow == 0)
    ScrollDown(FileListLeft, PaneTopRow, FileListRight, PaneTopRow + LastPaneRow, 1, SlotAttribute(MainScreen));
  else
    FileList.FileListRow--;
  FileList.HighlightIndex--;
  DrawFileRow(SlotAttribute(DbfFilesHighlighted), FileList.FileListRow, FileList.HighlightIndex);
}

// Down: one entry on, scrolling the pane up at the bottom row.
void MoveDown() {
  if (!IsFilled(FileList.HighlightIndex + 1)) return;
  DrawFileRow(SlotAttribute(DbfFiles), FileList.FileListRow, FileList.HighlightIndex);
  if (FileList.FileListRow == LastPaneRow)
    ScrollUp(FileListLeft, PaneTopRow, FileListRight, PaneTopRow + LastPaneRow, 1, SlotAttribute(MainScreen));
  else
    FileList.FileListRow++;
  FileList.HighlightIndex++;
  DrawFileRow(SlotAttribute(DbfFilesHighlighted), FileList.FileListRow, FileList.HighlightIndex);
}

// PgDn: ten entries on, or the last one, shown on the top row.
void PageDown() {
  if (!IsFilled(FileList.HighlightIndex)) return;
  FileList.HighlightIndex = std::min(FileList.HighlightIndex + PageStep, FileList.Count - 1);
  FileList.FileListRow = 0;
  DrawFileList(FileList.HighlightIndex, true);
}

// PgUp: ten entries back, or the first one, shown on the top row.
void PageUp() {
  if (FileList.HighlightIndex <= 0) return;
  FileList.HighlightIndex = FileList.HighlightIndex < PageStep ? 0 : FileList.HighlightIndex - PageStep;
  FileList.FileListRow = 0;
  DrawFileList(FileList.HighlightIndex, true);
}

// Highlights entry 0 on the top row and shows it.
void HighlightFirstEntry() {
  FileList.FileListRow = 0;
  FileList.HighlightIndex = 0;
  DrawFileList(0, true);
  ShowHighlightedFile();
}

// True when two names are the same but for the case of their letters.
bool SameButForCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (AsciiUpper(*a) != AsciiUpper(*b)) return false;
  return *a == *b;
}

// The header panel's name field: a file listed under an alias shows its
// real name, cut to the field with a trailing "~" when it is longer.
void ShowNameField(const char* listed) {
  char shown[NameFieldWidth + 1] = {};
  char onDisk[256];
  const bool alias = strchr(listed, '~') != nullptr &&
                     ListedNameOnDisk(listed, onDisk, sizeof onDisk) == 0 && !SameButForCase(onDisk, listed);
  const char* name = alias ? onDisk : listed;
  const size_t length = strnlen(name, NameFieldWidth + 1);
  memcpy(shown, name, length > NameFieldWidth ? NameFieldWidth : length);
  if (length > NameFieldWidth) shown[NameFieldWidth - 1] = '~';
  WriteText(18, 1, SlotAttribute(FieldDisplay), FormatScratch("%-40.40s", shown));
}

}  // namespace

// Before the name is typed: the field shows the alias the name goes by.
void ShowAliasInNameField() {
  char shown[NameFieldWidth + 1] = {};
  char alias[NameFieldWidth + 1];
  (void)ReadScreenText(18, 1, NameFieldWidth, shown);
  snprintf(alias, sizeof alias, "%-40.40s", Structure.CurrentTableName);
  if (strcmp(shown, alias) != 0) WriteText(18, 1, SlotAttribute(FieldDisplay), alias);
}

namespace {

// True when the text holds the extension.
bool Contains(const char* text, const char* part) { return strstr(text, part) != nullptr; }

}  // namespace

// Re-reads the directory entries that match the mask, sorted by name; the
// list grows to hold them all, and ends where memory does.
void ScanDirectory() {
  if (FileList.Entries == nullptr) return;
  memset(FileList.Entries, 0, sizeof(FileEntry) * static_cast<size_t>(FileList.Capacity));
  FileList.Count = 0;
  FileList.HighlightIndex = 0;
  FileList.FileListRow = 0;
  char pattern[sizeof FileList.FileMask];
  SearchPattern(pattern, sizeof pattern);
  FindRecord record;
  if (FindFirst(&record, pattern) != 0) return;
  do {
    if (FileList.Count == FileList.Capacity && !GrowFileList()) break;
    FillEntry(&FileList.Entries[FileList.Count++], record);
  } while (FindNext(&record) == 0);
  std::sort(FileList.Entries, FileList.Entries + FileList.Count, NameBefore);
}

// Redraws the 11 pane rows from an entry, the highlighted row in its colour.
void DrawFileList(int firstEntry, bool highlight) {
  ScrollUp(FileListLeft, PaneTopRow, FileListRight, PaneTopRow + LastPaneRow, 0, SlotAttribute(MainScreen));
  for (int row = 0; row < PaneRowCount; row++) {
    int entry = firstEntry + row;
    if (!IsFilled(entry)) break;
    bool lit = highlight && row == FileList.FileListRow;
    DrawFileRow(SlotAttribute(lit ? DbfFilesHighlighted : DbfFiles), row, entry);
  }
}

// One entry row: tag, name, size and date, kept inside the pane.
void DrawFileRow(unsigned colour, int paneRow, int entry) {
  if (FileList.Entries == nullptr || entry < 0 || entry >= FileList.Capacity) return;
  if (paneRow < 0 || paneRow > LastPaneRow) return;
  const FileEntry& file = FileList.Entries[entry];
  char date[16];
  FormatPackedDate(file.date, date, sizeof date);
  char row[48];
  snprintf(row, sizeof row, "%c%-12.12s %9llu %-8.8s", file.tag, file.name,
           static_cast<unsigned long long>(file.size), date);
  // A size of ten digits pushes the date into column 78, and one of more
  // would push it onto the frame: the row is cut there, and a row that
  // does not reach column 78 blanks it, so nothing a wide row left stays.
  row[RowCells] = '\0';
  WriteText(FileListLeft, PaneTopRow + paneRow, colour, row);
  if (strlen(row) < static_cast<size_t>(RowCells)) WriteText(FileListRight, PaneTopRow + paneRow, SlotAttribute(MainScreen), " ");
}

// The table loader hands memory files to the memory-file loader.
bool LoadCurrentFile() {
  if (ListKind == MemFileMode) return LoadMemFileShown();
  return LoadShownStructure();
}

// The pane is drawn unlit first, so only the entry's row shows the highlight.
void HighlightOnTopRow(int entry) {
  FileList.HighlightIndex = entry;
  DrawFileList(entry, false);
  FileList.FileListRow = 0;
  DrawFileRow(SlotAttribute(DbfFilesHighlighted), 0, entry);
}

// Makes the highlighted entry the current file and shows its structure.
void ShowHighlightedFile() {
  memset(Structure.CurrentTableName, 0, sizeof Structure.CurrentTableName);
  if (FileList.Entries != nullptr)
    memcpy(Structure.CurrentTableName, FileList.Entries[FileList.HighlightIndex].name, NameBytes);
  ShowNameField(Structure.CurrentTableName);
  // A file that will not load (a directory, a device, a vanished or an
  // unreadable file, or no file at all) shows an empty structure, header
  // values included, as no message is given: the previous file's header
  // would read as this one's.
  if (!LoadCurrentFile() && ListKind == TableMode) Structure.Header = DbfHeader{};
  ApplyTableCodePage();
  ShowHeaderValues();
  DrawFieldPane(0);
}

// Notes the highlighted name and its row before a re-read.
void RememberHighlight() {
  memset(FileList.NotedName, 0, sizeof FileList.NotedName);
  if (FileList.Entries != nullptr)
    memcpy(FileList.NotedName, FileList.Entries[FileList.HighlightIndex].name, NameBytes);
  FileList.NotedRow = FileList.FileListRow;
}

// After a re-read: the noted file highlighted again on its row, or the first.
void RestoreHighlight() {
  char first = FileList.NotedName[0];
  int found = first >= 'A' && first <= 'Z' ? FindInFileList(FileList.NotedName) : -1;
  if (found < 0) {
    HighlightFirstEntry();
    return;
  }
  FileList.HighlightIndex = found;
  if (found <= LastPaneRow) {
    FileList.FileListRow = found;
    DrawFileList(0, true);
  } else {
    FileList.FileListRow = FileList.NotedRow;
    DrawFileList(found - FileList.NotedRow, true);
  }
  ShowHighlightedFile();
}

// Asks for a new mask at the heading; true when one was accepted.
bool EnterMask() {
  memset(ScratchText, 0, 16);
  SetCursorShape(StartupCursorShape);
  int result = EditField(47, 5, MaskWidth, ScratchText, SlotForeground(DbfFilesHighlighted),
                         SlotBackground(DbfFilesHighlighted));
  SetCursorShape(HiddenCursor);
  Loop.LastResult = result;
  if (result == EditEscape) return false;
  char mask[MaskWidth + 1] = {};
  for (int i = 0; i < MaskWidth && ScratchText[i] != '\0'; i++) mask[i] = ScratchText[i];
  for (char& c : mask)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  if (!Contains(mask, ".DBF") && !Contains(mask, ".MEM")) return false;
  if (Contains(mask, ".DBF")) {
    DrawTableLabels();
    ListKind = TableMode;
  }
  if (Contains(mask, ".MEM")) {
    DrawMemLabels();
    ListKind = MemFileMode;
  }
  memcpy(FileList.FileMask, mask, sizeof mask);
  return true;
}

// Index of the entry with exactly this name, or -1.
int FindInFileList(const char* name) {
  if (FileList.Entries == nullptr || name == nullptr) return -1;
  for (int i = 0; i < FileList.Count; i++)
    if (strcmp(FileList.Entries[i].name, name) == 0) return i;
  return -1;
}

// T: tags the highlighted file.
void TagFile() { TagHighlighted(TagOn); }

// U: untags the highlighted file.
void UntagFile() { TagHighlighted(TagOff); }

// Ctrl+T: tags every listed file.
void TagAllFiles() { TagAll(TagOn); }

// Ctrl+U: untags every listed file.
void UntagAllFiles() { TagAll(TagOff); }

// The movement keys of the file list.
void MoveFileHighlight(unsigned char scan) {
  int oldIndex = FileList.HighlightIndex;
  switch (scan) {
    case ScanUp: MoveUp(); break;
    case ScanDown: MoveDown(); break;
    case ScanPgDn: PageDown(); break;
    case ScanPgUp: PageUp(); break;
    default: return;
  }
  AfterHighlightMove(oldIndex);
}

// "%02.2u/%02.2u/%02.2u" of a packed date; years from 2000 on show modulo 100.

namespace {

// The date of a listed file, for the memory-file report.
bool ListedDate(const char* name, uint16_t* date) {
  int entry = FindInFileList(name);
  if (entry < 0) return false;
  *date = FileList.Entries[entry].date;
  return true;
}

[[maybe_unused]] const bool ListedDateConnected = (ListedFileDate = ListedDate, true);

}  // namespace
