// The structure report: a table's name, record count, record length and
// last-update date, then one line per field; in memory-file mode the
// memory-file report instead.
#pragma once

// The ReportCallback of the P command: writes the current table's
// structure to ReportStream. Returns 0.
int StructureReport();
// The same report of the loaded current table, without the screen.
void WriteStructureReport();
// The six heading lines.
void StructureReportHeading();
