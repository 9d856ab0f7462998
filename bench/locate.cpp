// Locate of a value held only by the last of 1,000,000 records (record
// length 70, a C 30 field), record by record with the keyboard polled and
// the counter drawn as the search does, beside a plain read of the same
// file's bytes through a 1 MiB buffer.  The "ratio" counter of the locate
// benchmark is its time over the plain read's, measured in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <chrono>
#include <vector>
#include "records/browse.h"
#include "tables/scan.h"
#include "records_bench.h"

namespace {

using records_bench::BigRecordCount;
using records_bench::OpenBigTable;

// Reads the whole file with a 1 MiB buffer; returns the bytes read.
long long PlainReadPass() {
  static std::vector<char> buffer(1 << 20);
  int fd = open("BIG.DBF", O_RDONLY);
  long long total = 0;
  for (ssize_t got; (got = read(fd, buffer.data(), buffer.size())) > 0;) total += got;
  close(fd);
  return total;
}

// Seconds one plain pass takes, the best of three.
double PlainReadSeconds() {
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(PlainReadPass());
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (took.count() < best) best = took.count();
  }
  return best;
}

void PlainRead(benchmark::State& state) {
  OpenBigTable();
  for (auto _ : state) benchmark::DoNotOptimize(PlainReadPass());
}
BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond);

void LocateLastRecord(benchmark::State& state) {
  OpenBigTable();
  const BrowseColumn& name = BrowseColumnTable[0];
  if (!SetLocateValue(name, "needle")) state.SkipWithError("value refused");
  uint32_t step = ProgressInterval(BigRecordCount);
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    uint32_t found = ScanForMatch(name, 1, BigRecordCount, step);
    if (found != BigRecordCount) state.SkipWithError("the last record was not found");
  }
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  double perSearch = took.count() / double(state.iterations());
  state.counters["ratio"] = perSearch / PlainReadSeconds();
}
BENCHMARK(LocateLastRecord)->Unit(benchmark::kMillisecond);

}  // namespace
