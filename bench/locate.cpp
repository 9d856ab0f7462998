// Locate in 1,000,000 records (record length 70, a C 30 field) with the
// keyboard polled and the counter drawn as the search does, beside a plain
// read of the same file's bytes through a 1 MiB buffer: of the last
// record's value, whose first byte no other value has, and of record
// 999,995's "NAME0999995", whose first byte every value has.  The "ratio"
// counter of a locate benchmark is its time over the plain read's,
// measured in the same run.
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

// Finds the value, which must be in record expected, as often as the
// benchmark asks.
void LocateValue(benchmark::State& state, const char* value, uint32_t expected) {
  OpenBigTable();
  const BrowseColumn& name = BrowseColumnTable[0];
  if (!SetLocateValue(name, value)) state.SkipWithError("value refused");
  uint32_t step = ProgressInterval(BigRecordCount);
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    uint32_t found = ScanForMatch(name, 1, BigRecordCount, step);
    if (found != expected) state.SkipWithError("the value was not found where it is");
  }
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  double perSearch = took.count() / double(state.iterations());
  state.counters["ratio"] = perSearch / PlainReadSeconds();
}

void LocateUniqueFirstByte(benchmark::State& state) {
  LocateValue(state, records_bench::LastName, BigRecordCount);
}
BENCHMARK(LocateUniqueFirstByte)->Unit(benchmark::kMillisecond);

void LocateCommonFirstByte(benchmark::State& state) {
  LocateValue(state, "NAME0999995", BigRecordCount - 5);
}
BENCHMARK(LocateCommonFirstByte)->Unit(benchmark::kMillisecond);

}  // namespace
