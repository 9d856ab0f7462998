// The table the report benchmarks run on: 1,000,000 records of 70 bytes
// (NAME C 20, CITY C 30, AMOUNT N 10 2, BORN D 8, OK L 1), every tenth
// record damaged (an amount with a comma, a date with minus signs, or a
// logical X), written once in a directory of its own that becomes current.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_tables.h"
#include "tables/dbf.h"

namespace report_bench {

constexpr uint32_t RecordCount = 1000000;
constexpr int RecordLength = 70;
constexpr size_t PlainBufferBytes = 1 << 20;
inline std::string Directory;

inline void RemoveTable() {
  std::remove((Directory + "/BIG.DBF").c_str());
  std::remove((Directory + "/TALVOR.TXT").c_str());
  std::remove((Directory + "/COPY.DBF").c_str());
  std::remove((Directory + "/REPORT.TXT").c_str());
  rmdir(Directory.c_str());
}

// Record n's 70 bytes; every tenth one damaged in one of three ways, the
// others valid under every rule (the dates are real days of 1950-1999).
inline void MakeRecord(uint32_t n, char* record) {
  char amount[16], born[12];
  std::snprintf(amount, sizeof amount, "%10.2f", n * 0.25);
  std::snprintf(born, sizeof born, "%04u%02u%02u", 1950 + n % 50, 1 + n % 12, 1 + n % 28);
  char ok = n % 2 ? 'T' : 'F';
  if (n % 10 == 0) {
    if (n % 30 == 0) std::memcpy(amount, "  1,234.50", 10);
    else if (n % 30 == 10) std::memcpy(born, "1989-1-2", 8);
    else ok = 'X';
  }
  std::snprintf(record, RecordLength + 1, " %-20.20s%-30.30s%.10s%.8s%c", "SOMEBODY", "SOMEWHERE",
                amount, born, ok);
}

// Writes BIG.DBF in a fresh current directory.
inline void WriteTable() {
  char pattern[] = "/tmp/talvor-bench-XXXXXX";
  Directory = mkdtemp(pattern);
  std::atexit(RemoveTable);
  if (chdir(Directory.c_str()) != 0) std::abort();
  std::string bytes = bench_tables::TableHeaderBytes(
      {{"NAME", 'C', 20, 0}, {"CITY", 'C', 30, 0}, {"AMOUNT", 'N', 10, 2}, {"BORN", 'D', 8, 0},
       {"OK", 'L', 1, 0}},
      RecordCount);
  std::vector<char> all(bytes.begin(), bytes.end());
  all.resize(bytes.size() + size_t(RecordCount) * RecordLength);
  char record[RecordLength + 1];
  for (uint32_t n = 1; n <= RecordCount; ++n) {
    MakeRecord(n, record);
    std::memcpy(all.data() + bytes.size() + size_t(n - 1) * RecordLength, record, RecordLength);
  }
  int fd = open("BIG.DBF", O_CREAT | O_TRUNC | O_WRONLY, 0644);
  if (fd < 0 || write(fd, all.data(), all.size()) != ssize_t(all.size())) std::abort();
  close(fd);
}

// Loads BIG.DBF as the current table, once.
inline void LoadTable() {
  if (!Directory.empty()) return;
  WriteTable();
  ListKind = TableMode;
  std::strcpy(Structure.CurrentTableName, "BIG.DBF");
  if (!LoadStructure()) std::abort();
}

// Seconds to read (and, with copy, write) the table with a plain 1 MiB loop.
inline double PlainPass(bool copy) {
  static std::vector<char> buffer(PlainBufferBytes);
  auto start = std::chrono::steady_clock::now();
  int in = open("BIG.DBF", O_RDONLY);
  int out = copy ? open("COPY.DBF", O_CREAT | O_TRUNC | O_WRONLY, 0644) : -1;
  ssize_t n;
  while ((n = read(in, buffer.data(), buffer.size())) > 0)
    if (copy && write(out, buffer.data(), size_t(n)) != n) std::abort();
  close(in);
  if (copy) close(out);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace report_bench
