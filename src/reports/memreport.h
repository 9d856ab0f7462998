// The memory-file report: a heading and one line per variable of the
// current memory file, printed by P in memory-file mode.
#pragma once

// Writes the current memory file's variables to ReportStream. Returns -1.
int MemReport();
// The five heading lines.
void MemReportHeading();
