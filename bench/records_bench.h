// The large table the record benchmarks run on: 1,000,000 records of 70
// bytes (NAME C 30, CITY C 21, AMOUNT N 10 2, BORN D 8), made once in a
// directory of its own that becomes current.  Record n's NAME is "NAME"
// and n in seven digits, the last record's "ZZ-THE-LAST-ONE": a value whose
// first byte no other record's has, beside values that all share theirs.
// The table is loaded and opened as field-select mode
// leaves it, with all four fields selected.
#pragma once
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include "bench_tables.h"
#include "records/selection.h"
#include "tables/dbf.h"

namespace records_bench {

constexpr uint32_t BigRecordCount = 1000000;
constexpr int BigRecordLength = 70;
constexpr const char* LastName = "ZZ-THE-LAST-ONE";  // the last record's NAME
inline std::string BigDirectory;

// Removes the table and its directory when the run ends.
inline void RemoveBigTable() {
  std::remove((BigDirectory + "/BIG.DBF").c_str());
  rmdir(BigDirectory.c_str());
}

// Writes BIG.DBF in a fresh current directory.
inline void WriteBigTable() {
  char pattern[] = "/tmp/talvor-bench-XXXXXX";
  BigDirectory = mkdtemp(pattern);
  std::atexit(RemoveBigTable);
  if (chdir(BigDirectory.c_str()) != 0) std::abort();
  std::ofstream out("BIG.DBF", std::ios::binary);
  out << bench_tables::TableHeaderBytes({{"NAME", 'C', 30, 0}, {"CITY", 'C', 21, 0},
                                         {"AMOUNT", 'N', 10, 2}, {"BORN", 'D', 8, 0}},
                                        BigRecordCount);
  char record[BigRecordLength + 1], name[16];
  for (uint32_t n = 1; n <= BigRecordCount; ++n) {
    std::snprintf(name, sizeof name, "NAME%07u", n);
    if (n == BigRecordCount) std::strcpy(name, LastName);
    std::snprintf(record, sizeof record, " %-30.30s%-21.21s%10.2f%08u", name, "SOMEWHERE", n * 0.25,
                  19000101u + n % 1000);
    out.write(record, BigRecordLength);
  }
}

// Loads the table, opens it and selects every field, once.
inline void OpenBigTable() {
  if (!BigDirectory.empty()) return;
  WriteBigTable();
  ListKind = TableMode;
  std::strcpy(Structure.CurrentTableName, "BIG.DBF");
  if (!LoadStructure()) std::abort();
  TableHandle = OpenShared("BIG.DBF", 1);
  if (TableHandle < 0) std::abort();
  ResetFieldSelection();
  for (int slot = 0; slot < 4; ++slot) {
    ShowCombinedWidth();
    SelectField(slot);
  }
}

}  // namespace records_bench
