// Restructure of a 1,000,000-record table (record length 70: C 20, C 30,
// N 10.2, D, L; one field renamed, one numeric widened) next to a plain
// buffered copy of the same file's bytes, with and without the flush to
// disk that a restructure must end with.  The restructure reports its time
// as a multiple of the flushed copy's, and the process's peak memory.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_tables.h"
#include "colours/colours.h"
#include "tables/dbf.h"
#include "tables/restructure.h"
#include "tables/writestructure.h"

namespace {

constexpr int RecordCount = 1000000;
constexpr int CopyBufferBytes = 1 << 20;

// The directory of the run, made current once, with the table kept as
// ORIG.DBF and copied to T.DBF before each run, so that no copy of it
// stays in memory to hide what the restructure itself uses.
struct BenchTable {
  std::string directory;
};

// Writes the table: header, five descriptors, records of varied values,
// streamed so that the whole table is never in memory.
void WriteBenchTable(const char* path) {
  const int recordLength = 70;
  std::string bytes = bench_tables::TableHeaderBytes(
      {{"NAME", 'C', 20, 0}, {"CITY", 'C', 30, 0}, {"AMOUNT", 'N', 10, 2}, {"BORN", 'D', 8, 0},
       {"ACTIVE", 'L', 1, 0}},
      RecordCount);
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  char record[recordLength + 1];
  for (int i = 0; i < RecordCount; ++i) {
    std::snprintf(record, sizeof record, "%c%-20.20s%-30.30s%10.2f%04d%02d%02d%c",
                  i % 50 == 0 ? '*' : ' ', ("Name " + std::to_string(i)).c_str(), "Some City",
                  (i % 100000) / 3.0, 1950 + i % 50, 1 + i % 12, 1 + i % 28, i % 2 ? 'T' : 'F');
    std::fwrite(record, 1, recordLength, file);
  }
  std::fclose(file);
}

BenchTable& Table() {
  static BenchTable table = [] {
    BenchTable made;
    char pattern[] = "/tmp/talvor-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
    made.directory = pattern;
    WriteBenchTable("ORIG.DBF");
    std::atexit([] {
      std::remove("ORIG.DBF");
      std::remove("T.DBF");
      std::remove("T.OLD");
      std::remove("COPY.DBF");
      rmdir(Table().directory.c_str());
    });
    return made;
  }();
  return table;
}

// Copies a file through a 1 MiB buffer; flushed to disk on request.
void PlainCopy(const char* from, const char* to, bool flush) {
  static std::vector<char> buffer(CopyBufferBytes);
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

double FlushedCopySeconds = 0;  // mean of the flushed copy, for the ratio

void BM_PlainCopy(benchmark::State& state) {
  Table();
  bool flush = state.range(0) != 0;
  double total = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    PlainCopy("ORIG.DBF", "COPY.DBF", flush);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  if (flush) FlushedCopySeconds = total / double(state.iterations());
}
BENCHMARK(BM_PlainCopy)->Arg(0)->Arg(1)->ArgName("flush")->Unit(benchmark::kMillisecond)
    ->Iterations(5)->UseRealTime();

// Puts the original table back and loads it as the W command would.
void PrepareRestructure() {
  std::remove("T.DBF");
  std::remove("T.OLD");
  PlainCopy("ORIG.DBF", "T.DBF", false);
  ListKind = TableMode;
  std::snprintf(Structure.CurrentTableName, TableNameSize, "T.DBF");
  if (!LoadStructure()) std::abort();
  int handle = OpenFile("T.DBF", 3);
  ReadStoredStructure(handle);
  CloseFile(handle);
  std::strcpy(Structure.Descriptors[1].name, "TOWN");  // renamed: its data is dropped
  Structure.Descriptors[2].length = 12;                // AMOUNT widened to N 12.2
  BuildFieldMap();
}

void BM_Restructure(benchmark::State& state) {
  Table();
  SetDefaultScheme();
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PrepareRestructure();
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    if (Restructure() != 0) state.SkipWithError("restructure failed");
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  double mean = total / double(state.iterations());
  if (FlushedCopySeconds > 0) state.counters["ratio_to_flushed_copy"] = mean / FlushedCopySeconds;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_Restructure)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
