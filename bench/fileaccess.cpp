// Record access over a large table: sequential and random reads, sequential
// writes, and the same reads made straight through the platform for
// comparison. Counters give the system reads and writes per record, taken
// from /proc/self/io.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include "platform/files.h"
#include "tables/dbf.h"

namespace {

constexpr int64_t RecordLength = 120;
// The size of a header with nine 32-byte descriptors, 32 * 10 + 1. Record n starts at 321 + 120 *
// (n - 1), so record 2 is at byte 441.
constexpr uint64_t HeaderLength = 321;
constexpr int64_t RecordCount = 100000;  // 12 MB

// Both are set by the first TablePath call and stay at file scope because the exit handler, which
// takes no arguments, needs them. A non-empty Path also marks the table as made.
std::string Directory;
std::string Path;

// Removes the table and its directory when the run ends.
void RemoveTable() {
  // The file goes first because rmdir removes only an empty directory. The benchmarks that add
  // files there delete them themselves.
  std::remove(Path.c_str());
  rmdir(Directory.c_str());
}

// The path of the benchmark table, made once.
const char* TablePath() {
  std::string& path = Path;
  if (!path.empty()) return path.c_str();
  char pattern[] = "/tmp/talvor-bench-XXXXXX";
  // mkdtemp fills in the X characters in place, so the pattern has to be a writable array.
  Directory = mkdtemp(pattern);
  path = Directory + "/BIG.DBF";
  std::atexit(RemoveTable);
  std::ofstream out(path, std::ios::binary);
  std::string record(RecordLength, 'r');
  out << std::string(HeaderLength, '\0');
  for (int64_t n = 0; n < RecordCount; ++n) out << record;
  return path.c_str();
}

// System read and write calls made so far by this process.
void SystemCalls(long long* reads, long long* writes) {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  *reads = *writes = 0;
  // Each line is a key with its colon, then a number. If the file cannot be opened, the loop never
  // runs and both counts stay 0.
  while (io >> key >> value) {
    if (key == "syscr:") *reads = value;
    if (key == "syscw:") *writes = value;
  }
}

// Reports system calls per operation between two samples.
void CallsPerRecord(benchmark::State& state, long long reads0, long long writes0) {
  long long reads = 0, writes = 0;
  SystemCalls(&reads, &writes);
  double records = double(state.iterations());
  // A value of 0.1 means one system read served ten records. The first sample's own reads fall
  // into the difference too, a fixed cost that fades as iterations grow.
  state.counters["reads/op"] = double(reads - reads0) / records;
  state.counters["writes/op"] = double(writes - writes0) / records;
  state.SetItemsProcessed(state.iterations());
}

void SequentialReads(benchmark::State& state) {
  int handle = OpenFile(TablePath(), OpenReadOnly);
  std::vector<unsigned char> buffer(RecordLength);
  long long reads0, writes0;
  // Sampled after the open, so making the table and opening it are not counted.
  SystemCalls(&reads0, &writes0);
  int64_t n = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadRecord(handle, RecordLength, n, buffer.data(), HeaderLength));
    // Wraps to record 1 after the last, as the iteration count may exceed the table's records.
    n = n == RecordCount ? 1 : n + 1;
  }
  CallsPerRecord(state, reads0, writes0);
  (void)CloseFile(handle);
}
BENCHMARK(SequentialReads);

void SequentialReadsUnbuffered(benchmark::State& state) {
  int handle = FileOpen(TablePath(), FileReadOnly);
  std::vector<unsigned char> buffer(RecordLength);
  long long reads0, writes0;
  SystemCalls(&reads0, &writes0);
  int64_t n = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        FileReadAt(handle, HeaderLength + RecordLength * (n - 1), buffer.data(), RecordLength));
    n = n == RecordCount ? 1 : n + 1;
  }
  CallsPerRecord(state, reads0, writes0);
  (void)FileClose(handle);
}
BENCHMARK(SequentialReadsUnbuffered);

void RandomReads(benchmark::State& state) {
  int handle = OpenFile(TablePath(), OpenReadOnly);
  std::vector<unsigned char> buffer(RecordLength);
  long long reads0, writes0;
  SystemCalls(&reads0, &writes0);
  uint64_t n = 1;
  for (auto _ : state) {
    // Unsigned overflow wraps modulo 2^64, which this generator relies on. The low bits repeat
    // with short periods, so the record number comes from the top 31, and the fixed start gives
    // every run the same sequence.
    n = (n * 6364136223846793005ull + 1442695040888963407ull);
    int64_t record = int64_t((n >> 33) % RecordCount) + 1;
    benchmark::DoNotOptimize(ReadRecord(handle, RecordLength, record, buffer.data(), HeaderLength));
  }
  CallsPerRecord(state, reads0, writes0);
  (void)CloseFile(handle);
}
BENCHMARK(RandomReads);

void SequentialWrites(benchmark::State& state) {
  // A separate file, so the table the read benchmarks share stays unchanged.
  std::string path = std::string(TablePath()) + ".OUT";
  int handle = OpenFile(path.c_str(), OpenCreate);
  std::vector<unsigned char> record(RecordLength, 'w');
  long long reads0, writes0;
  SystemCalls(&reads0, &writes0);
  int64_t n = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(WriteRecord(handle, RecordLength, n, record.data(), HeaderLength));
    n = n == RecordCount ? 1 : n + 1;
  }
  (void)CloseFile(handle);
  // Sampled after the close, so that writes held back until then are counted.
  CallsPerRecord(state, reads0, writes0);
  std::remove(path.c_str());
}
BENCHMARK(SequentialWrites);

// Loading the structure of a table of 14 fields, as each highlight move does.
void LoadTableStructure(benchmark::State& state) {
  (void)TablePath();
  std::string path = Directory + "/FIELDS.DBF";
  std::string bytes(32 * 15 + 1 + 100 * 168, '\0');
  bytes[0] = 3;
  for (int i = 0; i < 14; ++i) {
    // Descriptor i starts at 32 * (i + 1), the last at 448, which puts the end byte at 480.
    std::snprintf(&bytes[32 * (i + 1)], 11, "FIELD%02d", i);
    bytes[32 * (i + 1) + 11] = 'N';
    bytes[32 * (i + 1) + 16] = 12;
  }
  bytes[32 * 15] = 0x0D;
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // first load.
  std::ofstream(path, std::ios::binary) << bytes;
  // LoadStructure takes no argument and finds its table through this global name.
  std::snprintf(Structure.CurrentTableName, TableNameSize, "%s", path.c_str());
  long long reads0, writes0;
  SystemCalls(&reads0, &writes0);
  for (auto _ : state) benchmark::DoNotOptimize(LoadStructure());
  CallsPerRecord(state, reads0, writes0);
  state.counters["fields"] = Structure.FieldCount;
  std::remove(path.c_str());
}
BENCHMARK(LoadTableStructure);

}  // namespace
