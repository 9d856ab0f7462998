// The corruption sweep: real tables with each byte of their header and
// descriptors set to 00h, FFh, 0Dh, 1Ah and its value plus and minus one,
// and cut at every length up to the end of the first record; every
// variant is loaded, shown, browsed with the reports, validated,
// restructured and packed in this process, under the checks of the fuzz
// targets.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_run.h"

namespace {

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(TALVOR_TEST_DATA) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

unsigned Word(const std::string& bytes, size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

// Every variant of a table, each once.
std::vector<std::string> Variants(const std::string& table) {
  std::vector<std::string> variants;
  const size_t header = Word(table, 8), record = Word(table, 10);
  for (size_t at = 0; at < header && at < table.size(); ++at) {
    unsigned char value = static_cast<unsigned char>(table[at]);
    std::set<unsigned char> values = {0x00, 0xFF, 0x0D, 0x1A, static_cast<unsigned char>(value + 1),
                                      static_cast<unsigned char>(value - 1)};
    values.erase(value);
    for (unsigned char changed : values) {
      variants.push_back(table);
      variants.back()[at] = static_cast<char>(changed);
    }
  }
  for (size_t length = 0; length < header + record && length < table.size(); ++length)
    variants.push_back(table.substr(0, length));
  return variants;
}

const FuzzTarget TableTargets[] = {FuzzLoad, FuzzValidate, FuzzBrowse, FuzzRestructure, FuzzPack};

class CorruptionSweep : public ::testing::TestWithParam<const char*> {};

TEST_P(CorruptionSweep, EveryVariantPassesEveryTarget) {
  std::string table = Fixture(GetParam());
  ASSERT_GT(table.size(), 32u);
  std::vector<std::string> variants = Variants(table);
  int findings = 0;
  for (size_t i = 0; i < variants.size() && findings < 10; ++i) {
    for (FuzzTarget target : TableTargets) {
      const std::string& bytes = variants[i];
      const char* verdict =
          RunFuzzCase(target, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      if (verdict == nullptr) continue;
      ++findings;
      ADD_FAILURE() << GetParam() << " variant " << i << ", " << FuzzTargetNames[target] << ": " << verdict;
    }
  }
  std::printf("[ sweep    ] %s: %zu variants through %zu targets\n", GetParam(), variants.size(),
              std::size(TableTargets));
}

INSTANTIATE_TEST_SUITE_P(Tables, CorruptionSweep,
                         ::testing::Values("PEOPLE.DBF", "CO45_D90.DBF", "KIRITIMA.DBF", "LUX.DBF"),
                         [](const auto& info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
