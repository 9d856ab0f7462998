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
#include "app/writecommand.h"

namespace {

constexpr int RecordCount = 1000000;

// The directory of the run, made current once, with the table kept as
// ORIG.DBF and copied to T.DBF before each run, so that no copy of it
// stays in memory to hide what the restructure itself uses.
struct BenchTable {
  std::string directory;
};

BenchTable& Table() {
  static BenchTable table = [] {
    BenchTable made;
    char pattern[] = "/tmp/talvor-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
    made.directory = pattern;
    bench_tables::WriteSeventyByteTable("ORIG.DBF", RecordCount, 50);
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

double FlushedCopySeconds = 0;  // mean of the flushed copy, for the ratio

void BM_PlainCopy(benchmark::State& state) {
  Table();
  bool flush = state.range(0) != 0;
  double total = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    bench_tables::PlainCopy("ORIG.DBF", "COPY.DBF", flush);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  if (flush) FlushedCopySeconds = total / double(state.iterations());
}
BENCHMARK(BM_PlainCopy)->Arg(0)->Arg(1)->ArgName("flush")->Unit(benchmark::kMillisecond)
    ->Iterations(5)->UseRealTime();

// Puts the original table back and loads it as the W command would.
void PrepareRestructure() {
  bench_tables::LoadFreshCopy("ORIG.DBF");
  if (!LoadStoredStructure()) std::abort();
  std::strcpy(Structure.Descriptors[1].name, "TOWN");  // renamed: its data goes along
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
    if (RestructureTable() != 0) state.SkipWithError("restructure failed");
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  bench_tables::CountAgainstCopy(state, total / double(state.iterations()), FlushedCopySeconds);
}
BENCHMARK(BM_Restructure)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
