// Memo text: reading and cutting into lines a 1 MiB memo, as the memo
// window does when it opens (its time in milliseconds: it must feel
// instant); and compacting a 100 MB memo file whose records point at every
// other memo, against a plain copy of the memo file flushed to disk, in
// the same run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_tables.h"
#include "records/memotext.h"
#include "tables/dbf.h"
#include "tables/memo.h"
#include "tables/memocompact.h"

namespace {

constexpr int MemoBlocks = 200000;  // of 512 bytes: 100 MB
constexpr uint32_t BigMemoBytes = 1 << 20;

// A dBASE III memo file: block 1 a 1 MiB text of words and line ends, then
// MemoBlocks one-block memos; BIG.DBF points at the large one, T.DBF at
// every other small one.
void WriteFiles() {
  std::string text;
  while (text.size() < BigMemoBytes) text += "a few words of memo text, and then a line end\r\n";
  text.resize(BigMemoBytes);
  std::string memo(512, '\0');
  memo += text + "\x1a\x1a";
  memo.resize((memo.size() + 511) / 512 * 512, '\0');
  uint32_t firstSmall = uint32_t(memo.size() / 512);
  std::string block(512, '\0');
  for (int i = 0; i < MemoBlocks; ++i) {
    std::snprintf(block.data(), 64, "memo number %d\x1a\x1a", i);
    memo += block;
  }
  uint32_t next = uint32_t(memo.size() / 512);
  for (int i = 0; i < 4; ++i) memo[i] = char(next >> (8 * i));
  FILE* out = std::fopen("ORIG.DBT", "wb");
  std::fwrite(memo.data(), 1, memo.size(), out);
  std::fclose(out);
  std::string table = bench_tables::TableHeaderBytes({{"BODY", 'M', 10, 0}}, MemoBlocks / 2);
  table[0] = char(0x83);
  char field[16];
  for (int i = 0; i < MemoBlocks / 2; ++i) {
    std::snprintf(field, sizeof field, " %10u", firstSmall + 2 * unsigned(i));
    table += field;
  }
  out = std::fopen("ORIG.DBF", "wb");
  std::fwrite(table.data(), 1, table.size(), out);
  std::fclose(out);
  std::string big = bench_tables::TableHeaderBytes({{"BODY", 'M', 10, 0}}, 1) + "          1";
  big[0] = char(0x83);
  out = std::fopen("BIG.DBF", "wb");
  std::fwrite(big.data(), 1, big.size(), out);
  std::fclose(out);
}

void PrepareDirectory() {
  static bool ready = [] {
    static char pattern[] = "/tmp/talvor-bench-memo-XXXXXX";
    if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
    WriteFiles();
    bench_tables::PlainCopy("ORIG.DBT", "BIG.DBT", false);
    std::atexit([] {
      for (const char* name : {"ORIG.DBF", "ORIG.DBT", "BIG.DBF", "BIG.DBT", "T.DBF", "T.DBT",
                               "T.OLD", "T.OLT", "COPY.DBT"})
        std::remove(name);
      rmdir(pattern);
    });
    return true;
  }();
  (void)ready;
}

void BM_OpenOneMebibyteMemo(benchmark::State& state) {
  PrepareDirectory();
  std::snprintf(Structure.CurrentTableName, TableNameSize, "%s", "BIG.DBF");
  if (!LoadStructure()) state.SkipWithError("BIG.DBF did not load");
  const unsigned char field[] = "         1";
  uint32_t lines = 0;
  for (auto _ : state) {
    MemoBytes memo;
    ReadFieldMemo(field, 10, &memo);
    if (memo.result != MemoFound || memo.length != BigMemoBytes) state.SkipWithError("no memo");
    lines = 0;
    for (uint32_t at = 0, next = 0; at < memo.length; at = next, ++lines)
      (void)WrapMemoLine(memo.bytes, memo.length, at, 78, &next);
    ReleaseMemoBytes(&memo);
  }
  state.counters["lines"] = lines;
}
BENCHMARK(BM_OpenOneMebibyteMemo)->Unit(benchmark::kMillisecond)->UseRealTime();

double FlushedCopySeconds = 0;

void BM_FlushedCopyOfTheMemoFile(benchmark::State& state) {
  PrepareDirectory();
  double total = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    bench_tables::PlainCopy("ORIG.DBT", "COPY.DBT", true);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  FlushedCopySeconds = total / double(state.iterations());
}
BENCHMARK(BM_FlushedCopyOfTheMemoFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_CompactMemoFile(benchmark::State& state) {
  PrepareDirectory();
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::remove("T.OLD");
    std::remove("T.OLT");
    bench_tables::PlainCopy("ORIG.DBF", "T.DBF", false);
    bench_tables::PlainCopy("ORIG.DBT", "T.DBT", false);
    std::snprintf(Structure.CurrentTableName, TableNameSize, "%s", "T.DBF");
    if (!LoadStructure()) state.SkipWithError("T.DBF did not load");
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    CompactReport report;
    if (CompactMemoFile(true, nullptr, &report) != CompactDone) state.SkipWithError("failed");
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  bench_tables::CountAgainstCopy(state, total / double(state.iterations()), FlushedCopySeconds);
}
BENCHMARK(BM_CompactMemoFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
