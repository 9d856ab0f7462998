// The main screen as a user first sees it, cell by cell, for a small
// directory of tables made to show every kind of field row.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/filelist.h"
#include "app_support.h"

namespace {

// The fields cover a length above 255 (NOTES), an unknown type (ODD) and both types that show
// decimals (AMOUNT and RATE). Their number and widths fix the figures expected in the header panel
// and the field rows, so a change here means changing those too.
const std::vector<std::string> AlphaFields = {
    "NAME,C,10", "NOTES,C,300", "AMOUNT,N,8,2", "ODD,X,4", "WHEN,D,8", "OK,L,1", "REMARK,M,10",
    "RATE,F,12,3"};

// SetUp runs the program once for each test and keeps the opening screen in shot. A failed ASSERT
// in SetUp keeps the test body from running, so the bodies can read shot without checking it.
class MainScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The date in the header, 12/01/26, differs from the file's own date set below, 03/15/26. The
    // header panel must show the former and the file list the latter, and a mix-up fails.
    dir.Write("ALPHA.DBF", MakeTable(AlphaFields, {{"ANN"}, {"BOB"}}, {}, 126, 12, 1));
    dir.Write("BETA.DBF", MakeTable({"CODE,N,4"}, {}, {}, 99, 7, 4));
    // These two files do not match *.DBF, and the file list test finds its remaining rows blank
    // because they are left out.
    dir.Write("NOTES.MEM", std::string("\x1A", 1));
    dir.Write("README.TXT", "not a table");
    dir.Write("TALVOR.CLR", DistinctColourFile());
    SetFileDate(dir.File("ALPHA.DBF"), 2026, 3, 15);
    SetFileDate(dir.File("BETA.DBF"), 1999, 11, 30);
    run = RunTalvorScript(dir.Path(), "{SNAP}");
    ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
    shot = run.shots[0];
  }
  TempDir dir;
  RunResult run;
  ScreenShot shot;
};

// Columns run from 0 to 79 and rows from 0 to 24. The line between the panes at column 45 starts
// at row 4 and ends at row 18, so row 20 has a plain horizontal there instead of a junction.
TEST_F(MainScreenTest, FrameCornersAndJunctions) {
  struct Cell { int column, row; unsigned char glyph; };
  const Cell cells[] = {
      {0, 0, 0xC9},   {79, 0, 0xBB},  {0, 24, 0xC8},  {79, 24, 0xBC},  // outer corners
      {0, 4, 0xCC},   {45, 4, 0xCB},  {79, 4, 0xB9},                    // header divider
      {0, 18, 0xCC},  {45, 18, 0xCA}, {79, 18, 0xB9},                   // pane bottom
      {0, 20, 0xCC},  {45, 20, 0xCD}, {79, 20, 0xB9},                   // menu divider
      {45, 5, 0xBA},  {45, 17, 0xBA}, {0, 12, 0xBA},  {79, 12, 0xBA},   // vertical lines
      {1, 0, 0xCD},   {40, 24, 0xCD}, {10, 4, 0xCD},  {60, 18, 0xCD},   // horizontal lines
  };
  for (const Cell& cell : cells) {
    EXPECT_EQ(shot.Character(cell.column, cell.row), cell.glyph) << cell.column << "," << cell.row;
    EXPECT_EQ(shot.Attribute(cell.column, cell.row), SlotColour(MainScreen)) << cell.column << "," << cell.row;
  }
}

