// Validation of a 1,000,000-record table with 10% damaged records, against
// a plain buffered read of the same file in the same run (target: at most
// five times as long). The "ratio" counter is validation / plain read.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "platform/devices.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "report_bench.h"
#include "reports/output.h"
#include "reports/validatereport.h"

namespace {

double PlainReadSeconds = 0;

void PlainRead(benchmark::State& state) {
  report_bench::LoadTable();
  double best = 1e9;
  for (auto _ : state) best = std::min(best, report_bench::PlainPass(false));
  PlainReadSeconds = best;
  state.counters["seconds"] = best;
}
BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond)->Iterations(5);

void ValidateBigTable(benchmark::State& state) {
  report_bench::LoadTable();
  HeadlessSetKeys(nullptr, 0);
  double best = 1e9;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    ReportStream = ReportOpen("REPORT.TXT");
    ValidateTable();
    (void)ReportClose(ReportStream);
    ReportStream = -1;
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["seconds"] = best;
  FileInfo report = {};
  FileStatus("REPORT.TXT", &report);
  state.counters["report_bytes"] = double(report.size);  // about 100,000 findings
  if (PlainReadSeconds > 0) state.counters["ratio"] = best / PlainReadSeconds;
}
BENCHMARK(ValidateBigTable)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
