// The command shell and the path selection.  The shell leaves full-screen
// mode for the interpreter (COMSPEC, SHELL or /bin/sh) and puts back the
// cells saved in ScreenSaveBuffer; the path selection reads a path in a
// small window and makes it current.
#include "app/shellpath.h"

#include <cstring>

#include "app/filelist.h"
#include "app/mainscreen.h"
#include "app/state.h"
#include "colours/colours.h"
#include "console/editors.h"
#include "console/scratch.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/directory.h"
#include "platform/process.h"
#include "platform/terminal.h"

namespace {

constexpr int SystemTextSize = 4096;  // a Linux path, NUL included
constexpr int PathColumn = 17;        // the entry of " Path Selection "
constexpr int PathRow = 12;
constexpr int PathWidth = 55;
constexpr int ScratchClearBytes = 85;

// The prompt of interpreters that read PROMPT; PS1 is set for each kind of
// POSIX shell as the interpreter starts.
constexpr const char* PromptAssignment = "PROMPT={TALVOR} $P$G";

// Hands the terminal over: the screen saved, the plain terminal cleared
// with the way back on it, the typing cursor shown.
void LeaveScreenForShell() {
  SaveCells(ScreenSaveBuffer, 0, 0, ScreenColumns, ScreenRows);
  ClearScreen(7, 0);
  TerminalSuspend();
  TerminalClearPlain();
  TerminalWritePlain("Type EXIT to return to TALVOR\n");
  SetCursorShape(StartupCursorShape);
  (void)PutEnvironment(PromptAssignment);
}

// Takes the terminal back: the saved screen, the drive and the directory
// of the moment the shell began, keys typed meanwhile dropped, and the
// file list read again, since the shell may have changed files.
void ComeBackFromShell(const char* noted, bool haveNoted) {
  TerminalResume();
  SetCursorShape(HiddenCursor);
  if (GetCurrentDrive() != Loop.CurrentDrive) (void)SelectDrive(Loop.CurrentDrive);
  ClearScreen(SlotForeground(MainScreen), SlotBackground(MainScreen));
  RestoreCells(ScreenSaveBuffer, 0, 0, ScreenColumns, ScreenRows);
  if (haveNoted) (void)ReturnToDirectory(noted);
  ReadDirectoryText();
  DrawDirectoryLine();
  FlushKeyboard();
  RememberHighlight();
  ScanDirectory();
  RestoreHighlight();
}

// Upper-cases a typed path; a drive letter outside A-Z reads as C:, and a
// drive other than the current one is selected.
void PrepareEntry(char* entry) {
  for (char* p = entry; *p != '\0'; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  if (entry[1] != ':') return;
  if (entry[0] < 'A' || entry[0] > 'Z') entry[0] = 'C';
  if (entry[0] - 'A' == Loop.CurrentDrive) return;
  (void)SelectDrive(entry[0] - 'A');
  Loop.CurrentDrive = GetCurrentDrive();
}

// Reads the new path into ScratchText; the editor's result.
int AskForPath() {
  WriteText(6, 12, SlotAttribute(SpecialWindow), "New Path :");
  SetCursorShape(StartupCursorShape);
  std::memset(ScratchText, 0, ScratchClearBytes);
  int result = EditField(PathColumn, PathRow, PathWidth, ScratchText, SlotForeground(SpecialWindow),
                         SlotBackground(SpecialWindow));
  SetCursorShape(HiddenCursor);
  Loop.LastResult = result;
  return result;
}

// True for an entry too short to name a directory: one character names
// none, but for the home directory ~ and the root / or \.
bool TooShortForAPath(const char* entry) {
  if (entry[0] == '\0') return true;
  return entry[1] == '\0' && std::strchr("~/\\", entry[0]) == nullptr;
}

// Makes the typed path current; false when there is nothing to change to.
// An entry ended by a key other than Enter keeps its trailing blanks, and
// names no directory.
bool ChangeToEntry(int result) {
  if (result == EditEscape || TooShortForAPath(ScratchText)) return false;
  PrepareEntry(ScratchText);
  return ChangeDirectory(ScratchText) == 0;
}

}  // namespace

void DosShell() {
  static char interpreter[SystemTextSize];
  static char noted[SystemTextSize];
  if (FindCommandInterpreter(interpreter, sizeof interpreter) != 0) {
    (void)MessageBox(ErrorBoxTitle, "Unable To Find Environment Var COMSPEC");
  } else {
    bool haveNoted = GetCurrentDirectory(noted, sizeof noted) == 0;
    LeaveScreenForShell();
    // An interpreter that does not start is not reported: the screen simply comes back.
    (void)RunCommandInterpreter(interpreter);
    ComeBackFromShell(noted, haveNoted);
  }
  if (Loop.ActiveMenu == 2) ShowFirstMenu();
}

void SelectPath() {
  int window = OpenWindow(4, 10, 70, 5, SlotForeground(SpecialWindow), SlotBackground(SpecialWindow),
                          " Path Selection ");
  if (window < 0) return;
  bool changed = ChangeToEntry(AskForPath());
  CloseWindow(window);
  if (!changed) return;
  ReadDirectoryText();
  DrawDirectoryLine();
  RememberHighlight();
  ScanDirectory();
  RestoreHighlight();
}
