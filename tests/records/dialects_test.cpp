// Browse and the record editor on Visual FoxPro and dBASE 7 tables: each
// value shown as its type's text, and typed text encoded back into the
// record's bytes, null bits and all.
#include <gtest/gtest.h>
#include "records_support.h"
#include "support/golden.h"

namespace {

// The VFPTYPES fixture (and its memo file) in a new directory.
void CopyVfpTypes(TempDir& dir) {
  dir.CopyFixture("dialects/VFPTYPES.DBF", "VFPTYPES.DBF");
  dir.CopyFixture("dialects/VFPTYPES.FPT", "VFPTYPES.FPT");
}

// The values python3-dbf reads from a table, one record a line.
std::string ReadByPythonDbf(const std::string& path) {
  return RunPython("import dbf\n"
                   "t = dbf.Table('" + path + "'); t.open()\n"
                   "for r in t: print([None if v is dbf.Null else v for v in r])\n");
}

TEST(DialectBrowse, ShowsEachValueAsItsText) {
  TempDir dir;
  CopyVfpTypes(dir);
  RunResult run = RunTalvorScript(dir.Path(), OpenBrowse({0, 1, 2, 3, 4}) + "{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  const ScreenShot& shot = run.shots[0];
  ExpectRecordedScreen("dialect_browse_vfp", shot, dir);
  // RATIO starts at column 68: its number stands against the right edge
  // of its 20 cells, past the window's last column.
  EXPECT_EQ(shot.Text(1, 8, 78).substr(0, 67),
            "N Alpha                1               12.3400 04/20/2006 17:13:05 ");
  EXPECT_EQ(shot.Text(68, 6, 5), "RATIO");
  EXPECT_EQ(shot.Text(1, 9, 78).substr(0, 67),
            "N Beta       -2147483647 -922337203685477.5807 12/31/1999 23:59:59 ");
  EXPECT_EQ(shot.Text(1, 10, 78).substr(0, 67),
            "N .NULL.          .NULL.                .NULL. .NULL.              ");
}

TEST(DialectBrowse, Dbase7AutoincrementShowsItsNumber) {
  TempDir dir;
  dir.CopyFixture("dialects/dbase_8c.dbf", "dbase_8c.dbf");
  RunResult run = RunTalvorScript(dir.Path(), OpenBrowse({0, 1}) + "{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  EXPECT_EQ(run.shots[0].Text(1, 8, 45), "N           1 Clown Triggerfish              ");
  EXPECT_EQ(run.shots[0].Text(1, 16, 14), "N           9 ");
}

// Typed text is encoded back: numbers, currency and date-time; .NULL. sets
// a null bit and a value clears it; a number that does not fit is refused
// and the field keeps its value.
TEST(DialectBrowse, EditorEncodesTypedTextBack) {
  TempDir dir;
  CopyVfpTypes(dir);
  const std::string count = Repeat("{DEL}", 11), price = Repeat("{DEL}", 21), stamp = Repeat("{DEL}", 19);
  const std::string name = Repeat("{DEL}", 10);
  RunResult run = RunTalvorScript(
      dir.Path(),
      OpenBrowse({0, 1, 2, 3, 4}) + "E{ENTER}" + count + "42{ENTER}" + price + "-0.5{ENTER}" + stamp +
          "12/31/1999 23:59:59{ENTER}{ENTER}Y" +
          "{DOWN}E" + name + ".NULL.{ENTER}" + count + "99999999999{ENTER}{ENTER}{ENTER}{ENTER}Y" +
          "{DOWN}E" + name + "Zed{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}Y");
  EXPECT_EQ(ReadByPythonDbf(dir.File("VFPTYPES.DBF")),
            "['Alpha     ', 42, Decimal('-0.5000'), datetime.datetime(1999, 12, 31, 23, 59, 59), 0.5, 'first']\n"
            "[None, -2147483647, Decimal('-922337203685477.5807'), datetime.datetime(1999, 12, 31, 23, 59, 59), -1234.125, '']\n"
            "['Zed       ', None, None, None, None, None]\n"
            "['Gamma     ', 2147483646, Decimal('0.0001'), datetime.datetime(2038, 1, 19, 3, 14, 8), 1e-300, 'third']\n")
      << run.Describe();
}

// Locate compares a decoded column by its shown text: a number equal to
// the typed one, a date-time containing the typed text, .NULL. for nulls.
TEST(DialectBrowse, LocateMatchesTheShownText) {
  struct Case { const char* chooser; const char* value; int match; const char* name; };
  const Case cases[] = {
      {"L{DOWN}{ENTER}", "2147483646", 4, "Gamma"},
      {"L{DOWN}{DOWN}{ENTER}", "-922337203685477.5807", 2, "Beta "},
      {"L{DOWN}{DOWN}{DOWN}{ENTER}", "12/31/1999", 2, "Beta "},
      {"L{ENTER}", ".null.", 3, ".NULL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TempDir dir;
    CopyVfpTypes(dir);
    std::string search;
    for (int n = 1; n <= 4; ++n) search += n == c.match ? "x{SNAP}Y" : "x";
    RunResult run = RunTalvorScript(dir.Path(), OpenBrowse({0, 1, 2, 3}) + c.chooser + c.value +
                                                    "{ENTER}{ENTER}{ENTER}Y" + search);
    ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
    EXPECT_EQ(run.shots[0].Text(3, 8, 5), c.name) << run.shots[0].Dump();
  }
}

// The multiple-record listing shows each value as browse does.
TEST(DialectBrowse, RecordListingShowsTheTexts) {
  TempDir dir;
  CopyVfpTypes(dir);
  RunTalvorScript(dir.Path(), OpenBrowse({0, 1, 2, 3}) + "PM{ENTER}4{ENTER}YD{ENTER}{ENTER}");
  const std::string text = dir.Read("TALVOR.TXT");
  EXPECT_NE(text.find("Alpha                1               12.3400 04/20/2006 17:13:05"), std::string::npos)
      << text;
  EXPECT_NE(text.find(".NULL.          .NULL.                .NULL. .NULL."), std::string::npos) << text;
}

}  // namespace
