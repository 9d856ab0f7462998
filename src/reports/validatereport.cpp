// The V command's report callback: the table's panels and the counter on
// the screen, ESC polled, the findings of the format's checks to the report.
#include "reports/validatereport.h"

#include <cstdio>

#include "colours/colours.h"
#include "console/panels.h"
#include "console/scratch.h"
#include "console/screen.h"
#include "console/windows.h"
#include "reports/output.h"
#include "tables/dbf.h"
#include "tables/validate.h"

namespace {

CountText RecordCount = {};

// The record counter after the " Current Record :" help text.
void ShowRecordCounter(uint32_t record) {
  WriteText(19, 22, SlotAttribute(MainMenu), FormatCountText(&RecordCount, record, 6));
}

// Any key waiting ends the checks of this table.
bool KeyPressed() { return KeyWaiting() != 0; }

constexpr TableProgress Counter = {ShowRecordCounter, KeyPressed, QuietKeyPolls, TakeQuietKeyPolls};

// Shows the table being checked on the main screen.
void ShowValidatedTable() {
  ShowHeaderValues();
  WriteText(18, 1, SlotAttribute(FieldDisplay), FormatScratch("%-40.40s", Structure.CurrentTableName));
  DrawFieldPane(0);
}

}  // namespace

int ValidateTable() {
  ShowValidatedTable();
  char when[40];
  FormatReportTime(when, sizeof when);
  // A table checked only in part must not pass for one without findings.
  if (ValidateTableFile(when, &Counter, ReportStream) != ValidationReadFailed) return 0;
  char message[80];
  std::snprintf(message, sizeof message, "Unable To Read %.40s, Validation Stopped.",
                Structure.CurrentTableName);
  (void)MessageBox(ErrorBoxTitle, message);
  return 0;
}
