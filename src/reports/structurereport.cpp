// The structure report, one section per table: a "Printed" line, the
// heading, and one line per field of the leading run of in-use slots.
// Printer ports page the list under a repeated heading; other devices
// get one heading for the whole list.
#include "reports/structurereport.h"

#include <cstdio>

#include "colours/colours.h"
#include "console/panels.h"
#include "console/scratch.h"
#include "console/screen.h"
#include "reports/memreport.h"
#include "reports/output.h"
#include "tables/dbf.h"

namespace {

constexpr int HeadingLines = 3;  // the page count after a heading

// Shows the table being printed on the main screen.
void ShowPrintedTable() {
  ShowHeaderValues();
  WriteText(18, 1, SlotAttribute(FieldDisplay),
            FormatScratch("%-40.40s", Structure.CurrentTableName));
  ShowFieldCount();
  DrawFieldPane(0);
}

// One field line: number, name, type, length and, for N and F, the decimals.
// Written by its length: a damaged type byte of 0 must not end the line.
void WriteFieldLine(int slot) {
  const FieldDescriptor& field = Structure.Descriptors[slot];
  char line[80];
  int n = std::snprintf(line, sizeof line, "%4u  %-10.10s    %c    %4u     ", unsigned(slot + 1),
                        field.name, field.type, FieldLength(field));
  if (n < 0 || size_t(n) >= sizeof line) return;
  if (IsNumberType(field.type)) {
    int more = std::snprintf(line + n, sizeof line - size_t(n), "%4u", unsigned(field.decimals));
    if (more > 0 && size_t(n + more) < sizeof line) n += more;
  }
  WriteReportBytes(line, size_t(n));
  WriteReport("\n");
}

}  // namespace

void StructureReportHeading() {
  const DbfHeader& header = Structure.Header;
  char line[96];
  std::snprintf(line, sizeof line, "DBF File Name ..: %s\n", Structure.CurrentTableName);
  WriteReport(line);
  std::snprintf(line, sizeof line, "    Rec Count ..: %lu\n", static_cast<unsigned long>(header.recordCount));
  WriteReport(line);
  std::snprintf(line, sizeof line, "    Rec Size ...: %u\n", unsigned(header.recordLength));
  WriteReport(line);
  // Two-digit years are the year modulo 100, as everywhere on screen.
  std::snprintf(line, sizeof line, "    Last Update : %02u/%02u/%02u\n", unsigned(header.updateMonth),
                unsigned(header.updateDay), unsigned(header.updateYear % 100));
  WriteReport(line);
  WriteReport("Fld#  Field Name  Type  Length  Decimals\n");
  WriteReport("----  ----------  ----  ------  --------\n");
}

int StructureReport() {
  if (ListKind == MemFileMode) {
    (void)MemReport();
    return 0;
  }
  ShowPrintedTable();
  WriteStructureReport();
  return 0;
}

void WriteStructureReport() {
  WritePrintedLine();
  StructureReportHeading();
  unsigned pageLines = HeadingLines;
  for (int slot = 0; slot < CountLayoutFields(); ++slot) {
    if (OutputIsPrinterPort() && pageLines > ReportPageLength) {
      WriteReport("\f");
      StructureReportHeading();
      pageLines = HeadingLines;
    }
    WriteFieldLine(slot);
    ++pageLines;
  }
  WriteReport("\f");
}
