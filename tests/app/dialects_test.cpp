// Tables of the later dialects as a user meets them: what the commands
// that rewrite a table refuse, with the file left as it was, and what they
// keep whole.
#include <gtest/gtest.h>

#include <string>

#include "app_support.h"
#include "support/golden.h"
#include "support/harness.h"

namespace {

using Bytes = std::string;

// The dialect fixture under its own name, with the distinct colours.
void MakeDialectDirectory(TempDir& dir, const char* fixture) {
  dir.CopyFixture(std::string("dialects/") + fixture, fixture);
  dir.Write("TALVOR.CLR", DistinctColourFile());
}

bool ScreenShows(const ScreenShot& shot, const std::string& text) {
  for (int row = 0; row < 25; ++row)
    if (shot.Row(row).find(text) != std::string::npos) return true;
  return false;
}

// The main screen of a Visual FoxPro and a dBASE 7 table: the type words
// of their dialects, the hidden _NullFlags field, 32-byte names cut to the
// pane, the id byte in the header panel.
TEST(Dialects, MainScreenShowsTheTypesOfEachDialect) {
  for (const char* fixture : {"VFPTYPES.DBF", "dbase_8c.dbf"}) {
    SCOPED_TRACE(fixture);
    TempDir dir;
    MakeDialectDirectory(dir, fixture);
    SetFileDate(dir.File(fixture), 2026, 12, 1);
    RunResult run = RunTalvorScript(dir.Path(), "{SNAP}");
    ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
    ExpectRecordedScreen(std::string("dialect_") + fixture, run.shots[0], dir);
  }
}

// A dBASE II table of one C field and two records.
Bytes Dbase2Table() {
  Bytes bytes(521, '\0');
  const char head[8] = {0x02, 2, 0, 7, 14, 84, 6, 0};
  bytes.replace(0, 8, head, 8);
  bytes.replace(8, 4, "NAME");
  bytes[8 + 11] = 'C';
  bytes[8 + 12] = 5;
  bytes[8 + 16] = 0x0D;
  return bytes + " ANN  BOB  ";
}

// Zap, append and W would write descriptors or records in a layout these
// tables do not have: each says so and changes no byte.
TEST(Dialects, RewritesOfDbase7AndDbase2TablesAreRefused) {
  struct Case { const char* fixture; const char* script; const char* message; };
  const Case cases[] = {
      {"dbase_8c.dbf", "2ZY", "dBASE 7 Tables Are Not Written So, Table Left Unchanged."},
      {"dbase_8c.dbf", "2A3{ENTER}", "dBASE 7 Tables Are Not Written So, Table Left Unchanged."},
      {"dbase_8c.dbf", "FX{ENTER}{ESC}W", "Restructure Of dBASE 7 Tables Is Not Supported."},
      // A changed length of a Visual FoxPro field: NAME C 10 to 12.
      {"VFPTYPES.DBF", "F{ENTER}{ENTER}12{ENTER}{ESC}W", "Restructure Of Visual FoxPro Tables Is Not Supported."},
      {"OLD.DBF", "2ZY", "dBASE II Tables Are Not Written So, Table Left Unchanged."},
      {"OLD.DBF", "2P", "dBASE II Tables Are Not Written So, Table Left Unchanged."},
      {"OLD.DBF", "FX{ENTER}{ESC}W",
       "dBASE II Tables Are Not Written, Structure Not Written."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + c.script);
    TempDir dir;
    if (std::string(c.fixture) == "OLD.DBF") {
      dir.Write("OLD.DBF", Dbase2Table());
      dir.Write("TALVOR.CLR", DistinctColourFile());
    } else {
      MakeDialectDirectory(dir, c.fixture);
    }
    const Bytes original = dir.Read(c.fixture);
    RunResult run = RunTalvorScript(dir.Path(), std::string(c.script) + "{SNAP}");
    ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
    EXPECT_TRUE(ScreenShows(run.shots[0], c.message)) << run.shots[0].Dump();
    EXPECT_EQ(dir.Read(c.fixture), original);
  }
}

TEST(Dialects, Dbase2TableSaysSoInTheHeaderPanel) {
  TempDir dir;
  dir.Write("OLD.DBF", Dbase2Table());
  dir.Write("TALVOR.CLR", DistinctColourFile());
  RunResult run = RunTalvorScript(dir.Path(), "{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  EXPECT_EQ(run.shots[0].Text(18, 1, 40), "OLD.DBF                       (dBASE II)");
  EXPECT_EQ(run.shots[0].Text(18, 2, 2), "02");
  EXPECT_EQ(run.shots[0].Text(18, 3, 9), "      2  ");
  EXPECT_EQ(run.shots[0].Text(1, 7, 44), "  1 NAME       C-Character       5          ");
}

// A pack copies the header's bytes as they are: dBASE 7's language driver,
// wide descriptors and field properties stay, and the records with them.
TEST(Dialects, PackKeepsTheDbase7Header) {
  TempDir dir;
  MakeDialectDirectory(dir, "dbase_8c.dbf");
  Bytes original = dir.Read("dbase_8c.dbf");
  const size_t headerLength = 869, recordLength = 115;
  original[headerLength + 2 * recordLength] = '*';  // record 3 deleted
  dir.Write("dbase_8c.dbf", original);
  RunResult run = RunTalvorScript(dir.Path(), "2P{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  const Bytes packed = dir.Read("dbase_8c.dbf");
  ASSERT_GE(packed.size(), headerLength + 9 * recordLength);
  EXPECT_EQ(packed[0], original[0]);
  EXPECT_EQ(packed.substr(4, 4), Bytes("\x09\0\0\0", 4));
  EXPECT_EQ(packed.substr(8, headerLength - 8), original.substr(8, headerLength - 8));
  EXPECT_EQ(packed.substr(headerLength, 2 * recordLength), original.substr(headerLength, 2 * recordLength));
  EXPECT_EQ(packed.substr(headerLength + 2 * recordLength, 7 * recordLength),
            original.substr(headerLength + 3 * recordLength, 7 * recordLength));
}

// An appended record is blank in each type's own way: blanks for text,
// zero bytes for binary values and the null flags, so python3-dbf reads
// an empty text, zeros and no date, and no value null.
TEST(Dialects, AppendedVisualFoxProRecordsAreBlankInEachTypesWay) {
  TempDir dir;
  MakeDialectDirectory(dir, "VFPTYPES.DBF");
  dir.CopyFixture("dialects/VFPTYPES.FPT", "VFPTYPES.FPT");
  RunResult run = RunTalvorScript(dir.Path(), "2A1{ENTER}{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  const Bytes table = dir.Read("VFPTYPES.DBF");
  ASSERT_EQ(table.size(), 520u + 5 * 44);
  EXPECT_EQ(table.substr(520 + 4 * 44), " " + Bytes(10, ' ') + Bytes(33, '\0'));
  EXPECT_EQ(RunPython("import dbf\n"
                      "t = dbf.Table('" + dir.File("VFPTYPES.DBF") + "'); t.open()\n"
                      "print([None if v is dbf.Null else v for v in t[4]])\n"),
            "['          ', 0, Decimal('0.0000'), None, 0.0, '']\n");
}

// An autoincrement field of each appended record takes its descriptor's
// next value, which advances by the step.
TEST(Dialects, AppendNumbersAutoincrementFields) {
  Bytes table = MakeTable({"ID,I,4", "NAME,C,3"}, {});
  table[0] = 0x31;
  table[32 + 18] = 0x0C;  // binary and autoincrement
  table[32 + 19] = 5;     // next 5
  table[32 + 23] = 2;     // step 2
  TempDir dir;
  dir.Write("AUTO.DBF", table);
  dir.Write("TALVOR.CLR", DistinctColourFile());
  RunResult run = RunTalvorScript(dir.Path(), "2A3{ENTER}{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  const Bytes after = dir.Read("AUTO.DBF");
  const size_t first = 32 * 3 + 1;
  ASSERT_EQ(after.size(), first + 3 * 8);
  EXPECT_EQ(after.substr(32 + 19, 4), Bytes("\x0B\0\0\0", 4));
  EXPECT_EQ(after.substr(first, 24), Bytes(" \x05\0\0\0   " " \x07\0\0\0   " " \x09\0\0\0   ", 24));
}

}  // namespace
