// The first menu's report and browse commands, the driver that runs a
// report over the tagged tables of the file list, and the browse window's
// P key, which this file connects to the record reports when the program
// starts.
#include "app/reportcommands.h"

#include <cstdio>
#include <cstring>

#include "app/filelist.h"
#include "app/mainscreen.h"
#include "app/mempane.h"
#include "console/panels.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/devices.h"
#include "platform/files.h"
#include "records/browse.h"
#include "records/selection.h"
#include "reports/recordreport.h"
#include "reports/output.h"
#include "reports/structurereport.h"
#include "reports/validatereport.h"

namespace {

// The browse window calls the record reports through its hook; the hook is
// set here because the command table always links this file.
[[maybe_unused]] const bool BrowsePrintConnected = (BrowsePrintHook = PrintRecordReport, true);

// Makes a file of the list current and loads it; true when it loaded.
bool LoadListedFile(const char* name) {
  std::memset(Structure.CurrentTableName, 0, TableNameSize);
  std::memcpy(Structure.CurrentTableName, name, 12);
  return LoadCurrentFile();
}

// A file the run cannot work on is named, so no report or maintenance run
// passes over it unnoticed; a memory file the loader refused with its own
// message is not named twice.
void ShowUnreadable(const char* name) {
  if (ListKind == MemFileMode && MemRefusalShown) return;
  char message[80];
  std::snprintf(message, sizeof message, "Unable To Read %.40s, Skipped.", name);
  (void)MessageBox(ErrorBoxTitle, message);
}

// Runs the callback for each tagged entry; true when any was tagged.

bool RunOverTaggedFiles(ReportCallback callback, int openStream) {
  bool tagged = false;
  for (int i = 0; FileList.Entries != nullptr && i < FileList.Count; ++i) {
    const FileEntry& entry = FileList.Entries[i];
    if (entry.tag != TagOn) continue;
    tagged = true;
    if (LoadListedFile(entry.name)) callback();
    else ShowUnreadable(entry.name);
    if (EscapeKeyRead()) break;
    if (openStream != 0) (void)ReportFlush(ReportStream);
  }
  return tagged;
}

// Makes the file noted before the run current again (or the highlighted
// one when none was), and runs the callback on it when nothing was tagged.
void RestoreCurrentFile(const char* noted, bool tagged, ReportCallback callback) {
  if (noted[0] == '\0') {
    ShowHighlightedFile();
    FileInfo info = {};
    if (Structure.CurrentTableName[0] != '\0') FileStatus(Structure.CurrentTableName, &info);
    if (!tagged && info.exists && !info.isDirectory) callback();
    return;
  }
  std::memcpy(Structure.CurrentTableName, noted, TableNameSize);
  bool loaded = LoadCurrentFile();
  if (tagged) return;
  if (loaded) callback();
  else ShowUnreadable(noted);
}

}  // namespace

int RunReport(ReportCallback callback, int openStream) {
  char noted[TableNameSize];
  std::memcpy(noted, Structure.CurrentTableName, TableNameSize);
  noted[TableNameSize - 1] = '\0';
  if (openStream != 0 && !OpenReport(OutputDeviceName)) return 0;
  bool tagged = RunOverTaggedFiles(callback, openStream);
  RestoreCurrentFile(noted, tagged, callback);
  if (openStream != 0) (void)FinishReport(OutputDeviceName);
  return 0;
}

// Field-select mode on the highlighted table when it has records and a
// first field (a descriptor, whatever its name bytes hold).
void BrowseCommand() {
  ShowHighlightedFile();
  if (Structure.Header.recordCount < 1 || CountLayoutFields() < 1) return;
  FieldSelectMode();
  ShowFirstMenu();
  CurrentSlot = 0;
  FieldPaneRow = 0;
  DrawFieldPane(0);
}

void PrintStructureCommand() {
  ShowHighlightedFile();
  if (SelectOutputDevice() != 0) RunReport(StructureReport, 1);
  ShowHighlightedFile();
}

void ValidateCommand() {
  ShowHighlightedFile();
  if (SelectOutputDevice() != 0) {
    ShowValidationHelp();
    RunReport(ValidateTable, 1);
    // The panels show the last table checked: show the current one again.
    ShowHighlightedFile();
  }
  ShowFirstMenu();
}
