// The memory-file report, one section per memory file: a "Printed" line,
// the heading, and one line per variable. Printer ports page the list
// every 55 lines under a repeated heading; other devices get one heading.
#include "reports/memreport.h"

#include <cstdio>
#include <cstring>

#include "colours/colours.h"
#include "console/dates.h"
#include "console/panels.h"
#include "console/scratch.h"
#include "console/screen.h"
#include "memfiles/memfile.h"
#include "reports/output.h"
#include "tables/dbf.h"

bool (*ListedFileDate)(const char* name, uint16_t* date) = nullptr;

namespace {

constexpr unsigned HeadingLines = 3;   // the line count after a heading
constexpr unsigned PageLines = 55;     // a printer page, whatever the report page length
constexpr int ShortTextWidth = 30;     // texts up to this print at their length
constexpr int LongTextShown = 35;      // longer ones print their first 35 characters
constexpr size_t LineSize = 1024;      // a number of 255 places on 308 digits fits

// The length a variable prints with: C and N their own, D 10, L 1.
unsigned ReportLength(const MemVariable& variable) {
  if (variable.type == 'D') return MemDateWidth;
  if (variable.type == 'L') return 1;
  return variable.length;
}

// The value column of a variable, appended at line + n; the new length.
int AppendValue(int index, char* line, int n) {
  const MemVariable& variable = MemVariableTable[index];
  char* at = line + n;
  size_t room = LineSize - size_t(n);
  int more = 0;
  switch (variable.type) {
    case 'C': {
      int width = variable.length <= ShortTextWidth ? variable.length : LongTextShown;
      // A text without its zero byte ends with its room, not in the next value.
      int shown = width < variable.length ? width : variable.length;
      more = std::snprintf(at, room, "%-*.*s", width, shown, MemText(variable));
      break;
    }
    case 'D': {
      char date[16] = "";
      int32_t day = MemDayNumber(variable);
      if (IsShownDayNumber(day)) DayNumberToDate(day, date, sizeof date);
      more = std::snprintf(at, room, "%-10.10s", date);
      break;
    }
    case 'L': more = std::snprintf(at, room, "%c", MemStorage[variable.value]); break;
    case 'N':
      more = std::snprintf(at, room, "%-*.*f", variable.length, variable.decimals, MemNumbers[index]);
      break;
    default: break;
  }
  if (more < 0) return n;
  return size_t(n + more) < LineSize ? n + more : int(LineSize - 1);
}

// One variable line, written by its length: a zero type byte must not end it.
void WriteVariableLine(int index) {
  const MemVariable& variable = MemVariableTable[index];
  char line[LineSize];
  int n = std::snprintf(line, sizeof line, "%4u  %-10.10s    %c    %5u  ", unsigned(index + 1), variable.name,
                        variable.type, ReportLength(variable));
  if (n < 0) return;
  if (variable.type == 'N') n += std::snprintf(line + n, sizeof line - size_t(n), "%3u  ", unsigned(variable.decimals));
  else n += std::snprintf(line + n, sizeof line - size_t(n), "     ");
  n = AppendValue(index, line, n);
  WriteReportBytes(line, size_t(n));
  WriteReport("\n");
}

// The file's last-write date as the file list shows it.
void FormatLastWrite(char* date, int size) {
  date[0] = '\0';
  uint16_t packed = 0;
  if (ListedFileDate != nullptr && ListedFileDate(Structure.CurrentTableName, &packed))
    FormatPackedDate(packed, date, size);
}

// Shows the memory file being printed on the main screen.
void ShowPrintedMemFile() {
  ShowHeaderValues();  // the panels draw a memory file's own count and variables
  WriteText(18, 1, SlotAttribute(FieldDisplay), FormatScratch("%-40.40s", Structure.CurrentTableName));
  DrawFieldPane(0);
}

}  // namespace

void MemReportHeading() {
  char line[96];
  std::snprintf(line, sizeof line, "MEM File Name ..: %s\n", Structure.CurrentTableName);
  WriteReport(line);
  std::snprintf(line, sizeof line, "    Var Count ..: %lu\n", static_cast<unsigned long>(MemVariableCount));
  WriteReport(line);
  char date[16];
  FormatLastWrite(date, sizeof date);
  std::snprintf(line, sizeof line, "    Last Write .: %-8.8s\n", date);
  WriteReport(line);
  WriteReport("MEM#  Var-Name    Type  Length  Dec  Value (First 35 of Character)\n");
  WriteReport("----  ----------  ----  ------  ---  -----------------------------------\n");
}

int MemReport() {
  ShowPrintedMemFile();
  WritePrintedLine();
  MemReportHeading();
  unsigned lines = HeadingLines;
  for (int index = 0; index < MemVariableCount; ++index) {
    if (OutputIsPrinterPort() && lines > PageLines) {
      WriteReport("\f");
      MemReportHeading();
      lines = HeadingLines;
    }
    WriteVariableLine(index);
    ++lines;
  }
  WriteReport("\f");
  return -1;
}
