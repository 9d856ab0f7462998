// The report commands of the first menu: P prints the structure of the
// current or every tagged table, V validates them; B browses the records
// of the highlighted table; and the driver that runs a report over every
// tagged table of the file list.
#pragma once
#include "reports/output.h"

// Runs the callback for every tagged file in list order (or once for the
// current file), with ReportStream open on OutputDeviceName when
// openStream is nonzero; the file current before is current again after.
// Always 0.
int RunReport(ReportCallback callback, int openStream);

// Dispatch row P of the first menu.
void PrintStructureCommand();
// Dispatch row V of the first menu (table mode).
void ValidateCommand();
// Dispatch row B of the first menu: shows the highlighted table and, when
// it has records and a first field, runs field-select mode.
void BrowseCommand();
