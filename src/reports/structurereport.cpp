// The structure report, one section per table: a "Printed" line, the
// heading, and one line per field of the leading run of in-use slots.
// Printer ports page the list under a repeated heading; other devices
// get one heading for the whole list.
#include "reports/structurereport.h"

#include <cstdio>
#include <cstring>

#include "colours/colours.h"
#include "console/panels.h"
#include "console/scratch.h"
#include "console/screen.h"
#include "reports/memreport.h"
#include "reports/output.h"
#include "tables/dbf.h"
#include "tables/dialect.h"
#include "tables/fieldtypes.h"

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

// Appends text at line + *n, inside size bytes.
void AppendText(char* line, size_t size, int* n, const char* text) {
  int more = std::snprintf(line + *n, size - size_t(*n), "%s", text);
  if (more > 0 && size_t(*n + more) < size) *n += more;
}

// One field line: number, name, type, length and, for numbers, the
// decimals; a known type no dBASE III table has, its word after them.  A name of
// more than 10 characters (dBASE 7) is written whole.  Written by its
// length: a damaged type byte of 0 must not end the line.
void WriteFieldLine(int slot) {
  const FieldDescriptor& field = Structure.Descriptors[slot];
  int dialect = CurrentDialect();
  char line[120];
  int n = std::snprintf(line, sizeof line, "%4u  %-10.32s    %c    %4u     ", unsigned(slot + 1),
                        field.name, field.type, FieldLength(field));
  if (n < 0 || size_t(n) >= sizeof line) return;
  bool decimals = HasShownDecimals(field, dialect);
  char places[8];
  std::snprintf(places, sizeof places, "%4u", unsigned(field.decimals));
  if (decimals) AppendText(line, sizeof line, &n, places);
  const FieldType& type = FieldTypeOf(field.type, dialect);
  if (type.encoding != EncodingUnknown && std::strchr("CNFDLM", field.type) == nullptr)
  {
    AppendText(line, sizeof line, &n, decimals ? "  " : "      ");
    AppendText(line, sizeof line, &n, type.word);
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
