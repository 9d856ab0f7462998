// The memory-file report: a heading and one line per variable of the
// current memory file, printed by P in memory-file mode.
#pragma once
#include <cstdint>

/* reports/memreport.cpp */
// The packed date the file list shows for a name, set by the file list
// (app/filelist.cpp); false when the name is not listed.
extern bool (*ListedFileDate)(const char* name, uint16_t* date);

// Writes the current memory file's variables to ReportStream. Returns -1.
int MemReport();
// The five heading lines.
void MemReportHeading();
