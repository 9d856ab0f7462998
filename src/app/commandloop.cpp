// The program's spine: start-up, the command loop with its dispatch table,
// and quitting.  Owns Loop and ScreenSaveBuffer; the loop's own small
// commands (menu switches, focus, mask, tags, movement) live here too.
#include "app/state.h"

#include <cstring>

#include "app/commandline.h"
#include "app/colourscreen.h"
#include "app/commands.h"
#include "app/filelist.h"
#include "app/indexlist.h"
#include "app/mainscreen.h"
#include "app/maintenance.h"
#include "app/mempane.h"
#include "app/shellpath.h"
#include "app/structedit.h"
#include "app/tablecodepage.h"
#include "app/writecommand.h"
#include "colours/colours.h"
#include "console/linkwrite.h"
#include "console/screen.h"
#include "console/windows.h"
#include "memfiles/memfile.h"
#include "platform/codepage.h"
#include "platform/directory.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "records/selection.h"
#include "tables/dbf.h"
#include "app/reportcommands.h"
#include "tables/writestructure.h"

constinit CommandLoopState Loop = {1, 0, 0, 2, "", 0};
constinit unsigned char* ScreenSaveBuffer = nullptr;

namespace {

constexpr int FailedAllocationStatus = 1;
constexpr int NoTerminalStatus = 2;
constexpr int DirectoryReadSize = 4096;  // a Linux path may be far longer than the line

// Row 2: back to the first menu.
void ReturnToFirstMenu() {
  ShowFirstMenu();
  ShowHighlightedFile();
}

// Row 4: the maintenance menu.
void EnterSecondMenu() {
  ShowSecondMenu();
  ShowHighlightedFile();
}

// Row 17: a new file mask, then the list re-read under it.
void MaskCommand() {
  if (EnterMask()) {
    RememberHighlight();
    ScanDirectory();
    RestoreHighlight();
  }
  DrawFileListHeading(SlotAttribute(ModeWindowSelectOn));
  DrawFieldPaneHeading(SlotAttribute(ModeWindowSelectOff));
}

// Row 18: the left pane takes the movement keys.
void FocusLeftPane() {
  DrawFieldPaneHeading(SlotAttribute(ModeWindowSelectOn));
  DrawFileListHeading(SlotAttribute(ModeWindowSelectOff));
  Loop.PaneFocus = 1;
  if (ListKind != MemFileMode) return;
  ShowHighlightedFile();
  CurrentSlot = 0;
  FieldPaneRow = 0;
  DrawFieldRow(0, 0, SlotAttribute(BrowseWindowHighlighted));
}

// Row 20: back to the file list, offering to save a changed memory file.
void FocusFileList() {
  OfferToSaveMemFile();
  if (ListKind == MemFileMode) {
    ShowHighlightedFile();
    DrawFieldRow(CurrentSlot, FieldPaneRow, SlotAttribute(FieldDisplay));
  }
  DrawFieldPaneHeading(SlotAttribute(ModeWindowSelectOff));
  DrawFileListHeading(SlotAttribute(ModeWindowSelectOn));
  Loop.PaneFocus = 0;
}

// Row 30: toggles showing each highlighted file as the highlight moves.
void ToggleAutoFieldDisplay() {
  if (Loop.AutoFieldDisplay != 0) {
    Loop.AutoFieldDisplay = 0;
    return;
  }
  Loop.AutoFieldDisplay = 1;
  ShowHighlightedFile();
}

// Row 32: T, U, Ctrl+T and Ctrl+U.
void TagCommand() {
  switch (LastKey.character) {
    case 'T': case 't': TagFile(); break;
    case 'U': case 'u': UntagFile(); break;
    case KeyCtrlT: TagAllFiles(); break;
    case KeyCtrlU: UntagAllFiles(); break;
    default: break;
  }
}

// Row 34: Up, Down, PgUp and PgDn in the file list.
void MoveHighlightCommand() { MoveFileHighlight(LastKey.scan); }

// The dispatch table, tried in order; the first row that matches runs.
// A row without an action still matches, so its key does nothing.
static constexpr CommandRow CommandTable[] = {
    {MatchLetter, 'Q', CondMenu1, QuitProgram},                               // 1 quit
    {MatchCharacter, '1', CondMenu2, ReturnToFirstMenu},                      // 2 first menu
    {MatchCharacter, '1', CondAny, nullptr},                                  // 3 first menu: nothing
    {MatchCharacter, '2', CondMenu1 | CondTables, EnterSecondMenu},           // 4 second menu
    {MatchCharacter, '2', CondAny, nullptr},                                  // 5 second menu: nothing
    {MatchCharacter, '!', CondAny, DosShell},                                 // 6 command shell
    {MatchLetter, 'X', CondAny, ColourCommand},                               // 7 colour selection
    {MatchLetter, 'V', CondMenu1 | CondTables, ValidateCommand},              // 8 validate
    {MatchLetter, 'W', CondMenu1 | CondTables, WriteStructure},               // 9 write structure
    {MatchLetter, 'A', CondMenu2, AppendDialog},                              // 10 append blank
    {MatchLetter, 'P', CondMenu2 | CondTables, PackCommand},                  // 11 pack
    {MatchLetter, 'D', CondMenu2 | CondTables, DeleteDialog},                 // 12 delete tables
    {MatchLetter, 'I', CondMenu2, IndexListCommand},                          // 13 index file list
    {MatchLetter, 'Z', CondMenu2 | CondTables, ZapDialog},                    // 14 zap
    {MatchLetter, 'P', CondMenu1, PrintStructureCommand},                     // 15 print structure
    {MatchLetter, 'D', CondMenu1, SelectPath},                                // 16 path selection
    {MatchLetter, 'M', CondMenu1 | CondListFocus, MaskCommand},               // 17 file mask
    {MatchScan, ScanLeft, CondListFocus, FocusLeftPane},                      // 18 focus left pane
    {MatchScan, ScanLeft, CondAny, nullptr},                                  // 19 left: nothing
    {MatchScan, ScanRight, CondLeftFocus, FocusFileList},                     // 20 focus file list
    {MatchScan, ScanRight, CondAny, nullptr},                                 // 21 right: nothing
    {MatchLetter, 'C', CondMenu1, ClearStructure},                            // 22 clear structure
    {MatchLetter, 'B', CondMenu1 | CondTables, BrowseCommand},                // 23 browse records
    {MatchLetter, 'N', CondMenu1 | CondTables, EditTableName},                // 24 edit table name
    {MatchLetter, 'H', CondMenu1 | CondTables, EditHeader},                   // 25 edit header
    {MatchLetter, 'F', CondMenu1 | CondMemFiles | CondMemVars, EditMemVariable}, // 26 variable editor
    {MatchLetter, 'F', CondMenu1 | CondTables, EditFields},                   // 27 edit fields
    {MatchAnyKey, 0, CondLeftFocus | CondTables, ScrollFieldPaneWithLastKey}, // 28 scroll field pane
    {MatchVerticalKeys, 0, CondLeftFocus | CondMemFiles, MoveMemVariableCursor}, // 29 variable movement
    {MatchLetter, 'A', CondMenu1, ToggleAutoFieldDisplay},                    // 30 auto field display
    {MatchAnyKey, 0, CondLeftFocus, nullptr},                                 // 31 left pane: nothing
    {MatchTagKeys, 0, CondListFocus, TagCommand},                             // 32 tags
    {MatchLetter, 'S', CondMenu1 | CondListFocus, ShowHighlightedFile},       // 33 show structure
    {MatchMovementKeys, 0, CondListFocus, MoveHighlightCommand},              // 34 file-list movement
};
static_assert(sizeof CommandTable / sizeof CommandTable[0] == 34);

// True when the key is the row's key.
bool KeyMatches(const CommandRow& row, const KeyPress& key) {
  unsigned char c = key.character;
  switch (row.match) {
    case MatchLetter: return c == row.key || c == row.key + 32;
    case MatchCharacter: return c == row.key;
    case MatchScan: return key.scan == row.key;
    case MatchAnyKey: return true;
    case MatchVerticalKeys: return key.scan == ScanUp || key.scan == ScanDown;
    case MatchMovementKeys:
      return key.scan == ScanUp || key.scan == ScanDown || key.scan == ScanPgUp || key.scan == ScanPgDn;
    case MatchTagKeys: return c == 'T' || c == 't' || c == 'U' || c == 'u' || c == KeyCtrlT || c == KeyCtrlU;
  }
  return false;
}

// True when every condition the row names holds now.
bool ConditionHolds(unsigned condition) {
  if ((condition & CondMenu1) && Loop.ActiveMenu != 1) return false;
  if ((condition & CondMenu2) && Loop.ActiveMenu != 2) return false;
  if ((condition & CondTables) && ListKind != TableMode) return false;
  if ((condition & CondMemFiles) && ListKind != MemFileMode) return false;
  if ((condition & CondListFocus) && Loop.PaneFocus != 0) return false;
  if ((condition & CondLeftFocus) && Loop.PaneFocus != 1) return false;
  if ((condition & CondMemVars) && MemVariableCount == 0) return false;
  return true;
}

// The banner on the plain terminal; ends the program when input has ended.
void ShowBanner() {
  TerminalClearPlain();
  TerminalWritePlain("TALVOR V ");
  TerminalWritePlain(VersionNumber);
  TerminalWritePlain(" ");
  TerminalWritePlain(VersionDate);
  TerminalWritePlain("\n\n");
  TerminalWritePlain("A manager for tables, memory files and index files.\n");
  TerminalWritePlain("Keys are shown on the bottom lines of every screen.\n\n");
  TerminalWritePlain("(press any key to continue)");
  if (TerminalWaitPlainKey() != 0) EndProgram(InputEndedStatus);
}

// One store: allocated, or its message written and false returned.
bool AllocateStore(void** store, size_t bytes, const char* failure) {
  *store = AllocateMemory(bytes);
  if (*store != nullptr) return true;
  TerminalWritePlain(failure);
  return false;
}

// The three stores of the whole run, in order; all or none.
bool AllocateStores() {
  void* entries = nullptr;
  void* screen = nullptr;
  void* mem = nullptr;
  bool ok = AllocateStore(&entries, sizeof(FileEntry) * FileListFirstCapacity,
                          "Unable To Allocate Memory For DBF File List\n") &&
            AllocateStore(&screen, ScreenSaveBufferSize, "Unable To Allocate DUP Screen Buffer.\n") &&
            AllocateStore(&mem, MemStorageSize, "Unable To Allocate MemFile Data Storage.\n");
  FileList.Entries = static_cast<FileEntry*>(entries);
  FileList.Capacity = entries != nullptr ? FileListFirstCapacity : 0;
  FileList.Count = 0;
  ScreenSaveBuffer = static_cast<unsigned char*>(screen);
  MemStorage = static_cast<unsigned char*>(mem);
  if (!ok) ReleaseStores();
  return ok;
}

}  // namespace

