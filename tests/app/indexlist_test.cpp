// The index file list window: its rows in pattern order with dates and
// keys, paging, leaving, and the printed list with its page breaks.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../indexes/index_bytes.h"
#include "app_support.h"
#include "support/golden.h"

namespace {

constexpr unsigned ListColour = 0x2E;  // SlotColour(BrowseWindow) under the distinct colour file

// A directory with one table and the distinct colour file.
void MakeListDirectory(TempDir& dir) {
  // The table and the colour file match none of the index patterns, so the list holds just what a
  // test adds.
  dir.Write("ALPHA.DBF", SmallTable());
  dir.Write("TALVOR.CLR", DistinctColourFile());
}

// The name of the entry on screen row 8 + i, blanks trimmed.
std::string EntryName(const ScreenShot& shot, int i) {
  // The name column is 12 wide, enough for an 8.3 name. A blank row gives an empty string, which
  // the paging test relies on.
  std::string name = shot.Text(1, 8 + i, 12);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// One file of each pattern plus a second .NTX shows both orders at once: by pattern (.NTX, .NDX,
// .IDX), then by name inside a pattern. The dates are set by hand because the recorded screen
// contains them.
TEST(IndexListScreens, WholeWindow) {
  TempDir dir;
  MakeListDirectory(dir);
  dir.Write("custname.ntx", NtxFile("UPPER(NAME)"));
  // This key is 60 characters long, four more than the 56 cells of the key column, so the row must
  // end in STR(CUST.
  dir.Write("ORDERS.NTX", NtxFile("UPPER(LASTNAME)+UPPER(FIRSTNAME)+DTOS(BIRTHDAY)+STR(CUSTNUM)"));
  dir.Write("CUSTID.NDX", NdxFile("CUSTNO+NAME"));
  dir.Write("PARTS.IDX", IdxFile("PARTNO"));
  SetFileDate(dir.File("custname.ntx"), 2001, 3, 15);
  SetFileDate(dir.File("ORDERS.NTX"), 1999, 12, 31);
  SetFileDate(dir.File("CUSTID.NDX"), 2026, 7, 4);
  SetFileDate(dir.File("PARTS.IDX"), 1989, 11, 6);
  RunResult run = RunTalvorScript(dir.Path(), "2I{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  const ScreenShot& shot = run.shots[0];
  ExpectRecordedScreen("index_list", shot, dir);
  // The points of the layout the file above must hold, named.
  // The directory gives names in their order on disk: upper case first.
  EXPECT_EQ(shot.Text(23, 8, 56), "UPPER(LASTNAME)+UPPER(FIRSTNAME)+DTOS(BIRTHDAY)+STR(CUST");
  // The file was written in lower case but is shown in capitals. Its name, date and key fill 33
  // cells, and the 45 blanks check the rest of the row up to the frame.
  EXPECT_EQ(shot.Text(1, 9, 78), "CUSTNAME.NTX 03/15/01 UPPER(NAME)" + std::string(45, ' '));
  EXPECT_EQ(shot.Text(1, 10, 33), "CUSTID.NDX   07/04/26 CUSTNO+NAME");
  EXPECT_EQ(shot.Text(1, 11, 28), "PARTS.IDX    11/06/89 PARTNO");
  EXPECT_EQ(shot.Attribute(23, 10), ListColour);
}

TEST(IndexList, EmptyDirectoryShowsHeadingsOnly) {
  TempDir dir;
  MakeListDirectory(dir);
  RunResult run = RunTalvorScript(dir.Path(), "2I{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  EXPECT_EQ(run.shots[0].Text(1, 6, 33), " INDEX-NAME    DATE   KEY-MAKE-UP");
  // Rows 8 to 16 are the nine entry rows. Even without entries they must be blank and in the
  // list's colour, so nothing of the screen beneath shows through.
  for (int row = 8; row <= 16; ++row) {
    EXPECT_EQ(run.shots[0].Text(1, row, 78), std::string(78, ' ')) << row;
    EXPECT_EQ(run.shots[0].Attribute(40, row), ListColour) << row;
  }
}

// Seven .NTX and five .IDX files make twelve entries. The first page takes all seven and K00 and
// K01, the second the remaining three, and one more N goes past the end to a blank page. Both N
// and n turn the page.
TEST(IndexList, NinePerPageThenTheRestThenAnEmptyPage) {
  TempDir dir;
  MakeListDirectory(dir);
  char name[16];
  for (int i = 0; i < 12; ++i) {
    std::snprintf(name, sizeof name, "K%02d.%s", i, i < 5 ? "IDX" : "NTX");
    // Each file's key is its own name, so a row that pairs a name with another file's key is
    // caught.
    dir.Write(name, i < 5 ? IdxFile(name) : NtxFile(name));
  }
  RunResult run = RunTalvorScript(dir.Path(), "2I{SNAP}N{SNAP}n{SNAP}");
  ASSERT_EQ(run.shots.size(), 3u) << run.Describe();
  // All .NTX first (K05-K11), then the .IDX (K00-K04).
  const char* pages[3][9] = {{"K05.NTX", "K06.NTX", "K07.NTX", "K08.NTX", "K09.NTX", "K10.NTX",
                              "K11.NTX", "K00.IDX", "K01.IDX"},
                             {"K02.IDX", "K03.IDX", "K04.IDX", "", "", "", "", "", ""},
                             {"", "", "", "", "", "", "", "", ""}};
  for (int page = 0; page < 3; ++page)
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(EntryName(run.shots[page], i), pages[page][i]) << "page " << page << " row " << i;
      // Blank rows have no key to compare; their empty name has been checked just above.
      if (pages[page][i][0] != '\0') {
        EXPECT_EQ(run.shots[page].Text(23, 8 + i, 7), pages[page][i]) << "key of " << pages[page][i];
      }
    }
}

TEST(IndexList, ReadOnlyFileIsListedWithoutItsKey) {
  TempDir dir;
  MakeListDirectory(dir);
  dir.Write("LOCKED.NDX", NdxFile("CUSTNO"));
  dir.Write("OPEN.NDX", NdxFile("NAME"));
  // The date has to be set before chattr, since an immutable file refuses a change of its times.
  SetFileDate(dir.File("LOCKED.NDX"), 2020, 2, 29);
  const std::string locked = dir.File("LOCKED.NDX");
  // The immutable attribute stops writing even for root, whom plain permission bits would not
  // stop. Setting it needs privilege and a file system that supports it, so the test is skipped
  // where the command fails.
  if (std::system(("chattr +i '" + locked + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "no way to make a file read-only for this user here";
  // Keep assertions that return early out of the stretch between here and the chattr -i below: the
  // attribute would stay set, and the temporary directory could not be removed.
  RunResult run = RunTalvorScript(dir.Path(), "2I{SNAP}");
  (void)std::system(("chattr -i '" + locked + "' 2>/dev/null").c_str());
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  // Name and date take 22 cells, and the 56 blanks are the whole key column.
  EXPECT_EQ(run.shots[0].Text(1, 8, 78), "LOCKED.NDX   02/29/20 " + std::string(56, ' '));
  EXPECT_EQ(run.shots[0].Text(1, 9, 8), "OPEN.NDX");
  EXPECT_EQ(run.shots[0].Text(23, 9, 5), "NAME ");
}

TEST(IndexList, LeavingShowsTheFirstMenuAgain) {
  // The snapshot before 2 is the reference: after leaving, every cell must be back as it was,
  // colours included.
  for (const char* leave : {"Q", "q", "{ESC}"}) {
    SCOPED_TRACE(leave);
    TempDir dir;
    MakeListDirectory(dir);
    dir.Write("A.NTX", NtxFile("NAME"));
    // X, a command of the menus, does nothing inside the list.
    RunResult run = RunTalvorScript(dir.Path(), std::string("{SNAP}2IX") + leave + "{SNAP}");
    ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
    EXPECT_TRUE(SameCells(run.shots[1], run.shots[0])) << run.shots[1].Dump();
  }
}

// The printed line of an index file: name, date and key.
std::string PrintedLine(const char* name, const char* key) {
  // The line is 12 + 1 + 8 + 1 + 56 characters and the line end, 80 in all, so 96 bytes suffice
  // for keys up to 56 characters. The date is fixed and must match the one the printing test sets
  // on its files.
  char line[96];
  std::snprintf(line, sizeof line, "%-12s 06/01/24 %-56s\r\n", name, key);
  return line;
}

// The first page holds the headings and files 0 to 55, the second the headings again and files 56
// to 59.
TEST(IndexList, PrintoutBreaksPagesBeforeThe57thFile) {
  TempDir dir;
  MakeListDirectory(dir);
  const std::string headings =
      " INDEX-NAME    DATE   KEY-MAKE-UP\r\n"
      "------------ -------- --------------------------------------------------------\r\n";
  std::string expected = headings;
  char name[16], key[16];
  for (int i = 0; i < 60; ++i) {
    // The two-digit number keeps the name order of the directory equal to the loop order, on which
    // the expected text depends.
    std::snprintf(name, sizeof name, "IX%02d.NDX", i);
    std::snprintf(key, sizeof key, "FIELD%02d", i);
    dir.Write(name, NdxFile(key));
    SetFileDate(dir.File(name), 2024, 6, 1);
    // The form feed comes before the 57th file, not after the 56th, so a list that ends there
    // would add no second set of headings in this expected text.
    if (i == 56) expected += "\f" + headings;
    expected += PrintedLine(name, key);
  }
  // The last page is ejected as well.
  expected += "\f";
  RunResult run = RunTalvorScript(dir.Path(), "{SNAP}2IPD{ENTER}{ENTER}{SNAP}");
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  EXPECT_EQ(dir.Read("TALVOR.TXT"), expected);
  // Printing leaves the list for the first menu.
  EXPECT_TRUE(SameCells(run.shots[1], run.shots[0])) << run.shots[1].Dump();
}

// ESC at the device choice must come back to the same list, with its entries redrawn where the
// choice stood, and not go on to the first menu as a finished printout does.
TEST(IndexList, CancelledDeviceChoiceKeepsTheList) {
  TempDir dir;
  MakeListDirectory(dir);
  dir.Write("A.NTX", NtxFile("NAME"));
  RunResult run = RunTalvorScript(dir.Path(), "2IP{ESC}{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  EXPECT_EQ(EntryName(run.shots[0], 0), "A.NTX");
  EXPECT_EQ(run.shots[0].Text(23, 8, 4), "NAME");
}

}  // namespace
