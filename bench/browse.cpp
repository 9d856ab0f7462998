// The browse window's page operations on a 1,000,000-record table: opening,
// PgDn, bottom and goto each read nine or ten records wherever they are in
// the table, so their time does not grow with its size.  Drawing the nine
// rows alone is measured apart.
#include <benchmark/benchmark.h>
#include "colours/colours.h"
#include "records/browse.h"
#include "records_bench.h"

namespace {

using records_bench::BigRecordCount;
using records_bench::OpenBigTable;

unsigned Highlight() { return SlotAttribute(BrowseWindowHighlighted); }

// B of field-select mode: the headings and the page from record 1.
void OpenBrowsePage(benchmark::State& state) {
  OpenBigTable();
  for (auto _ : state) {
    DrawBrowseHeadings();
    DrawBrowsePage(1, Highlight());
  }
}
BENCHMARK(OpenBrowsePage);

// PgDn from record 1 onwards: eight records on each time.
void PageDown(benchmark::State& state) {
  OpenBigTable();
  uint32_t current = 1;
  for (auto _ : state) {
    current = current + 16 > BigRecordCount ? 1 : current + 8;
    DrawBrowsePage(current, Highlight());
  }
}
BENCHMARK(PageDown);

// B of the browse window: the last nine records and the last one again.
void Bottom(benchmark::State& state) {
  OpenBigTable();
  for (auto _ : state) {
    DrawBrowsePage(BigRecordCount - 8, SlotAttribute(BrowseWindow));
    benchmark::DoNotOptimize(ReadBrowseRecord(BigRecordCount));
    DrawBrowseRow(16, Highlight());
  }
}
BENCHMARK(Bottom);

// Goto to places spread over the table, so nothing is served from a cache.
void GotoRecord(benchmark::State& state) {
  OpenBigTable();
  uint32_t target = 1;
  for (auto _ : state) {
    target = (target + 400009) % (BigRecordCount - 9) + 1;
    DrawBrowsePage(target, Highlight());
  }
}
BENCHMARK(GotoRecord);

// Drawing alone: nine rows from the record already held.
void DrawNineRows(benchmark::State& state) {
  OpenBigTable();
  benchmark::DoNotOptimize(ReadBrowseRecord(1));
  for (auto _ : state) {
    for (int row = 8; row <= 16; ++row) DrawBrowseRow(row, Highlight());
  }
}
BENCHMARK(DrawNineRows);

}  // namespace