// The directory line's text: the directory as Linux names it, in the
// screen's characters, and its tail when it is long.
void ReadDirectoryText() {
  static char system[DirectoryReadSize];
  static char full[DirectoryReadSize];
  Loop.CurrentDirectoryText[0] = '\0';
  if (GetCurrentDirectory(system, sizeof system) != 0) return;
  SystemTextToCodePage437(system, full, sizeof full);
  size_t length = strlen(full);
  size_t keep = sizeof Loop.CurrentDirectoryText - 1;
  const char* tail = length > keep ? full + (length - keep) : full;
  memcpy(Loop.CurrentDirectoryText, tail, strlen(tail) + 1);
}

namespace {

// The loop's state as the run begins.
void ResetLoopState() {
  Loop.ActiveMenu = 1;
  Loop.PaneFocus = 0;
  Loop.AutoFieldDisplay = 0;
  Loop.LastResult = 0;
  ListKind = TableMode;
  memcpy(FileList.FileMask, "*.DBF", 6);
  (void)ReadCodePageSetting();  // refused before start-up when it names none
}

// Start-up from the terminal's start to the first file shown.
void DrawFirstScreen() {
  DefaultBackground = IsMonochrome() ? 0 : 1;
  ReadColourFile();
  ClearScreen(SlotForeground(MainScreen), SlotBackground(MainScreen));
  ReadDirectoryText();
  DrawMainScreen();
  ScanDirectory();
  DrawFileList(0, true);
  Loop.PaneFocus = 0;
  // An empty list has no entry to highlight; its pane stays blank.
  if (FileList.Entries[FileList.HighlightIndex].name[0] != '\0')
    DrawFileRow(SlotAttribute(DbfFilesHighlighted), FileList.FileListRow, FileList.HighlightIndex);
  ShowHighlightedFile();
}

}  // namespace

