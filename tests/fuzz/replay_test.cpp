// Every input a fuzzer ever failed on (kept under tests/fuzz/cases/<target>/)
// and every real table of tests/data, run again through each fuzz target.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_run.h"

namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The files of a directory, sorted; none when it does not exist.
std::vector<fs::path> FilesIn(const fs::path& directory) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(directory, error))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

const char* RunCase(FuzzTarget target, const std::string& bytes) {
  return RunFuzzCase(target, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

class FuzzReplay : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzReplay, KeptFailuresPassEveryCheck) {
  for (const fs::path& file : FilesIn(fs::path(TALVOR_FUZZ_CASES) / FuzzTargetNames[GetParam()])) {
    const char* verdict = RunCase(GetParam(), Bytes(file));
    EXPECT_EQ(verdict, nullptr) << file << ": " << verdict;
  }
}

TEST_P(FuzzReplay, RealTablesPassEveryCheck) {
  std::vector<fs::path> tables = FilesIn(TALVOR_TEST_DATA);
  ASSERT_FALSE(tables.empty());
  for (const fs::path& table : tables) {
    const char* verdict = RunCase(GetParam(), Bytes(table));
    EXPECT_EQ(verdict, nullptr) << table << ": " << verdict;
  }
}

// The targets reach their commands: a real table is restructured, and the
// reports of validation and browse reach their device.
TEST(FuzzTargets, ReachTheirCommands) {
  std::string table = Bytes(fs::path(TALVOR_TEST_DATA) / "PEOPLE.DBF");
  for (FuzzTarget target : {FuzzLoad, FuzzValidate, FuzzBrowse, FuzzRestructure}) {
    FuzzOutcome outcome = {};
    ASSERT_EQ(RunFuzzCase(target, reinterpret_cast<const uint8_t*>(table.data()), table.size(), &outcome),
              nullptr);
    EXPECT_EQ(outcome.backupMade, target == FuzzRestructure) << FuzzTargetNames[target];
    EXPECT_EQ(outcome.reportBytes > 0, target == FuzzValidate || target == FuzzBrowse)
        << FuzzTargetNames[target];
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay,
                         ::testing::Values(FuzzLoad, FuzzValidate, FuzzBrowse, FuzzRestructure),
                         [](const auto& info) { return std::string(FuzzTargetNames[info.param]); });

}  // namespace
