// A multiple-record report of all 1,000,000 records (every field selected)
// to a disk file, run as the user runs it (range window, device window),
// against a plain buffered copy of the table in the same run (target: at
// most six times as long). The "ratio" counter is report / plain copy.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "platform/files.h"
#include "platform/headless.h"
#include "reports/recordreport.h"
#include "records/selection.h"
#include "report_bench.h"

namespace {

double PlainCopySeconds = 0;

void PlainCopy(benchmark::State& state) {
  report_bench::LoadTable();
  double best = 1e9;
  for (auto _ : state) best = std::min(best, report_bench::PlainPass(true));
  PlainCopySeconds = best;
  state.counters["seconds"] = best;
}
BENCHMARK(PlainCopy)->Unit(benchmark::kMillisecond)->Iterations(5);

// The keys of the range window (from 1 thru 1000000, Y) and of the device
// window (DISK, ENTER, the name TALVOR.TXT, ENTER).
const KeyPress ReportKeys[] = {{13, 28}, {'1', 2}, {'0', 11}, {'0', 11}, {'0', 11}, {'0', 11},
                               {'0', 11}, {'0', 11}, {13, 28}, {'Y', 21}, {'D', 32}, {13, 28},
                               {13, 28}};

void MultipleRecordReportAll(benchmark::State& state) {
  report_bench::LoadTable();
  TableHandle = OpenShared("BIG.DBF", 1);
  ResetFieldSelection();
  for (int slot = 0; slot < 5; ++slot) SelectField(slot);
  double best = 1e9;
  for (auto _ : state) {
    std::remove("TALVOR.TXT");
    CurrentRecordNumber = 1;
    HeadlessSetKeys(ReportKeys, sizeof ReportKeys / sizeof ReportKeys[0]);
    auto start = std::chrono::steady_clock::now();
    MultipleRecordReport();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["seconds"] = best;
  FileInfo report = {};
  FileStatus("TALVOR.TXT", &report);
  state.counters["report_bytes"] = double(report.size);
  if (PlainCopySeconds > 0) state.counters["ratio"] = best / PlainCopySeconds;
}
BENCHMARK(MultipleRecordReportAll)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
