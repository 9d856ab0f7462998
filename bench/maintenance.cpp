// Pack of a 1,000,000-record table (record length 70, every tenth record
// deleted) and append of 1,000,000 blank records, next to a plain copy of
// the same file through a 1 MiB buffer flushed to disk at the end, as pack
// and append flush theirs.  Each reports its time as a multiple of that
// copy's, measured in the same run, and the process's peak memory.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench_tables.h"
#include "tables/dbf.h"
#include "tables/maintenance.h"

namespace {

constexpr int RecordCount = 1000000;

// The run's directory, made current once; ORIG.DBF is copied to T.DBF
// before each timed operation.
void PrepareDirectory() {
  static bool ready = [] {
    static char pattern[] = "/tmp/talvor-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
    bench_tables::WriteSeventyByteTable("ORIG.DBF", RecordCount, 10);
    std::atexit([] {
      for (const char* name : {"ORIG.DBF", "T.DBF", "T.OLD", "COPY.DBF"}) std::remove(name);
      rmdir(pattern);
    });
    return true;
  }();
  (void)ready;
}

double FlushedCopySeconds = 0;  // mean of the flushed copy, for the ratios

void BM_FlushedCopy(benchmark::State& state) {
  PrepareDirectory();
  double total = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    bench_tables::PlainCopy("ORIG.DBF", "COPY.DBF", true);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  FlushedCopySeconds = total / double(state.iterations());
}
BENCHMARK(BM_FlushedCopy)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Times the operation on fresh copies; the ratio to the flushed copy and
// the peak memory as counters.
void TimeOperation(benchmark::State& state, int (*operation)()) {
  PrepareDirectory();
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench_tables::LoadFreshCopy("ORIG.DBF");
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    if (operation() != MaintenanceDone) state.SkipWithError("the operation failed");
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  bench_tables::CountAgainstCopy(state, total / double(state.iterations()), FlushedCopySeconds);
}

void BM_Pack(benchmark::State& state) {
  TimeOperation(state, [] { return PackTableFile(false, nullptr); });
}
BENCHMARK(BM_Pack)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_AppendBlank(benchmark::State& state) {
  TimeOperation(state, [] { return AppendBlankRecords(RecordCount, nullptr); });
}
BENCHMARK(BM_AppendBlank)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
