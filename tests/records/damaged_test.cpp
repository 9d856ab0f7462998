// Damaged tables and real tables written by other programs: everything
// opens, browses, edits (cancelled) and locates without a crash, without
// a read outside a buffer and without a write; what cannot be shown is
// shown empty.  The real tables are checked against an independent reader.
#include <gtest/gtest.h>
#include <filesystem>
#include <sstream>
#include "app/state.h"
#include "records_support.h"

namespace {

// A two-field table of three records with header bytes patched.
std::string Patched(size_t offset, std::vector<unsigned char> bytes) {
  std::string table =
      MakeTable({"NAME,C,10", "CODE,C,4"}, {{"ANN", "A1"}, {"BOB", "B2"}, {"CY", "C3"}});
  for (size_t i = 0; i < bytes.size(); ++i) table[offset + i] = static_cast<char>(bytes[i]);
  return table;
}

struct DamageCase {
  const char* what;
  std::string table;
  std::vector<int> slots;
  std::string row10;  // columns 1-20 of the third record's row
};

// Descriptor bytes 16 and 17 (length, decimals) of the first field at 32.
const DamageCase DamageCases[] = {
    {"header length beyond the file", Patched(8, {0x60, 0xEA}), {0, 1}, "N"},
    {"record count far beyond the file",
     Patched(4, {0x40, 0x42, 0x0F, 0x00}),
     {0, 1},
     "N CY         C3"},
    {"record length 0", Patched(10, {0, 0}), {0, 1}, "N"},
    // Record 3 then starts inside record 1: its flag is "1", its name "   BO".
    {"record length shorter than its fields", Patched(10, {6, 0}), {0, 1}, "N    BO"},
    // NAME claims 65,535 bytes: CODE now lies past the record and shows empty.
    {"a field reaching far past the record",
     Patched(48, {0xFF, 0xFF}),
     {1, 0},
     "N      CY        C3"},
    {"an unknown field type", Patched(43, {'X'}), {0, 1}, "N" + std::string(12, ' ') + "C3"},
    {"zero fields", MakeTable({}, {{}, {}}), {}, ""},
};

// Moves, edits with ESC, and locates over the whole table, then leaves.
const std::string Workout =
    "{SNAP}{PGDN}B{PGUP}T{DOWN}{DOWN}G2{ENTER}E{ESC}E{ENTER}{ESC}"
    "L{ENTER}C{ENTER}{ENTER}{ENTER}YN{ESC}{ESC}";

TEST(DamagedTable, BrowsesAndLocatesWithoutCrashOrWrite) {
  for (const DamageCase& c : DamageCases) {
    TempDir dir;
    dir.Write("BAD.DBF", c.table);
    // Without a first field B stays in the main menu, where the workout's keys mean other things.
    std::string script = c.slots.empty() ? "B{SNAP}" : OpenBrowse(c.slots) + Workout;
    RunResult run = RunTalvorScript(dir.Path(), script);
    EXPECT_EQ(run.exitStatus, InputEndedStatus) << c.what << run.Describe();
    EXPECT_EQ(dir.Read("BAD.DBF"), c.table) << c.what;
    if (c.row10.empty() || run.shots.empty()) continue;
    std::string row = run.shots[0].Text(1, 10, 20);
    EXPECT_EQ(row, c.row10 + std::string(20 - c.row10.size(), ' '))
        << c.what << run.shots[0].Dump();
  }
}

TEST(DamagedTable, RecordsBeyondTheEndShowAsEmptyRows) {
  TempDir dir;
  std::string table = Patched(4, {0x40, 0x42, 0x0F, 0x00});  // 1,000,000 records claimed
  dir.Write("BAD.DBF", table);
  RunResult run = RunTalvorScript(dir.Path(), OpenBrowse({0, 1}) + "{SNAP}B{SNAP}");
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  EXPECT_EQ(run.shots[0].Text(1, 11, 78), "N" + std::string(77, ' ')) << run.shots[0].Dump();
  EXPECT_EQ(run.shots[1].Text(1, 16, 78), "N" + std::string(77, ' '));
  EXPECT_EQ(ShownRecordNumber(run.shots[1]), 1000000);
}

// Without its 0Dh the list ends with the last in-use slot: the block of
// record bytes after it is no field to select.
TEST(DamagedTable, OnlyTheLeadingRunOfFieldsIsSelected) {
  TempDir dir;
  dir.Write("BAD.DBF", Patched(96, {0x1A}));
  RunResult run = RunTalvorScript(dir.Path(), "BS{DOWN}S{DOWN}S{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  EXPECT_EQ(run.shots[0].Text(34, 23, 3), " 18") << run.shots[0].Dump();  // 2 + 11 + 5
  EXPECT_EQ(run.shots[0].Text(1, 9, 44), std::string(44, ' '));
}

// A record the file does not hold whole, or one that would lie over the
// header and descriptors, is never written: D and a confirmed edit there
// would grow the file to the claimed count or overwrite the structure.
TEST(DamagedTable, RecordsOutsideTheDataAreNeverWritten) {
  const std::string cutShort = Patched(0, {}).substr(0, 32 * 3 + 1 + 15 * 2 + 6);
  struct {
    const char* what;
    std::string table;
    std::string keys;  // in the browse window, ending on the message
    const char* message;
  } cases[] = {
      {"delete past the end", Patched(4, {0x40, 0x42, 0x0F, 0x00}), "BD",
       "Record Lies Past The End Of File."},
      {"edit past the end", Patched(4, {0x40, 0x42, 0x0F, 0x00}), "BE",
       "Record Lies Past The End Of File."},
      {"delete of a record cut short", cutShort, "BD", "Record Lies Past The End Of File."},
      {"delete over the header", Patched(8, {0, 0}), "D", "Record Overlaps The File Header."},
      {"delete of a zero-length record", Patched(10, {0, 0}), "D", "Record Length Is Zero."},
      {"edit over the descriptors", Patched(8, {60, 0}), "{DOWN}E",
       "Record Overlaps The File Header."},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("BAD.DBF", c.table);
    RunResult run = RunTalvorScript(
        dir.Path(), OpenBrowse({0, 1}) + c.keys + "{SNAP}{ENTER}X{ENTER}{ENTER}Y{ESC}{ESC}");
    ASSERT_EQ(run.shots.size(), 1u) << c.what << run.Describe();
    EXPECT_NE(run.shots[0].Row(23).find(c.message), std::string::npos)
        << c.what << run.shots[0].Dump();
    const std::string after = dir.Read("BAD.DBF");
    EXPECT_TRUE(after == c.table) << c.what << ": " << ChangedOffsets(c.table, after).size()
                                  << " bytes changed, " << after.size() << " bytes long";
  }
}

// Keys for a search from record 1 holding a match at record n: each record
// examined drops one key typed during the search.
std::string SearchKeys(int n) { return std::string(n, 'x') + "{SNAP}N"; }

// What an independent reader says of a corpus table, one line per item.
struct CorpusFacts {
  int records = 0, width = 0;
  char type = 0;
  std::string first, last;  // field 0 of the first and last record, raw
  std::string value;        // a locate value: field 0 of the middle record, trimmed
  int firstMatch = 0;       // the first record whose field 0 matches it
};

CorpusFacts ReadCorpusFacts(const std::string& path) {
  std::string script =
      "import dbfread\n"
      "t = dbfread.DBF('" +
      path +
      "', raw=True, load=True, ignore_missing_memofile=True)\n"
      "f = t.fields[0]\n"
      "raw = [r[f.name].decode('latin-1') for r in t.records]\n"
      "value = raw[len(raw) // 2].strip()\n"
      "def num(s):\n"
      "    try: return float(s.strip() or 0)\n"
      "    except ValueError: return 0.0\n"
      "match = [i for i, s in enumerate(raw) if (value.upper() in s.upper() if f.type == 'C' "
      "else num(s) == num(value))][0] + 1\n"
      "print(len(raw)); print(f.length); print(f.type)\n"
      "print(raw[0]); print(raw[-1]); print(value); print(match)\n";
  std::istringstream out(RunPython(script));
  CorpusFacts facts;
  std::string line;
  std::getline(out, line);
  facts.records = std::atoi(line.c_str());
  std::getline(out, line);
  facts.width = std::atoi(line.c_str());
  std::getline(out, line);
  facts.type = line.empty() ? 0 : line[0];
  std::getline(out, facts.first);
  std::getline(out, facts.last);
  std::getline(out, facts.value);
  std::getline(out, line);
  facts.firstMatch = std::atoi(line.c_str());
  return facts;
}

TEST(CorpusTable, FirstFieldMatchesAnIndependentReaderAndLocateFindsIt) {
  for (const char* name : {"CO45_D90.DBF", "KIRITIMA.DBF", "LUX.DBF", "NATURALE.DBF", "SIDS.DBF"}) {
    TempDir dir;
    dir.CopyFixture(name);
    const std::string before = dir.Read(name);
    CorpusFacts facts = ReadCorpusFacts(dir.File(name));
    ASSERT_GT(facts.records, 0) << name;
    RunResult run =
        RunTalvorScript(dir.Path(), OpenBrowse({0}) + "{SNAP}B{SNAP}T" + "L{ENTER}" + facts.value +
                                        "{ENTER}{ENTER}{ENTER}Y" + SearchKeys(facts.firstMatch));
    ASSERT_EQ(run.shots.size(), 3u) << name << run.Describe();
    size_t shown = std::min(facts.width, 76);
    EXPECT_EQ(run.shots[0].Text(3, 8, shown), facts.first.substr(0, shown)) << name;
    int lastRow = facts.records < 10 ? facts.records + 7 : 16;
    EXPECT_EQ(run.shots[1].Text(3, lastRow, shown), facts.last.substr(0, shown)) << name;
    EXPECT_EQ(CursorRow(run.shots[1], BrowseHighlightAttribute), lastRow) << name;
    EXPECT_NE(run.shots[2].Row(22).find(" CONTINUE? "), std::string::npos) << name;
    EXPECT_EQ(ShownRecordNumber(run.shots[1]), facts.records) << name;
    EXPECT_EQ(run.shots[2].Text(12, 21, std::to_string(facts.firstMatch).size()),
              std::to_string(facts.firstMatch))
        << name << " value " << facts.value;
    EXPECT_EQ(dir.Read(name), before) << name;
  }
}

}  // namespace
