// Every input a fuzzer ever failed on (kept under tests/fuzz/cases/<target>/)
// and every real table of tests/data, run again through each fuzz target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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
  fs::path kept = fs::path(TALVOR_FUZZ_CASES) / FuzzTargetNames[GetParam()];
  std::vector<fs::path> files = FilesIn(kept);
  if (files.empty()) GTEST_SKIP() << "no kept input in " << kept << ": nothing replayed";
  for (const fs::path& file : files) {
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

// The targets reach their commands: a real table is restructured and
// packed, each checked against its reference, and the reports of
// validation and browse reach their device.
TEST(FuzzTargets, ReachTheirCommands) {
  std::string table = Bytes(fs::path(TALVOR_TEST_DATA) / "PEOPLE.DBF");
  for (FuzzTarget target : {FuzzLoad, FuzzValidate, FuzzBrowse, FuzzRestructure, FuzzPack}) {
    FuzzOutcome outcome = {};
    ASSERT_EQ(RunFuzzCase(target, reinterpret_cast<const uint8_t*>(table.data()), table.size(), &outcome),
              nullptr);
    EXPECT_EQ(outcome.backupMade, target == FuzzRestructure || target == FuzzPack)
        << FuzzTargetNames[target];
    EXPECT_EQ(outcome.referenceMet, target == FuzzRestructure || target == FuzzPack) << FuzzTargetNames[target];
    EXPECT_EQ(outcome.reportBytes > 0, target == FuzzValidate || target == FuzzBrowse)
        << FuzzTargetNames[target];
  }
}

// The memory-file target loads its input: a file of a character and a
// logical variable shows both.
TEST(FuzzTargets, MemFileTargetLoadsTheFile) {
  auto entry = [](const char* name, unsigned char type, unsigned char length) {
    std::string bytes(32, '\0');
    bytes.replace(0, std::strlen(name), name);
    bytes[11] = static_cast<char>(type);
    bytes[16] = static_cast<char>(length);
    return bytes;
  };
  std::string file = entry("CITY", 0xC3, 5) + std::string("Oslo\0", 5) + entry("DONE", 0xCC, 1) + '\x01' + '\x1a';
  FuzzOutcome outcome = {};
  ASSERT_EQ(RunFuzzCase(FuzzMemFile, reinterpret_cast<const uint8_t*>(file.data()), file.size(), &outcome),
            nullptr);
  EXPECT_EQ(outcome.memVariables, 2);
}

// The index target lists its input as an index file of each kind: the
// key at offset 22 of an .NTX, 24 of an .NDX and 16 of an .IDX reaches
// the printed list.
TEST(FuzzTargets, IndexTargetPrintsTheKeyOfEachKind) {
  std::string file(512, '\0');
  file.replace(16, 3, "ZIP");
  file.replace(22, 6, "QQCITY");
  FuzzOutcome outcome = {};
  ASSERT_EQ(RunFuzzCase(FuzzIndex, reinterpret_cast<const uint8_t*>(file.data()), file.size(), &outcome),
            nullptr);
  const std::string& report = outcome.report;
  EXPECT_NE(report.find("QQCITY"), std::string::npos) << report;
  EXPECT_NE(report.find("CITY", report.find("QQCITY") + 6), std::string::npos) << report;
  EXPECT_NE(report.find("ZIP"), std::string::npos) << report;
}

// The colour target reads its input as the colour file and saves it: the
// slot left alone keeps the value read, the one changed does not.
TEST(FuzzTargets, ColourTargetReadsAndSavesTheFile) {
  std::string file;
  for (int slot = 0; slot < 16; ++slot) file += "  7\r\n";
  file += " 99\r\n";
  FuzzOutcome outcome = {};
  ASSERT_EQ(RunFuzzCase(FuzzColours, reinterpret_cast<const uint8_t*>(file.data()), file.size(), &outcome),
            nullptr);
  ASSERT_EQ(outcome.file.size(), file.size()) << outcome.file;
  EXPECT_EQ(outcome.file.substr(0, 5), "  7\r\n");
  EXPECT_NE(outcome.file.substr(5, 5), "  7\r\n");
  EXPECT_EQ(outcome.file.substr(80), " 99\r\n");
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay,
                         ::testing::Values(FuzzLoad, FuzzValidate, FuzzBrowse, FuzzRestructure,
                                           FuzzPack, FuzzMemFile, FuzzIndex, FuzzColours),
                         [](const auto& info) { return std::string(FuzzTargetNames[info.param]); });

}  // namespace
