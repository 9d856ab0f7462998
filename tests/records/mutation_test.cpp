// Damaged copies of real tables, made by a fixed-seed mutation of their
// header, descriptors and length: the record commands run over each of
// them without a crash and without leaving the command loop; browsing and
// locating change no byte, and a delete changes one flag and the date.
#include <gtest/gtest.h>
#include <cstdint>
#include "app/state.h"
#include "records_support.h"

namespace {

// A small fixed generator, so every run damages the tables the same way.
struct Mutator {
  uint32_t state;
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  uint32_t Below(uint32_t n) { return n == 0 ? 0 : Next() % n; }
};

// Bytes that damage a table in the ways that matter: zero, all bits, the
// descriptor terminator, a bare letter, a high byte.
const unsigned char Special[] = {0x00, 0xFF, 0x0D, 'C', 'N', 'D', 'L', 0x80, 0x01, 0x7F};

// One to four changes to the first 200 bytes, or a cut of the file.
std::string Mutate(std::string table, Mutator& random) {
  int changes = 1 + static_cast<int>(random.Below(4));
  for (int i = 0; i < changes; ++i) {
    uint32_t kind = random.Below(10);
    if (kind == 0 && table.size() > 1) {
      table.resize(random.Below(static_cast<uint32_t>(table.size())));
      continue;
    }
    size_t span = table.size() < 200 ? table.size() : 200;
    if (span == 0) break;
    size_t at = random.Below(static_cast<uint32_t>(span));
    table[at] = static_cast<char>(kind < 5 ? Special[random.Below(sizeof Special)]
                                           : static_cast<unsigned char>(random.Below(256)));
  }
  return table;
}

// Browse movement, goto, an edit left with ESC, and a locate stopped by ESC.
const std::string Workout =
    "{PGDN}B{PGUP}{DOWN}{UP}TG3{ENTER}E{RIGHT}{ENTER}{ESC}"
    "L{ENTER}A{ENTER}{ENTER}{ENTER}Yx{ESC}{ESC}L{DOWN}{ENTER}1{ENTER}{ENTER}{ENTER}Y{ESC}{ESC}{ESC}";

constexpr int Rounds = 16;  // per source table

// The little-endian 16-bit number at an offset, 0 past the end.
size_t Word(const std::string& bytes, size_t at) {
  if (at + 1 >= bytes.size()) return 0;
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

// A delete on record 2 (or 1) may change its flag byte and the header's
// date and nothing else; the file never grows or shrinks.
void ExpectOnlyAFlagChanged(const std::string& before, const std::string& after,
                            const std::string& what) {
  ASSERT_EQ(after.size(), before.size()) << what;
  size_t headerLength = Word(before, 8), recordLength = Word(before, 10);
  for (size_t at : ChangedOffsets(before, after)) {
    bool date = at >= 1 && at <= 3;
    bool flag = at == headerLength || at == headerLength + recordLength;
    EXPECT_TRUE(date || flag) << what << ": byte " << at << " changed";
  }
}

TEST(MutatedTable, RecordCommandsNeitherCrashNorWriteAstray) {
  const char* sources[] = {"CO45_D90.DBF", "KIRITIMA.DBF", "LUX.DBF", "SIDS.DBF",
                           "PEOPLE.DBF"};
  Mutator random{20261222u};
  int browsed = 0;
  for (const char* source : sources) {
    TempDir origin;
    origin.CopyFixture(source);
    const std::string pristine = origin.Read(source);
    for (int round = 0; round < Rounds; ++round) {
      TempDir dir;
      const std::string table = Mutate(pristine, random);
      dir.Write("BAD.DBF", table);
      RunResult run = RunTalvorScript(dir.Path(), OpenBrowse({0, 1}) + "{SNAP}" + Workout);
      if (!run.shots.empty() && run.shots[0].Row(5).find(" BROWSE ") != std::string::npos)
        ++browsed;
      EXPECT_EQ(run.exitStatus, InputEndedStatus) << source << " round " << round
                                                  << run.Describe();
      EXPECT_TRUE(dir.Read("BAD.DBF") == table) << source << " round " << round;
      RunResult deleted = RunTalvorScript(dir.Path(), OpenBrowse({0}) + "G2{ENTER}D{ESC}{ESC}{ESC}");
      EXPECT_EQ(deleted.exitStatus, InputEndedStatus) << source << " round " << round;
      ExpectOnlyAFlagChanged(table, dir.Read("BAD.DBF"),
                             std::string(source) + " round " + std::to_string(round));
    }
  }
  // Most damaged copies still open the browse window, so the commands ran.
  EXPECT_GT(browsed, Rounds * 5 / 2) << "of " << Rounds * 5;
}

}  // namespace
