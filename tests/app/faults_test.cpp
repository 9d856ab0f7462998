// Every writer under fault injection: each file call of the command fails
// in turn (once, then for good), and the data must survive, the failure
// be shown and no file be left open.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/faults.h"

namespace {

const std::string Table =
    MakeTable({"NAME,C,10", "AGE,N,3,0"}, {{"ALICE", "30"}, {"*BOB", "41"}, {"CAROL", "7"}});

void WriteTable(TempDir& dir) { dir.Write("T.DBF", Table); }

// A memory file of one character variable, CITY = "Rome".
void WriteMemFile(TempDir& dir) {
  std::string entry(32, '\0');
  entry.replace(0, 4, "CITY");
  entry[11] = static_cast<char>(0xC3);
  entry[16] = 5;
  dir.Write("V.MEM", entry + std::string("Rome\0", 5) + "\x1a");
}

RunOptions DevicesToFiles(const TempDir& dir) {
  RunOptions options;
  options.environment = {{"TALVOR_LPT1", dir.File("LPT1.OUT")}};
  return options;
}

// The bytes a run of the script without failures leaves in T.DBF.
std::string CleanTable(const std::string& script) {
  TempDir dir;
  WriteTable(dir);
  (void)RunTalvorScript(dir.Path(), script);
  return dir.Read("T.DBF");
}

const std::string ClearScript = "F{DOWN}{ENTER}{ENTER}5{ENTER}{ENTER}{ESC}{ARM}WC{ENTER}Y{ENTER}    ";

// The cleared table's header written over the old one, its records not
// yet cut off (or not yet known to be on the disk).
bool ClearedHeaderFirst(const TempDir& dir) {
  static const std::string cleared = CleanTable(ClearScript);
  return dir.Read("T.DBF").compare(0, cleared.size(), cleared) == 0;
}

// The first record's delete flag written, the header date not yet.
bool FirstRecordDeleted(const TempDir& dir) {
  std::string bytes = dir.Read("T.DBF");
  std::string expected = Table;
  expected[97] = '*';
  return bytes == expected;
}

struct WriterCase {
  const char* name;
  void (*setUp)(TempDir&);
  std::string script;
  std::vector<std::string> originals;
  RunOptions (*options)(const TempDir&) = nullptr;
  bool (*partial)(const TempDir&) = nullptr;
};

void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

class FaultInjection : public ::testing::TestWithParam<WriterCase> {};

TEST_P(FaultInjection, DataSurvivesAndTheFailureIsShown) {
  const WriterCase& c = GetParam();
  FaultScenario scenario;
  scenario.setUp = c.setUp;
  scenario.script = c.script;
  scenario.originals = c.originals;
  if (c.options != nullptr) scenario.options = c.options;
  if (c.partial != nullptr) scenario.partial = c.partial;
  FaultFigures figures = InjectFaults(scenario);
  EXPECT_GT(figures.runs, 0);
  std::printf("[ faults   ] %s: %d failures injected, %d survived\n", c.name, figures.runs,
              figures.survived);
}

const std::string Trailer = "    ";  // keys that dismiss an error box, or do nothing

INSTANTIATE_TEST_SUITE_P(
    Writers, FaultInjection,
    ::testing::Values(
        WriterCase{"WriteInPlace", WriteTable, "FFULL      {ENTER}{ESC}{ARM}W" + Trailer, {"T.DBF"}},
        WriterCase{"WriteNewTable", WriteTable,
                   "CNnew{ENTER}FNAME{ENTER}C{ENTER}30{ENTER}{ESC}{ARM}W" + Trailer, {"T.DBF"}},
        WriterCase{"WriteThenClear", WriteTable, ClearScript, {"T.DBF"}, nullptr, ClearedHeaderFirst},
        WriterCase{"Restructure", WriteTable,
                   "F{DOWN}{ENTER}{ENTER}5{ENTER}{ENTER}{ESC}{ARM}WR{ENTER}Y{ENTER}" + Trailer, {"T.DBF"}},
        WriterCase{"RecordEdit", WriteTable, "BSB{ARM}EZ{ENTER}Y" + Trailer + "{ESC}{ESC}" + Trailer,
                   {"T.DBF"}},
        WriterCase{"DeleteFlag", WriteTable, "BSB{ARM}D" + Trailer + "{ESC}{ESC}" + Trailer, {"T.DBF"},
                   nullptr, FirstRecordDeleted},
        WriterCase{"StructureReport", WriteTable, "{ARM}P{ENTER}" + Trailer, {"T.DBF"}, DevicesToFiles},
        WriterCase{"RecordReport", WriteTable, "BSB{ARM}PS" + Trailer + "{ESC}{ESC}" + Trailer, {"T.DBF"},
                   DevicesToFiles},
        WriterCase{"Pack", WriteTable, "2{ARM}P" + Trailer + "1", {"T.DBF"}},
        WriterCase{"MemFileWrite", WriteMemFile, "M*.MEM{ENTER}{LEFT}FOslo {ENTER}{ARM}{RIGHT}Y" + Trailer,
                   {"V.MEM"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
