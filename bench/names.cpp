// Cost of the name layer in a directory of 512 tables stored in lower case,
// where every name the program uses (upper case, from the directory search)
// has to be matched without regard to case.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/directory.h"
#include "platform/files.h"

namespace {

constexpr int TableCount = 512;

// A temporary directory of 512 small lower-case tables, made current.
struct TableDirectory {
  std::string path;
  TableDirectory() {
    char pattern[] = "/tmp/talvor-bench-names-XXXXXX";
    path = mkdtemp(pattern);
    if (chdir(path.c_str()) != 0) abort();
    for (int i = 0; i < TableCount; ++i) {
      std::string name = "table" + std::to_string(i) + ".dbf";
      if (i % 8 == 0) name = "long table name " + std::to_string(i) + ".dbf";
      FILE* f = fopen(name.c_str(), "wb");
      fputs("not really a table", f);
      fclose(f);
    }
  }
  ~TableDirectory() {
    if (chdir("/") != 0) return;
    nftw(path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 8,
         FTW_DEPTH | FTW_PHYS);
  }
};

// The directory search the file list makes.
void ListTables(benchmark::State& state) {
  TableDirectory directory;
  for (auto _ : state) {
    FindRecord record;
    int count = 0;
    for (int rc = FindFirst(&record, "*.DBF"); rc == 0; rc = FindNext(&record)) ++count;
    if (count != TableCount) state.SkipWithError("wrong count");
  }
}
BENCHMARK(ListTables)->Unit(benchmark::kMicrosecond);

// Status and open of one table by its upper-case name, as loading it does.
void LoadByUpperCaseName(benchmark::State& state) {
  TableDirectory directory;
  for (auto _ : state) {
    FileInfo info;
    FileStatus("TABLE301.DBF", &info);
    int handle = FileOpen("TABLE301.DBF", FileReadWrite);
    if (!info.exists || handle < 0) state.SkipWithError("not found");
    FileClose(handle);
  }
}
BENCHMARK(LoadByUpperCaseName)->Unit(benchmark::kMicrosecond);

}  // namespace
