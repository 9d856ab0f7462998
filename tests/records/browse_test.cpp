// The browse window: movement at the edges of small and large tables, goto,
// what a row shows, and delete/recall writing only the flag byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include "records_support.h"

namespace {

struct MoveCase {
  int records;
  std::string keys;   // typed in the browse window
  int topRecord;      // record shown on row 8
  int cursorRow;      // the highlighted row
  int currentRecord;  // "Current Record Number"
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.records << " records, " << c.keys; }

class BrowseMovement : public ::testing::TestWithParam<MoveCase> {};

TEST_P(BrowseMovement, PageAndCursor) {
  const MoveCase& c = GetParam();
  TempDir dir;
  dir.Write("NUMBERS.DBF", NumberedTable(c.records));
  RunResult run = RunTalvorScript(dir.Path(), OpenBrowse({0}) + c.keys + "{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  const ScreenShot& shot = run.shots[0];
  EXPECT_EQ(RowRecord(shot, FirstBrowseRow), c.topRecord) << shot.Dump();
  EXPECT_EQ(CursorRow(shot, BrowseHighlightAttribute), c.cursorRow) << shot.Dump();
  EXPECT_EQ(RowRecord(shot, c.cursorRow), c.currentRecord) << shot.Dump();
  EXPECT_EQ(ShownRecordNumber(shot), c.currentRecord) << shot.Dump();
  // Rows below the last record stay blank; rows above it hold consecutive records.
  for (int row = FirstBrowseRow; row <= LastBrowseRow; ++row) {
    int expected = c.topRecord + row - FirstBrowseRow;
    EXPECT_EQ(RowRecord(shot, row), expected <= c.records ? expected : 0) << "row " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Edges, BrowseMovement,
    ::testing::Values(
        MoveCase{5, "", 1, 8, 1},
        MoveCase{5, Repeat("{DOWN}", 6), 1, 12, 5},  // Down on the last record does nothing
        MoveCase{5, "B", 1, 12, 5},
        MoveCase{5, "{PGDN}", 1, 8, 1},  // fewer than nine: stays on record 1
        MoveCase{5, "B{UP}{UP}T", 1, 8, 1},
        MoveCase{12, Repeat("{DOWN}", 4) + "{PGDN}", 4, 8, 4},   // the last nine, cursor on 4
        MoveCase{12, Repeat("{DOWN}", 3) + "{PGDN}", 1, 11, 4},  // 4 + 8 is the count: nothing
        MoveCase{100, "B", 92, 16, 100}, MoveCase{100, Repeat("{DOWN}", 4) + "{PGUP}", 1, 8, 1},
        MoveCase{100, "{PGDN}{PGDN}{PGUP}", 9, 8, 9},
        MoveCase{100, "{UP}{PGUP}", 1, 8, 1},               // nothing above record 1
        MoveCase{100, Repeat("{DOWN}", 9), 2, 16, 10},      // Down on row 16 scrolls
        MoveCase{100, "B" + Repeat("{UP}", 9), 91, 8, 91},  // Up on row 8 scrolls
        MoveCase{100, "G12{ENTER}", 12, 8, 12},
        MoveCase{100, "G12{ESC}", 12, 8, 12},  // converted whichever key ends it
        MoveCase{100, "{DOWN}G0{ENTER}", 1, 9, 2}, MoveCase{100, "{DOWN}G-3{ENTER}", 1, 9, 2},
        MoveCase{100, "{DOWN}G101{ENTER}", 1, 9, 2}, MoveCase{100, "{DOWN}G{ENTER}", 1, 9, 2},
        MoveCase{100, "G100{ENTER}", 100, 8, 100}));

TEST(Browse, ReopensOnTheRecordItWasLeftOnUntilFieldSelectEnds) {
  TempDir dir;
  dir.Write("NUMBERS.DBF", NumberedTable(600));
  RunResult run =
      RunTalvorScript(dir.Path(), OpenBrowse({0}) + "G500{ENTER}{ESC}B{SNAP}{ESC}{ESC}BSB{SNAP}");
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  EXPECT_EQ(ShownRecordNumber(run.shots[0]), 500);
  EXPECT_EQ(RowRecord(run.shots[0], FirstBrowseRow), 500);
  EXPECT_EQ(ShownRecordNumber(run.shots[1]), 1);
}

// Goto holds every digit of the record count, the window widening with it;
// under 1,000,000 records the six-cell entry in a 24-column window stays.
TEST(Browse, GotoTakesEveryDigitOfTheRecordCount) {
  // The table holds three records: a number typed with as many digits as
  // the count has, leading zeros and all, goes to record 3.
  struct {
    uint32_t count;
    std::string number;  // typed
    int rightFrame;      // the window's right frame column
  } cases[] = {{999999, "000003", 24},
               {3000000, "0000003", 25},
               {12345678, "00000003", 26},
               {4294967295u, "0000000003", 28}};
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("NUMBERS.DBF", WithRecordCount(NumberedTable(3), c.count));
    RunResult run =
        RunTalvorScript(dir.Path(), OpenBrowse({0}) + "G{SNAP}" + c.number + "{ENTER}{SNAP}");
    ASSERT_EQ(run.shots.size(), 2u) << c.count << run.Describe();
    const ScreenShot& open = run.shots[0];
    EXPECT_EQ(open.Character(c.rightFrame, 22), open.Character(1, 22)) << c.count << open.Dump();
    EXPECT_NE(open.Character(c.rightFrame - 1, 22), open.Character(1, 22)) << c.count;
    EXPECT_EQ(run.shots[1].Text(26, 23, 10), "3         ") << c.count << run.shots[1].Dump();
  }
}

// A table whose selected fields show the delete mark, a date, and fields cut at column 78.
std::string ShowTable() {
  return MakeTable({"NAME,C,10", "BORN,D,8", "NOTE,C,70", "WHEN,D,8", "FILL,C,71"},
                   {{"ALPHA", "19891225", std::string(70, 'x'), "20260102", std::string(71, 'f')},
                    {"*BETA", "        ", "short", "19000101", "g"}});
}

TEST(Browse, RowsShowDeleteMarkDatesAndCutAtColumn78) {
  TempDir dir;
  dir.Write("SHOW.DBF", ShowTable());
  RunResult run = RunTalvorScript(dir.Path(), OpenBrowse({0, 1, 2}) + "{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  const ScreenShot& shot = run.shots[0];
  EXPECT_EQ(shot.Text(1, 6, 26), "D NAME       BORN     NOTE");
  EXPECT_EQ(shot.Text(1, 7, 24), "- ---------- -------- --");
  EXPECT_EQ(shot.Text(1, 8, 1), "N");
  EXPECT_EQ(shot.Text(3, 8, 10), "ALPHA     ");
  EXPECT_EQ(shot.Text(14, 8, 8), "12/25/89");
  // NOTE starts at column 23 and is cut so that its last character is in column 78.
  EXPECT_EQ(shot.Text(23, 8, 56), std::string(56, 'x'));
  EXPECT_NE(shot.Character(79, 8), 'x');
  EXPECT_EQ(shot.Text(1, 9, 1), "Y");
  EXPECT_EQ(shot.Text(14, 9, 8), "  /  /  ");
  // Only the written cells take the cursor colour: column 2 and the gaps do not.
  EXPECT_EQ(shot.Attribute(1, 8), BrowseHighlightAttribute);
  EXPECT_EQ(shot.Attribute(2, 8), BrowseAttribute);
  EXPECT_EQ(shot.Attribute(13, 8), BrowseAttribute);
  EXPECT_EQ(shot.Attribute(1, 9), BrowseAttribute);
}

TEST(Browse, DateStartingInColumn75ShowsItsFirstFourCharacters) {
  TempDir dir;
  dir.Write("SHOW.DBF", ShowTable());
  // FILL (71 wide) at column 3 puts WHEN at column 75.
  RunResult run = RunTalvorScript(dir.Path(), OpenBrowse({4, 3}) + "{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  EXPECT_EQ(run.shots[0].Text(75, 8, 4), "01/0");
  EXPECT_EQ(run.shots[0].Text(75, 6, 4), "WHEN");
}

TEST(Browse, WithNoFieldSelectedRowsShowOnlyTheDeleteColumn) {
  TempDir dir;
  dir.Write("SHOW.DBF", ShowTable());
  RunResult run = RunTalvorScript(dir.Path(), "B{SNAP}B{SNAP}");
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  EXPECT_EQ(run.shots[0].Text(34, 23, 3), "  2");
  const ScreenShot& shot = run.shots[1];
  EXPECT_EQ(shot.Text(1, 6, 78), "D" + std::string(77, ' '));
  EXPECT_EQ(shot.Text(1, 7, 78), "-" + std::string(77, ' '));
  EXPECT_EQ(shot.Text(1, 8, 78), "N" + std::string(77, ' '));
  EXPECT_EQ(shot.Text(1, 9, 78), "Y" + std::string(77, ' '));
}

// Delete and recall write the flag byte alone; leaving field-select mode
// then stamps today into the header, which an edit alone never does.
TEST(Browse, DeleteAndRecallWriteOnlyTheFlagAndStampTheHeaderOnLeaving) {
  const std::string before =
      MakeTable({"NAME,C,10", "AGE,N,3"}, {{"ANN", "30"}, {"*BOB", "41"}, {"CY", "7"}});
  const size_t header = 32 * 3 + 1, length = 14;
  struct {
    std::string leave;
    std::vector<size_t> changed;
  } cases[] = {
      {"", {header, header + length}},               // input ends inside the browse
      {"{ESC}{ESC}", {3, header, header + length}},  // header day 1 becomes 22
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("PEOPLE.DBF", before);
    RunResult run = RunTalvorScript(dir.Path(), OpenBrowse({0}) + "D{DOWN}D{SNAP}" + c.leave);
    ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
    EXPECT_EQ(run.shots[0].Text(1, 8, 1), "Y");
    EXPECT_EQ(run.shots[0].Text(1, 9, 1), "N");
    std::string after = dir.Read("PEOPLE.DBF");
    EXPECT_EQ(ChangedOffsets(before, after), c.changed) << c.leave;
    EXPECT_EQ(after[header], '*');
    EXPECT_EQ(after[header + length], ' ');
    // The harness clock says 2026-12-22: years since 1900, month, day.
    if (!c.leave.empty()) { EXPECT_EQ(after.substr(1, 3), std::string("\x7e\x0c\x16", 3)); }
  }
}

TEST(Browse, EditAloneLeavesTheHeaderDate) {
  TempDir dir;
  std::string before = MakeTable({"NAME,C,10"}, {{"ANN"}});
  dir.Write("PEOPLE.DBF", before);
  RunResult run = RunTalvorScript(dir.Path(), OpenBrowse({0}) + "EZ{ENTER}Y{ESC}{ESC}");
  std::string after = dir.Read("PEOPLE.DBF");
  EXPECT_EQ(after.substr(0, 32), before.substr(0, 32));
  EXPECT_EQ(after.substr(32 * 2 + 1, 11), " ZNN       ");
}

// Runs a script on a table the program may read but not write.  As root the
// permission bits do not refuse writing, so the run drops to nobody.
RunResult RunOnReadOnlyTable(TempDir& dir, const std::string& name, const std::string& script,
                             std::string* messageRow) {
  chmod(dir.File(name).c_str(), 0444);
  if (geteuid() != 0) {
    RunResult run = RunTalvorScript(dir.Path(), script);
    if (!run.shots.empty()) *messageRow = run.shots[0].Row(23);
    return run;
  }
  chmod(dir.Path().c_str(), 0777);
  pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    RunResult run = RunTalvorScript(dir.Path(), script);
    std::ofstream out(dir.File("row.txt"), std::ios::binary);
    out << (run.shots.empty() ? run.Describe() : run.shots[0].Row(23));
    out.close();
    _exit(out ? 0 : 3);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  *messageRow = dir.Read("row.txt");
  return RunResult{};
}

TEST(Browse, ReadOnlyTableIsBrowsedButDeleteAndEditAreRefused) {
  for (const char* key : {"D", "E"}) {
    TempDir dir;
    std::string before = MakeTable({"NAME,C,10"}, {{"ANN"}, {"BOB"}});
    dir.Write("LOCKED.DBF", before);
    std::string messageRow;
    RunOnReadOnlyTable(dir, "LOCKED.DBF",
                       OpenBrowse({0}) + "{DOWN}" + key + "{SNAP}{ESC}{ESC}{ESC}", &messageRow);
    EXPECT_NE(messageRow.find("DBF File Is Read-Only."), std::string::npos) << key << messageRow;
    EXPECT_EQ(dir.Read("LOCKED.DBF"), before) << key;
  }
}

}  // namespace
