// Start-up benchmarks on the headless terminal: the time from the banner's
// key to the first main screen in a directory of 512 and of 10,000 tables
// (target: under 50 ms), and the peak memory of a process that starts up among large
// tables (target: under 16 MiB, whatever the tables' sizes).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/state.h"
#include "console/screen.h"
#include "platform/headless.h"

namespace {

const char* const ChildVariable = "TALVOR_BENCH_STARTUP_CHILD";  // directory for the child run

// A table header with count fields of type C, length 10, claiming records.
std::vector<unsigned char> TableHeader(int count, uint32_t records) {
  std::vector<unsigned char> bytes(32 * (count + 1) + 1, 0);
  unsigned headerLength = 32u * (count + 1) + 1, recordLength = 1u + 10u * count;
  bytes[0] = 0x03;
  bytes[1] = 126, bytes[2] = 12, bytes[3] = 1;
  for (int i = 0; i < 4; i++) bytes[4 + i] = static_cast<unsigned char>(records >> (8 * i));
  bytes[8] = headerLength & 0xFF, bytes[9] = headerLength >> 8;
  bytes[10] = recordLength & 0xFF, bytes[11] = recordLength >> 8;
  for (int f = 0; f < count; f++) {
    unsigned char* d = &bytes[32 * (f + 1)];
    snprintf(reinterpret_cast<char*>(d), 11, "FIELD%d", f);
    d[11] = 'C';
    d[16] = 10;
  }
  bytes[32 * (count + 1)] = 0x0D;
  return bytes;
}

// Writes a table of that header and extends the file to size bytes
// (sparse, so a huge table costs no disk).
bool WriteTable(const std::string& path, const std::vector<unsigned char>& header, off_t size) {
  int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  if (fd < 0) return false;
  bool ok = write(fd, header.data(), header.size()) == static_cast<ssize_t>(header.size());
  ok = ok && ftruncate(fd, size) == 0;
  return close(fd) == 0 && ok;
}

// A fresh directory under the temporary directory.
std::string MakeDirectory(const char* name) {
  std::string path = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/" + name +
                     ".XXXXXX";
  std::vector<char> buffer(path.begin(), path.end());
  buffer.push_back('\0');
  return mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

// Removes the directory and the files in it.
void RemoveDirectory(const std::string& dir) {
  std::string command = "rm -rf '" + dir + "'";
  if (system(command.c_str()) != 0) fprintf(stderr, "cannot remove %s\n", dir.c_str());
}

// One start-up: the banner's key, the stores, the first screen shown.
int StartOnce() {
  static constexpr KeyPress bannerKey = {' ', 57};
  HeadlessSetKeys(&bannerKey, 1);
  int status = StartUp();
  FlushScreen();
  ReleaseStores();
  return status;
}

// True when some row of the shown screen holds the text.
bool ScreenShows(const char* text) {
  const ScreenCell* cells = HeadlessShownCells();
  size_t length = strlen(text);
  for (int row = 0; row < ScreenRows; row++) {
    char line[ScreenColumns + 1];
    for (int column = 0; column < ScreenColumns; column++)
      line[column] = static_cast<char>(cells[row * ScreenColumns + column].character);
    line[ScreenColumns] = '\0';
    if (length > 0 && strstr(line, text) != nullptr) return true;
  }
  return false;
}

// The child of the memory benchmark: a fresh process that starts up in the
// directory it is given and ends, so its peak memory is the program's own.
struct ChildRun {
  ChildRun() {
    const char* dir = getenv(ChildVariable);
    if (dir == nullptr) return;
    if (chdir(dir) != 0) _exit(2);
    _exit(StartOnce() == 0 ? 0 : 1);
  }
} TheChildRun;

void StartUpAmongTables(benchmark::State& state) {
  const int tables = static_cast<int>(state.range(0));
  std::string dir = MakeDirectory("talvor-bench-tables");
  std::vector<unsigned char> header = TableHeader(8, 20);
  bool ok = !dir.empty();
  for (int i = 0; ok && i < tables; i++) {
    char name[32];
    snprintf(name, sizeof name, "/T%04d.DBF", i);
    ok = WriteTable(dir + name, header, static_cast<off_t>(header.size() + 20 * 81));
  }
  if (!ok || chdir(dir.c_str()) != 0) state.SkipWithError("cannot make the tables");
  if (StartOnce() != 0 || !ScreenShows("T0000.DBF") || !ScreenShows("FIELD7"))
    state.SkipWithError("the first table is not on the first screen");
  for (auto _ : state) {
    if (StartOnce() != 0) state.SkipWithError("start-up failed");
  }
  state.counters["target_ms"] = 50;
  if (chdir("/") != 0) state.SkipWithError("cannot leave the directory");
  RemoveDirectory(dir);
}
BENCHMARK(StartUpAmongTables)->Arg(512)->Arg(10000)->Unit(benchmark::kMillisecond);

// Runs the child start-up once; its peak resident size in KiB, or -1.
long ChildPeakKilobytes(const std::string& dir) {
  pid_t pid = fork();
  if (pid == 0) {
    setenv(ChildVariable, dir.c_str(), 1);
    execl("/proc/self/exe", "talvor_bench_startup", static_cast<char*>(nullptr));
    _exit(3);
  }
  int status = 0;
  struct rusage usage;
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

void PeakMemoryAmongLargeTables(benchmark::State& state) {
  std::string dir = MakeDirectory("talvor-bench-large");
  // A 4 GiB table first in the list (it is loaded), a 1 GiB one with 1,024
  // fields, and tables claiming far more records than they hold.
  bool ok = !dir.empty() &&
            WriteTable(dir + "/A_HUGE.DBF", TableHeader(12, 35791394), 4LL << 30) &&
            WriteTable(dir + "/B_WIDE.DBF", TableHeader(1024, 100000), 1LL << 30);
  for (int i = 0; ok && i < 64; i++) {
    char name[32];
    snprintf(name, sizeof name, "/LIE%02d.DBF", i);
    ok = WriteTable(dir + name, TableHeader(30, 0xFFFFFFFFu), 256LL << 20);
  }
  if (!ok) state.SkipWithError("cannot make the large tables");
  long peak = 0;
  for (auto _ : state) {
    long kilobytes = ChildPeakKilobytes(dir);
    if (kilobytes < 0) state.SkipWithError("the child start-up failed");
    if (kilobytes > peak) peak = kilobytes;
  }
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
  state.counters["target_MiB"] = 16;
  RemoveDirectory(dir);
}
BENCHMARK(PeakMemoryAmongLargeTables)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