// ALPHA.DBF has eight fields, so its first record starts at 32 + 8 * 32 + 1 = 289. The record
// length is the deletion mark plus the widths 10, 300, 8, 4, 8, 1, 10 and 12, which is 354.
TEST_F(MainScreenTest, HeaderPanelLabelsAndValues) {
  EXPECT_EQ(shot.Text(2, 1, 16), "DBF File Name : ");
  EXPECT_EQ(shot.Text(61, 1, 13), "Field Count :");
  EXPECT_EQ(shot.Text(2, 2, 16), "File ID Byte .: ");
  EXPECT_EQ(shot.Text(27, 2, 33), "Last Update (MM/DD/YY) : 12/01/26");
  EXPECT_EQ(shot.Text(62, 2, 6), "Size :");
  EXPECT_EQ(shot.Text(2, 3, 16), "Record Count .: ");
  EXPECT_EQ(shot.Text(27, 3, 24), "Offset Of 1st Record ..:");
  EXPECT_EQ(shot.Text(58, 3, 15), "Record Length :");
  struct Value { int column, row; std::string text; };
  // The size is read from the disk instead of being written here, and padded to the nine cells of
  // the panel's size value.
  const uint64_t size = std::filesystem::file_size(dir.File("ALPHA.DBF"));
  char sizeText[16];
  snprintf(sizeText, sizeof sizeText, "%9llu", static_cast<unsigned long long>(size));
  const Value values[] = {
      {18, 1, "ALPHA.DBF" + std::string(31, ' ')},
      {75, 1, "  8"},
      {18, 2, "03"},
      {52, 2, "12/01/26"},
      {69, 2, sizeText},
      {18, 3, "      2"},
      {52, 3, " 289"},
      {74, 3, " 354"},
  };
  // Each text includes its padding, so its length also sets how many cells are compared. The
  // colour is checked at the first cell alone.
  for (const Value& value : values) {
    EXPECT_EQ(shot.Text(value.column, value.row, static_cast<int>(value.text.size())), value.text);
    EXPECT_EQ(shot.Attribute(value.column, value.row), SlotColour(FieldDisplay)) << value.text;
  }
  // Labels keep the colour of the frame, unlike the values beside them.
  EXPECT_EQ(shot.Attribute(2, 1), SlotColour(MainScreen));
}

TEST_F(MainScreenTest, FieldRowsOfEveryType) {
  const char* rows[] = {
      "  1 NAME       C-Character      10          ",
      "  2 NOTES      C-Character     300          ",
      "  3 AMOUNT     N-Numeric         8      2   ",
      "  4 ODD        X-Unknown         4          ",
      "  5 WHEN       D-Date            8          ",
      "  6 OK         L-Logic           1          ",
      "  7 REMARK     M-Memo           10          ",
      "  8 RATE       F-Float          12      3   ",  // a number, with its decimals
  };
  // Field rows start at row 7, below the two heading rows, and span columns 1 to 44. Checking the
  // colour at both ends shows that it covers the blanks too.
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(shot.Text(1, 7 + i, 44), rows[i]);
    EXPECT_EQ(shot.Attribute(1, 7 + i), SlotColour(FieldDisplay));
    EXPECT_EQ(shot.Attribute(44, 7 + i), SlotColour(FieldDisplay));
  }
  for (int row = 15; row <= 17; row++) EXPECT_EQ(shot.Text(1, row, 44), std::string(44, ' '));
}

TEST_F(MainScreenTest, PaneHeadingsAndMask) {
  EXPECT_EQ(shot.Text(1, 5, 44), "FLD Field Name  Field Type   Length Decimals");
  EXPECT_EQ(shot.Text(1, 6, 44), "--- ---------- ------------- ------ --------");
  // At start the headings of the field pane use the off colour and those of the file pane the on
  // colour.
  EXPECT_EQ(shot.Attribute(1, 5), SlotColour(ModeWindowSelectOff));
  EXPECT_EQ(shot.Text(60, 5, 19), "DBF Size  DBF Date ");
  EXPECT_EQ(shot.Text(46, 6, 33), " ------------ --------- -------- ");
  EXPECT_EQ(shot.Attribute(60, 5), SlotColour(ModeWindowSelectOn));
  EXPECT_EQ(shot.Attribute(46, 6), SlotColour(ModeWindowSelectOn));
  EXPECT_EQ(shot.Text(47, 5, 12), "*.DBF       ");
  EXPECT_EQ(shot.Attribute(47, 5), SlotColour(CurrentDirectoryDisplay));
}