// Runs the first row of the table that matches LastKey now.
void DispatchKey() {
  for (const CommandRow& row : CommandTable) {
    if (!KeyMatches(row, LastKey) || !ConditionHolds(row.condition)) continue;
    if (row.action != nullptr) row.action();
    return;
  }
}

// Start-up steps up to the loop; 0, or the exit status of a failed start.
int StartUp() {
  IgnoreInterrupt();
  ResetLoopState();
  ShowBanner();
  if (!AllocateStores()) return FailedAllocationStatus;
  if (TerminalStart() != 0) {
    ReleaseStores();
    TerminalWritePlain("\nThe terminal cannot show a full screen.\n");
    return NoTerminalStatus;
  }
  DrawFirstScreen();
  Loop.CurrentDrive = GetCurrentDrive();
  ResetFieldSelection();
  StartupCursorShape = GetCursorShape();
  SetCursorShape(HiddenCursor);
  return 0;
}

// Gives back the stores of the run.
void ReleaseStores() {
  ReleaseMemory(FileList.Entries);
  ReleaseMemory(ScreenSaveBuffer);
  ReleaseMemory(MemStorage);
  FileList.Entries = nullptr;
  FileList.Capacity = FileList.Count = 0;
  ScreenSaveBuffer = nullptr;
  MemStorage = nullptr;
}

