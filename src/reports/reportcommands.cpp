// The first menu's report commands, and the browse window's P key, which
// this file connects to the record reports when the program starts.
#include "reports/reportcommands.h"

#include "app/filelist.h"
#include "app/mainscreen.h"
#include "records/browse.h"
#include "records/recordreport.h"
#include "reports/output.h"
#include "reports/structurereport.h"
#include "tables/validate.h"

namespace {

// The browse window calls the record reports through its hook; the hook is
// set here because the command table always links this file.
[[maybe_unused]] const bool BrowsePrintConnected = (BrowsePrintHook = PrintRecordReport, true);

}  // namespace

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