TEST_F(MainScreenTest, FileListRowsWithSizesAndDates) {
  char expected[2][40];
  const char* names[2] = {"ALPHA.DBF", "BETA.DBF"};
  const char* dates[2] = {"03/15/26", "11/30/99"};
  // A row is 1 + 12 + 1 + 9 + 1 + 8 = 32 characters, one less than the pane's 33 cells.
  for (int i = 0; i < 2; i++)
    snprintf(expected[i], sizeof expected[i], " %-12s %9llu %s", names[i],
             static_cast<unsigned long long>(std::filesystem::file_size(dir.File(names[i]))), dates[i]);
  EXPECT_EQ(shot.Text(46, 7, 32), expected[0]);
  EXPECT_EQ(shot.Text(46, 8, 32), expected[1]);
  // The first file is highlighted at start, from the leading blank at column 46 to the last digit
  // of the date at column 77.
  EXPECT_EQ(shot.Attribute(46, 7), SlotColour(DbfFilesHighlighted));
  EXPECT_EQ(shot.Attribute(77, 7), SlotColour(DbfFilesHighlighted));
  EXPECT_EQ(shot.Attribute(46, 8), SlotColour(DbfFiles));
  for (int row = 9; row <= 17; row++) EXPECT_EQ(shot.Text(46, row, 33), std::string(33, ' ')) << row;
}

TEST_F(MainScreenTest, DirectoryLineAndFirstMenu) {
  EXPECT_EQ(shot.Text(2, 19, 20), "Current Directory : ");
  std::string path = dir.Path();
  // This compares the whole path, so it needs a temporary directory of at most 55 characters; a
  // longer one would be shown by its tail.
  EXPECT_EQ(shot.Text(22, 19, static_cast<int>(path.size())), path);
  EXPECT_EQ(shot.Attribute(22, 19), SlotColour(CurrentDirectoryDisplay));
  EXPECT_EQ(shot.Text(1, 21, 78),
            " EDIT-(<N>ame <H>eader <F>ields) <S>how Struct, <M>ask Files, <W>rite Struct  ");
  EXPECT_EQ(shot.Text(1, 22, 78),
            " <A>uto Field Display, <D>irectory Select, <B>rowse Records, <C>lear Struct   ");
  EXPECT_EQ(shot.Text(1, 23, 78),
            " <T>ag/<U>ntag DBF File, <P>rint DBF Struct, <V>alidate, <2>nd Menu, <Q>uit   ");
  for (int row = 21; row <= 23; row++) {
    EXPECT_EQ(shot.Attribute(1, row), SlotColour(MainMenu));
    EXPECT_EQ(shot.Attribute(78, row), SlotColour(MainMenu));
  }
  // No text is being entered at the menu, so the cursor must be hidden.
  EXPECT_EQ(shot.look, CursorHidden);
}