// The whole run: start-up, then one command per key until quit.
int RunTalvor() {
  int status = StartUp();
  if (status != 0) return status;
  CommandLoop();
  return 0;
}

// Reads one key at a time and runs its command; ends only by quitting.
void CommandLoop() {
  for (;;) {
    RecordsChanged = 0;
    ForgetLinkAnswers();
    // The finished command's screen goes out before type-ahead is dropped.
    FlushScreen();
    FlushKeyboard();
    (void)ReadKey(&LastKey.character, &LastKey.scan);
    Loop.LastResult = LastKey.character;
    DispatchKey();
  }
}

// Q: offers to save a changed memory file, asks, then ends the program on
// the plain terminal.
void QuitProgram() {
  if (MemModified != 0) {
    OfferToSaveMemFile();
    // What was not saved is gone, as when the pane is left: show the file as it is.
    ShowHighlightedFile();
    if (Loop.PaneFocus == 1) DrawFieldRow(CurrentSlot, FieldPaneRow, SlotAttribute(BrowseWindowHighlighted));
  }
  unsigned char answer = MessageBox(" QUIT TALVOR ", "Are you sure you wish to quit? (Y/N) ");
  if ((answer & 0xDF) != 'Y') return;
  ReleaseStores();
  ClearScreen(7, 0);
  ClearScreenHome();
  FlushScreen();
  TerminalStop();
  TerminalWritePlain("TALVOR Done.\n");
  SetCursorShape(StartupCursorShape);
  EndProgram(0);
}
