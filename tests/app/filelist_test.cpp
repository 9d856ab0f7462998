// The file list as a user drives it: sorting, highlight keeping across a
// re-read, movement and paging, tags, the mask, and odd directory entries.
#include <gtest/gtest.h>
#include <string>

#include <filesystem>

#include "app_support.h"

namespace {

// Names shown on the 11 pane rows, from row 0.
std::vector<std::string> PaneNames(const ScreenShot& shot) {
  std::vector<std::string> names;
  for (int row = 0; row < 11; row++) names.push_back(PaneName(shot, row));
  return names;
}

std::string Numbered(int i) {
  char name[16];
  snprintf(name, sizeof name, "F%02d.DBF", i);
  return name;
}

TEST(FileListSort, ByNameBytesWhateverTheCaseOnDisk) {
  TempDir dir;
  for (const char* name : {"zulu.dbf", "MIKE.DBF", "A_B.DBF", "ALPHA.DBF", "A.DBF", "1990.DBF"})
    dir.Write(name, SmallTable());
  dir.Write("TALVOR.CLR", DistinctColourFile());
  RunResult run = RunTalvorScript(dir.Path(), "{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  std::vector<std::string> expected = {"1990.DBF", "A.DBF", "ALPHA.DBF", "A_B.DBF", "MIKE.DBF", "ZULU.DBF"};
  expected.resize(11);
  EXPECT_EQ(PaneNames(run.shots[0]), expected);
}

// Where the highlight stands after a list of moves: pane row, and the names.
struct MoveCase {
  int files;
  const char* keys;
  int row;               // the highlighted pane row
  int topEntry;          // the entry shown on pane row 0
  int highlightedEntry;  // the entry on the highlighted row
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.files << " files, keys " << c.keys; }

class FileListMoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(FileListMoveTest, HighlightLandsWhereExpected) {
  const MoveCase& c = GetParam();
  TempDir dir;
  MakeNumberedTables(dir, c.files);
  RunResult run = RunTalvorScript(dir.Path(), std::string(c.keys) + "{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  const ScreenShot& shot = run.shots[0];
  EXPECT_EQ(HighlightedPaneRow(shot), c.row) << shot.Dump();
  EXPECT_EQ(PaneName(shot, 0), Numbered(c.topEntry)) << shot.Dump();
  EXPECT_EQ(PaneName(shot, c.row), Numbered(c.highlightedEntry)) << shot.Dump();
  int shown = std::min(11, c.files - c.topEntry);
  for (int row = 0; row < 11; row++)
    EXPECT_EQ(PaneName(shot, row), row < shown ? Numbered(c.topEntry + row) : "") << row;
}

const std::string Down10 = "{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}";

INSTANTIATE_TEST_SUITE_P(
    Moves, FileListMoveTest,
    ::testing::Values(
        MoveCase{5, "{UP}{PGUP}", 0, 0, 0},                            // nothing above the first
        MoveCase{5, "{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}", 4, 0, 4},  // Down stops at the last
        MoveCase{5, "{PGDN}", 0, 4, 4},                                // PgDn lands on the last
        MoveCase{5, "{DOWN}{PGDN}{PGDN}", 0, 4, 4},                    // and stays there
        MoveCase{5, "{PGDN}{PGUP}", 0, 0, 0},
        MoveCase{11, "{DOWN}{DOWN}{PGDN}", 0, 10, 10},
        MoveCase{11, Down10.c_str(), 10, 0, 10},                       // no scroll within the pane
        MoveCase{30, "{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}",
                 10, 1, 11},                                           // Down on row 10 scrolls
        MoveCase{30, "{PGDN}{PGDN}{UP}", 0, 19, 19},                   // Up on row 0 scrolls
        MoveCase{30, "{PGDN}{DOWN}{PGDN}{DOWN}{DOWN}{DOWN}", 3, 21, 24},  // index 24 on row 3
        MoveCase{30, "{PGDN}{DOWN}{PGDN}{DOWN}{DOWN}{DOWN}{PGDN}", 0, 29, 29},
        MoveCase{30, "{PGDN}{DOWN}{PGDN}{DOWN}{DOWN}{DOWN}{PGDN}{PGUP}", 0, 19, 19},
        MoveCase{30, "{PGDN}{DOWN}{DOWN}{PGUP}", 0, 2, 2}),
    [](const ::testing::TestParamInfo<MoveCase>& info) {
      return std::to_string(info.param.files) + "Files_" + std::to_string(info.index);
    });

// Re-reading the directory (M and Enter keeps the mask) keeps the file on
// its row; a name that does not begin with a letter goes back to the top.
TEST(FileListReread, KeepsTheHighlightedFileOnItsRow) {
  TempDir dir;
  MakeNumberedTables(dir, 30);
  // Entry 16 on row 0 (PgDn, six Downs, PgUp, PgDn), then four rows down.
  RunResult run = RunTalvorScript(dir.Path(), "{PGDN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{PGUP}{PGDN}"
                                              "{DOWN}{DOWN}{DOWN}{DOWN}{SNAP}M{ENTER}{SNAP}");
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  EXPECT_EQ(PaneName(run.shots[0], 4), "F20.DBF") << run.shots[0].Dump();
  EXPECT_EQ(HighlightedPaneRow(run.shots[0]), 4);
  EXPECT_EQ(PaneName(run.shots[1], 0), "F16.DBF") << run.shots[1].Dump();
  EXPECT_EQ(PaneName(run.shots[1], 4), "F20.DBF");
  EXPECT_EQ(HighlightedPaneRow(run.shots[1]), 4);
  EXPECT_EQ(run.shots[1].Text(18, 1, 8), "F20.DBF ");
}

TEST(FileListReread, NameStartingWithADigitGoesToTheTop) {
  TempDir dir;
  dir.Write("0000.DBF", SmallTable());
  dir.Write("1990.DBF", SmallTable());
  dir.Write("ZED.DBF", SmallTable());
  dir.Write("TALVOR.CLR", DistinctColourFile());
  RunResult run = RunTalvorScript(dir.Path(), "{DOWN}{SNAP}M{ENTER}{SNAP}{DOWN}{DOWN}M{ENTER}{SNAP}");
  ASSERT_EQ(run.shots.size(), 3u) << run.Describe();
  EXPECT_EQ(HighlightedPaneRow(run.shots[0]), 1);
  EXPECT_EQ(HighlightedPaneRow(run.shots[1]), 0);
  EXPECT_EQ(run.shots[1].Text(18, 1, 9), "0000.DBF ");
  EXPECT_EQ(HighlightedPaneRow(run.shots[2]), 2);  // ZED.DBF begins with a letter
  EXPECT_EQ(run.shots[2].Text(18, 1, 8), "ZED.DBF ");
}

// The header panel's name: a long real name is cut with "~", a name that
// differs from its listing only in case shows as listed, and N starts
// from the alias, the name every typed name goes by.
TEST(FileListRealNames, CutWithATildeAndAliasForTyping) {
  TempDir dir;
  const std::string longName = "a_table_name_of_fifty_characters_for_the_header.dbf";
  dir.Write(longName, SmallTable());
  dir.Write("people.dbf", SmallTable());
  RunResult run = RunTalvorScript(dir.Path(), "{SNAP}{DOWN}S{SNAP}{UP}SN{SNAP}{ESC}{SNAP}");
  ASSERT_EQ(run.shots.size(), 4u) << run.Describe();
  EXPECT_EQ(PaneName(run.shots[0], 0), "A_TABL~1.DBF");
  EXPECT_EQ(run.shots[0].Text(18, 1, 41), longName.substr(0, 39) + "~ ");
  EXPECT_EQ(run.shots[1].Text(18, 1, 41), "PEOPLE.DBF" + std::string(31, ' '));
  EXPECT_EQ(run.shots[2].Text(18, 1, 41), "A_TABL~1.DBF" + std::string(29, ' '));
  EXPECT_EQ(run.shots[3].Text(18, 1, 13), "A_TABL~1.DBF ");
}

TEST(FileListTags, TagUntagAllAndLostOnReread) {
  TempDir dir;
  MakeNumberedTables(dir, 4);
  RunResult run = RunTalvorScript(
      dir.Path(), "T{DOWN}t{SNAP}U{SNAP}{CTRL-T}{SNAP}{CTRL-U}{SNAP}{CTRL-T}S{SNAP}M{ENTER}{SNAP}");
  ASSERT_EQ(run.shots.size(), 6u) << run.Describe();
  auto tags = [](const ScreenShot& shot) {
    std::string marks;
    for (int row = 0; row < 4; row++) marks += shot.Character(46, 7 + row) == 0x04 ? 'T' : shot.Character(46, 7 + row) == ' ' ? '-' : '?';
    return marks;
  };
  EXPECT_EQ(tags(run.shots[0]), "TT--");
  EXPECT_EQ(tags(run.shots[1]), "T---");
  EXPECT_EQ(tags(run.shots[2]), "TTTT");
  EXPECT_EQ(tags(run.shots[3]), "----");
  EXPECT_EQ(tags(run.shots[4]), "TTTT");  // S shows the structure, tags stay
  EXPECT_EQ(tags(run.shots[5]), "----");  // a re-read brings every entry back untagged
  EXPECT_EQ(HighlightedPaneRow(run.shots[2]), 1);
  EXPECT_EQ(run.shots[0].Attribute(46, 8), SlotColour(DbfFilesHighlighted));
}

TEST(FileListMask, MemMaskSwitchesLabelsAndTxtIsRefused) {
  TempDir dir;
  MakeNumberedTables(dir, 2);
  dir.Write("VARS.MEM", std::string("\x1A", 1));
  dir.Write("NOTE.TXT", "text");
  RunResult run = RunTalvorScript(dir.Path(), "M*.TXT{ENTER}{SNAP}M*.MEM{ENTER}{SNAP}M*.dbf{ENTER}{SNAP}");
  ASSERT_EQ(run.shots.size(), 3u) << run.Describe();
  const ScreenShot& refused = run.shots[0];
  EXPECT_EQ(refused.Text(47, 5, 12), "*.DBF       ");
  EXPECT_EQ(PaneName(refused, 0), "F00.DBF");
  EXPECT_EQ(refused.Text(2, 1, 15), "DBF File Name :");

  const ScreenShot& mem = run.shots[1];
  EXPECT_EQ(mem.Text(47, 5, 12), "*.MEM       ");
  EXPECT_EQ(mem.Text(60, 5, 19), "MEM Size  MEM Date ");
  EXPECT_EQ(mem.Text(1, 5, 44), "Name       T  Len  Dec Data                 ");
  EXPECT_EQ(mem.Text(1, 6, 44), "---------- - ----- --- ---------------------");
  EXPECT_EQ(mem.Text(2, 1, 16), "MEM File Name : ");
  EXPECT_EQ(mem.Text(63, 1, 10), "MEM Vars :");
  EXPECT_EQ(mem.Text(2, 2, 66), std::string(60, ' ') + "Size :");
  EXPECT_EQ(mem.Text(2, 3, 76), std::string(76, ' '));
  EXPECT_EQ(PaneName(mem, 0), "VARS.MEM");
  EXPECT_EQ(PaneName(mem, 1), "");
  EXPECT_EQ(mem.Attribute(60, 5), SlotColour(ModeWindowSelectOn));
  EXPECT_EQ(mem.Attribute(1, 5), SlotColour(ModeWindowSelectOff));

  const ScreenShot& back = run.shots[2];
  EXPECT_EQ(back.Text(47, 5, 12), "*.DBF       ");
  EXPECT_EQ(back.Text(60, 5, 19), "DBF Size  DBF Date ");
  EXPECT_EQ(back.Text(2, 1, 15), "DBF File Name :");
  EXPECT_EQ(PaneName(back, 1), "F01.DBF");
}

TEST(FileListMask, EscKeepsTheMaskAndAPatternNarrowsTheList) {
  TempDir dir;
  for (const char* name : {"APPLE.DBF", "AXE.DBF", "BOX.DBF"}) dir.Write(name, SmallTable());
  RunResult run = RunTalvorScript(dir.Path(), "MB*{ESC}{SNAP}MA*.DBF{ENTER}{SNAP}");
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  EXPECT_EQ(run.shots[0].Text(47, 5, 12), "*.DBF       ");
  EXPECT_EQ(PaneName(run.shots[0], 2), "BOX.DBF");
  EXPECT_EQ(run.shots[1].Text(47, 5, 12), "A*.DBF      ");
  EXPECT_EQ(PaneName(run.shots[1], 1), "AXE.DBF");
  EXPECT_EQ(PaneName(run.shots[1], 2), "");
}

TEST(FileListEmpty, BlankPaneAndKeysDoNothing) {
  TempDir dir;
  dir.Write("TALVOR.CLR", DistinctColourFile());
  RunResult run = RunTalvorScript(dir.Path(), "{SNAP}{DOWN}{UP}{PGDN}{PGUP}T{CTRL-T}S{SNAP}");
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  for (const ScreenShot& shot : run.shots) {
    for (int row = 7; row <= 17; row++) EXPECT_EQ(shot.Text(46, row, 33), std::string(33, ' ')) << row;
    EXPECT_EQ(shot.Text(18, 1, 40), std::string(40, ' '));
    EXPECT_EQ(shot.Text(1, 7, 44), std::string(44, ' '));
    EXPECT_EQ(shot.Text(75, 1, 3), "  0");
  }
  EXPECT_EQ(run.shots[1].Row(12), run.shots[0].Row(12));
  EXPECT_EQ(run.exitStatus, 3) << run.Describe();
}

// A table beyond 4 GiB has a ten-digit size: its row reaches column 78
// with the date whole, the header panel shows it in full, and once the
// next file is shown or the row scrolls away no digit stays behind.
TEST(FileListOddEntries, TenDigitSizeLeavesNothingBehind) {
  TempDir dir;
  MakeNumberedTables(dir, 12);
  std::filesystem::resize_file(dir.File("F00.DBF"), 5368709120ull);  // sparse
  SetFileDate(dir.File("F00.DBF"), 2026, 12, 22);  // resizing stamps today
  std::string tenDowns;
  for (int i = 0; i < 10; i++) tenDowns += "{DOWN}";
  RunResult run = RunTalvorScript(dir.Path(), "{SNAP}{DOWN}S{SNAP}" + tenDowns + "{SNAP}");
  ASSERT_EQ(run.shots.size(), 3u) << run.Describe();
  EXPECT_EQ(run.shots[0].Text(46, 7, 33), " F00.DBF      5368709120 12/22/26") << run.shots[0].Dump();
  EXPECT_EQ(run.shots[0].Text(69, 2, 10), "5368709120");
  EXPECT_EQ(run.shots[0].Character(79, 7), 0xBA);
  char small[16];
  snprintf(small, sizeof small, "%9zu ", SmallTable().size());
  EXPECT_EQ(run.shots[1].Text(69, 2, 10), small);
  EXPECT_EQ(PaneName(run.shots[2], 0), "F01.DBF") << run.shots[2].Dump();
  for (int row = 7; row <= 17; row++) EXPECT_EQ(run.shots[2].Character(78, row), ' ') << row;
}

// A file that does not load shows no header values, not those of the
// file shown before it: its header panel looks as if it had been the only
// entry, and a list that becomes empty looks like an empty directory's.
TEST(FileListOddEntries, WhatDoesNotLoadShowsNoHeaderValues) {
  TempDir dir;
  dir.Write("A.DBF", MakeTable({"NAME,C,10", "CODE,N,4"}, {{"ANN", "1"}, {"BOB", "2"}}));
  std::filesystem::create_directory(dir.File("B.DBF"));
  RunResult run = RunTalvorScript(dir.Path(), "{DOWN}S{SNAP}MNONE*.DBF{ENTER}{SNAP}");
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  TempDir alone, empty;
  std::filesystem::create_directory(alone.File("B.DBF"));
  RunResult directoryOnly = RunTalvorScript(alone.Path(), "{SNAP}");
  RunResult nothing = RunTalvorScript(empty.Path(), "{SNAP}");
  ASSERT_EQ(directoryOnly.shots.size(), 1u) << directoryOnly.Describe();
  ASSERT_EQ(nothing.shots.size(), 1u) << nothing.Describe();
  for (int row = 1; row <= 3; row++) {
    EXPECT_EQ(run.shots[0].Row(row), directoryOnly.shots[0].Row(row)) << row;
    EXPECT_EQ(run.shots[1].Row(row), nothing.shots[0].Row(row)) << row;
  }
}

TEST(FileListOddEntries, DirectoryNamedLikeATable) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("OLD.DBF"));
  dir.Write("ZZZ.DBF", MakeTable({"NAME,C,8"}, {}));
  RunResult run = RunTalvorScript(dir.Path(), "{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  const ScreenShot& shot = run.shots[0];
  EXPECT_EQ(shot.Text(46, 7, 23), " OLD.DBF              0") << shot.Dump();
  EXPECT_EQ(shot.Text(18, 1, 8), "OLD.DBF ");
  EXPECT_EQ(shot.Text(69, 2, 9), "        0");
  EXPECT_EQ(shot.Text(75, 1, 3), "  0");
  EXPECT_EQ(shot.Text(1, 7, 44), std::string(44, ' '));
  EXPECT_EQ(PaneName(shot, 1), "ZZZ.DBF");
}

}  // namespace

namespace {

// Far more tables than the list first holds: every one is listed, the
// page keys reach the last and come back to the first, and tag-all tags
// the last as well.
TEST(FileListLarge, TenThousandTablesAreAllListedPagedAndTagged) {
  TempDir dir;
  char name[16];
  for (int i = 0; i < 10000; i++) {
    snprintf(name, sizeof name, "T%04d.DBF", i);
    dir.Write(name, "");
  }
  dir.Write("TALVOR.CLR", DistinctColourFile());
  std::string down, up;
  for (int i = 0; i < 1000; i++) down += "{PGDN}", up += "{PGUP}";
  RunResult run = RunTalvorScript(dir.Path(), down + "{SNAP}{DOWN}{DOWN}{SNAP}{CTRL-T}{SNAP}" + up + "{UP}{SNAP}");
  ASSERT_EQ(run.shots.size(), 4u) << run.Describe();
  EXPECT_EQ(PaneName(run.shots[0], 0), "T9999.DBF") << run.shots[0].Dump();
  EXPECT_EQ(PaneName(run.shots[0], 1), "");
  EXPECT_EQ(run.shots[1].Row(7), run.shots[0].Row(7));  // Down past the last does nothing
  EXPECT_EQ(run.shots[2].Character(46, 7), 0x04);
  EXPECT_EQ(PaneName(run.shots[3], 0), "T0000.DBF");
  EXPECT_EQ(HighlightedPaneRow(run.shots[3]), 0);
  EXPECT_EQ(run.shots[3].Character(46, 7), 0x04);
  EXPECT_EQ(run.shots[3].Character(46, 17), 0x04);  // T0010.DBF
}

// A run over the tagged tables goes over every one of them, the 513th and
// those after it included: deleting them all leaves no table behind.
TEST(FileListLarge, TagAllThenDeleteRemovesEveryTable) {
  TempDir dir;
  char name[16];
  for (int i = 0; i < 600; i++) {
    snprintf(name, sizeof name, "T%03d.DBF", i);
    dir.Write(name, SmallTable());
  }
  RunResult run = RunTalvorScript(dir.Path(), "{CTRL-T}2DY{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  int left = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    left += entry.path().extension() == ".DBF" ? 1 : 0;
  EXPECT_EQ(left, 0) << run.shots[0].Dump();
}

}  // namespace