// A directory deeper than the line shows its last 55 characters, and the
// frame stays whole.
TEST(MainScreenDirectory, LongDirectoryShowsItsTail) {
  TempDir dir;
  // The part added here is 76 characters long, so the 55 shown do not depend on where the
  // temporary directory lies: 20 of the d's, a slash, the 30 e's and TAIL.
  std::string deep = dir.Path() + "/" + std::string(40, 'd') + "/" + std::string(30, 'e') + "TAIL";
  std::filesystem::create_directories(deep);
  RunResult run = RunTalvorScript(deep, "{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  EXPECT_EQ(run.shots[0].Text(22, 19, 55), deep.substr(deep.size() - 55));
  // The shown tail ends at column 76. A path written in full would run over the frame's vertical
  // line at column 79.
  EXPECT_EQ(run.shots[0].Character(79, 19), 0xBA);
}

// Damaged headers give values wider than their fields; they show in full
// (a ten-digit count from the blank after its label, so "Offset" stays
// whole), and the next file's header panel looks exactly as if it had been
// shown first: no digit of the wide value stays behind.
TEST(MainScreenHeader, WideValuesLeaveNothingBehind) {
  // The bytes changed below are header fields: month and day at 2 and 3, the record count at 4 to
  // 7, and the header and record lengths at 8 to 11. The year byte is left alone, which is why the
  // date still ends in 26.
  std::string wide = MakeTable({"NAME,C,10"}, {{"X"}});
  for (int i = 4; i < 8; i++) wide[i] = static_cast<char>(0xFF);     // 4294967295 records
  wide[2] = wide[3] = static_cast<char>(200);                        // month and day 200
  for (int i = 8; i < 12; i++) wide[i] = static_cast<char>(0xFF);    // lengths 65535
  // A.DBF is shorter than a 32-byte header, B.DBF has the wide values and C.DBF is sound. In this
  // order B is drawn over A's four-digit field count and C over B's wide figures.
  const std::string tables[] = {std::string(20, 'x'), wide, MakeTable({"NAME,C,10"}, {{"X"}})};
  const char* names[] = {"A.DBF", "B.DBF", "C.DBF"};
  TempDir all;
  for (int i = 0; i < 3; i++) all.Write(names[i], tables[i]);
  RunResult run = RunTalvorScript(all.Path(), "{SNAP}{DOWN}S{SNAP}{DOWN}S{SNAP}");
  ASSERT_EQ(run.shots.size(), 3u) << run.Describe();
  EXPECT_EQ(run.shots[0].Text(75, 1, 4), "1024");  // no terminator: 1024 slots
  // The count normally starts at column 18 and has seven cells. Ten digits start at column 17
  // instead and end at column 26, directly before the next label.
  EXPECT_EQ(run.shots[1].Text(2, 3, 31), "Record Count .:4294967295Offset");
  // Ten characters from column 52 end at column 61, just short of the Size label.
  EXPECT_EQ(run.shots[1].Text(52, 2, 10), "200/200/26");
  EXPECT_EQ(run.shots[1].Text(74, 3, 5), "65535");
  // A.DBF was itself the first file shown, so the comparison starts with B. Each table alone in a
  // directory is shown at start and gives the panel as drawn on a fresh screen.
  for (int i = 1; i < 3; i++) {
    TempDir alone;
    alone.Write(names[i], tables[i]);
    RunResult first = RunTalvorScript(alone.Path(), "{SNAP}");
    ASSERT_EQ(first.shots.size(), 1u) << first.Describe();
    for (int row = 1; row <= 3; row++) {
      EXPECT_EQ(run.shots[i].Row(row), first.shots[0].Row(row)) << names[i] << " row " << row;
      for (int column = 0; column < 80; column++)
        EXPECT_EQ(run.shots[i].Attribute(column, row), first.shots[0].Attribute(column, row))
            << names[i] << " " << column << "," << row;
    }
  }
}

// A directory named with letters beyond ASCII shows them as the screen's
// own characters, not as the bytes of their UTF-8 spelling.
TEST(MainScreenDirectory, LettersBeyondAsciiShowAsThemselves) {
  TempDir dir;
  // The literal is split because the e that follows is a hexadecimal digit and would otherwise be
  // read as part of the \xA9 escape.
  std::string named = dir.Path() + "/Donn\xC3\xA9" "es";
  std::filesystem::create_directories(named);
  RunResult run = RunTalvorScript(named, "{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  // In code page 437 the accented letter is the single byte 82h, where UTF-8 uses two.
  std::string shown = dir.Path() + "/Donn\x82" "es";
  // The shown path is one character shorter than its UTF-8 spelling; the extra blank proves that
  // no leftover byte follows it.
  EXPECT_EQ(run.shots[0].Text(22, 19, static_cast<int>(shown.size()) + 1), shown + " ");
}

// Packed dates: the year shows modulo 100 across the whole 1980-2107 range.
TEST(FormatPackedDate, YearsModuloHundred) {
  struct Case { int year, month, day; const char* text; };
  const Case cases[] = {
      {1980, 1, 1, "01/01/80"}, {1999, 12, 31, "12/31/99"}, {2000, 2, 29, "02/29/00"},
      {2026, 12, 22, "12/22/26"}, {2107, 12, 31, "12/31/07"},
  };
  for (const Case& c : cases) {
    char text[16];
    // The year since 1980 sits above bit 8, the month in bits 5 to 8 and the day in the low five
    // bits. 12/22/2026 gives 46 * 512 + 12 * 32 + 22 = 23958. Seven bits of year end at 1980 + 127
    // = 2107, hence the last case.
    uint16_t packed = static_cast<uint16_t>((c.year - 1980) * 512 + c.month * 32 + c.day);
    FormatPackedDate(packed, text, sizeof text);
    EXPECT_STREQ(text, c.text);
  }
  char zero[16];
  // Zero has month 0 and day 0, which is no real date; it is formatted digit by digit like the
  // others, not blanked.
  FormatPackedDate(0, zero, sizeof zero);
  EXPECT_STREQ(zero, "00/00/80");
}

}  // namespace
