// Table bytes for the benchmarks: the header, the descriptors and the 0Dh
// byte of a table with the given fields, dated 12/01/26; a large table of
// 70-byte records written to a file; and the plain file copy that whole-file
// rewrites are measured against.
#pragma once
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "tables/dbf.h"

namespace bench_tables {

struct Field {
  const char* name;  // at most 10 characters
  char type;         // C D L M N
  int length;        // bytes, at most 255
  int decimals;      // places for N
};

// Header length 32 * (n + 1) + 1; record length 1 + the field lengths.
inline std::string TableHeaderBytes(std::initializer_list<Field> fields, uint32_t records) {
  const int headerLength = 32 * (int(fields.size()) + 1) + 1;
  int recordLength = 1;
  for (const Field& f : fields) recordLength += f.length;
  std::string bytes(headerLength, '\0');
  bytes[0] = 0x03, bytes[1] = 126, bytes[2] = 12, bytes[3] = 1;
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>((records >> (8 * i)) & 0xFF);
  bytes[8] = static_cast<char>(headerLength & 0xFF), bytes[9] = static_cast<char>(headerLength >> 8);
  bytes[10] = static_cast<char>(recordLength & 0xFF), bytes[11] = static_cast<char>(recordLength >> 8);
  int at = 32;
  for (const Field& f : fields) {
    std::strncpy(&bytes[at], f.name, 10);
    bytes[at + 11] = f.type;
    bytes[at + 16] = static_cast<char>(f.length);
    bytes[at + 17] = static_cast<char>(f.decimals);
    at += 32;
  }
  bytes[headerLength - 1] = 0x0D;
  return bytes;
}

// Writes a table of records of length 70 (C 20, C 30, N 10.2, D, L) with
// every deletedEvery-th record marked deleted, record by record, so that
// the whole table is never in memory.
inline void WriteSeventyByteTable(const char* path, int records, int deletedEvery) {
  std::string bytes = TableHeaderBytes(
      {{"NAME", 'C', 20, 0}, {"CITY", 'C', 30, 0}, {"AMOUNT", 'N', 10, 2}, {"BORN", 'D', 8, 0},
       {"ACTIVE", 'L', 1, 0}},
      uint32_t(records));
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  char record[71];
  for (int i = 0; i < records; ++i) {
    std::snprintf(record, sizeof record, "%c%-20.20s%-30.30s%10.2f%04d%02d%02d%c",
                  i % deletedEvery == 0 ? '*' : ' ', ("Name " + std::to_string(i)).c_str(),
                  "Some City", (i % 100000) / 3.0, 1950 + i % 50, 1 + i % 12, 1 + i % 28,
                  i % 2 ? 'T' : 'F');
    std::fwrite(record, 1, 70, file);
  }
  if (std::fclose(file) != 0) std::abort();
}

// Copies a file through a 1 MiB buffer; flushed to disk on request.
inline void PlainCopy(const char* from, const char* to, bool flush) {
  static std::vector<char> buffer(1 << 20);
  int in = open(from, O_RDONLY);
  int out = open(to, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) std::abort();
  for (ssize_t n; (n = read(in, buffer.data(), buffer.size())) > 0;) {
    if (write(out, buffer.data(), size_t(n)) != n) std::abort();
  }
  if (flush && fsync(out) != 0) std::abort();
  close(in);
  close(out);
}

// T.DBF a fresh copy of the original (its backup T.OLD gone), loaded as
// the current table the way the commands load it.
inline void LoadFreshCopy(const char* original) {
  std::remove("T.DBF");
  std::remove("T.OLD");
  PlainCopy(original, "T.DBF", false);
  ListKind = TableMode;
  std::snprintf(Structure.CurrentTableName, TableNameSize, "T.DBF");
  if (!LoadStructure()) std::abort();
}

// The mean time as a multiple of the flushed copy's (when it ran), and the
// process's peak memory, as counters of the benchmark.
inline void CountAgainstCopy(benchmark::State& state, double mean, double copySeconds) {
  if (copySeconds > 0) state.counters["ratio_to_flushed_copy"] = mean / copySeconds;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

}  // namespace bench_tables
