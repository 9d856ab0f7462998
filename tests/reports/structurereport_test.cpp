// The structure report as the user prints it with P: exact text to a
// printer port (paged), a serial port and a disk file (one heading), over
// tagged tables, and the table shown while it prints.
#include <gtest/gtest.h>

#include <string>

#include "../support/harness.h"
#include "reports_support.h"

namespace {

TEST(StructureReport, ExactTextOnEachKindOfDevice) {
  struct Case { const char* keys; const char* output; const char* expected; };
  const Case cases[] = {
      {"P{ENTER}", "lpt1.out", "STRUCT_FIELDS60_LPT.TXT"},   // 56 fields, a form feed, 4 more
      {"PC{ENTER}", "com1.out", "STRUCT_FIELDS60_DISK.TXT"}, // one heading
      {"PD{ENTER}{ENTER}", "TALVOR.TXT", "STRUCT_FIELDS60_DISK.TXT"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.CopyFixture("FIELDS60.DBF");
    RunTalvorScript(dir.Path(), c.keys, DevicesToFiles(dir));
    EXPECT_EQ(dir.Read(c.output), Expected(c.expected)) << c.keys;
  }
}

TEST(StructureReport, OneSectionPerTaggedTableAndTheYearModulo100) {
  TempDir dir;
  dir.CopyFixture("LUX.DBF");
  dir.CopyFixture("SIDS.DBF");
  dir.CopyFixture("STORMS_X.DBF");
  RunResult run = RunTalvorScript(dir.Path(), "{DOWN}T{DOWN}TPD{ENTER}{ENTER}{SNAP}");
  EXPECT_EQ(dir.Read("TALVOR.TXT"), Expected("STRUCT_SIDS_STORMS.TXT"));
  ASSERT_EQ(run.shots.size(), 1u);
  // The snapshot is taken when the driver looks for a key after the first
  // section: the table being printed is the one on the screen.
  EXPECT_EQ(run.shots[0].Text(18, 1, 12), "SIDS.DBF    ") << run.shots[0].Dump();
  EXPECT_EQ(run.shots[0].Text(5, 11, 5), "NAME ");
}

TEST(StructureReport, EscapeAfterTheFirstTaggedTableEndsTheReport) {
  TempDir dir;
  dir.CopyFixture("LUX.DBF");
  dir.CopyFixture("SIDS.DBF");
  dir.CopyFixture("STORMS_X.DBF");
  RunTalvorScript(dir.Path(), "{CTRL-T}PD{ENTER}{ENTER}{ESC}");
  std::string text = dir.Read("TALVOR.TXT");
  EXPECT_EQ(Count(text, "Printed "), 1);
  EXPECT_NE(text.find("DBF File Name ..: LUX.DBF\r\n"), std::string::npos);
  ASSERT_GE(text.size(), 4u);
  EXPECT_EQ(text.substr(text.size() - 4), "\r\n\f\f") << "ends with two form feeds";
}

// An F field is a number: its line shows the decimals as an N field's does.
TEST(StructureReport, FloatFieldShowsItsDecimals) {
  TempDir dir;
  dir.Write("T.DBF", MakeTable({"RATE,F,12,3", "ODD,X,4"}, {}));
  RunTalvorScript(dir.Path(), "PD{ENTER}{ENTER}");
  std::string text = dir.Read("TALVOR.TXT");
  EXPECT_NE(text.find("\r\n   1  RATE          F      12        3\r\n   2  ODD           X       4     \r\n"),
            std::string::npos)
      << text;
}

// The later dialects' types are named after their decimals; a dBASE 7 name
// of more than 10 characters is written whole.
TEST(StructureReport, LaterDialectsNameTheirTypes) {
  struct Case { const char* fixture; const char* lines; };
  const Case cases[] = {
      {"VFPTYPES.DBF",
       "   1  NAME          C      10     \r\n"
       "   2  COUNT         I       4           Integer\r\n"
       "   3  PRICE         Y       8           Currency\r\n"
       "   4  STAMP         T       8           DateTime\r\n"
       "   5  RATIO         B       8        0  Double\r\n"
       "   6  NOTE          M       4     \r\n"
       "   7  _NULLFLAGS    0       1           NullFlags\r\n"},
      {"dbase_8c.dbf",
       "   1  ID            +       4           AutoInc\r\n"
       "   2  Name          C      30     \r\n"
       "   3  Species       C      40     \r\n"
       "   4  Length CM     N      20        4\r\n"
       "   5  Description    M      10     \r\n"
       "   6  OLE Graphic    G      10           General\r\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.CopyFixture(std::string("dialects/") + c.fixture, c.fixture);
    RunTalvorScript(dir.Path(), "PD{ENTER}{ENTER}");
    std::string text = dir.Read("TALVOR.TXT");
    EXPECT_NE(text.find(std::string("--------\r\n") + c.lines + "\f"), std::string::npos) << text;
  }
}

TEST(StructureReport, FieldLineOfAFieldWithoutATypeLetterIsWhole) {
  TempDir dir;
  std::string bytes = MakeTable({"AMOUNT,N,7,2", "CODE,C,5"}, {}, {}, 89, 11, 6);
  bytes[32 + 11] = '\0';  // the type byte goes out as the zero byte it is
  dir.Write("T.DBF", bytes);
  RunTalvorScript(dir.Path(), "PD{ENTER}{ENTER}");
  std::string text = dir.Read("TALVOR.TXT");
  EXPECT_NE(text.find(std::string("\r\n   1  AMOUNT        \0       7     \r\n   2  CODE  ", 50)),
            std::string::npos)
      << text;
}

// Without a 0Dh after the descriptors, the report lists the leading run of
// in-use slots: neither the bytes after the last descriptor nor the slots
// past the end of a cut header are fields.
TEST(StructureReport, ListWithoutATerminatorIsTheLeadingRunOfFields) {
  const std::string table = MakeTable({"NAME,C,10", "CODE,N,4"}, {{"ANN", "1"}, {"BOB", "2"}});
  std::string endByte = table;
  endByte[96] = '\x1A';  // the 0Dh overwritten: the records follow the descriptors at once
  for (const std::string& bytes : {endByte, table.substr(0, 96)}) {
    TempDir dir;
    dir.Write("T.DBF", bytes);
    RunTalvorScript(dir.Path(), "PD{ENTER}{ENTER}");
    std::string text = dir.Read("TALVOR.TXT");
    EXPECT_NE(text.find("\r\n   1  NAME          C      10     \r\n   2  CODE          N       4"
                        "        0\r\n\f"),
              std::string::npos)
        << text;
  }
}

TEST(StructureReport, FullDiskIsShownAndDoesNotStopTheProgram) {
  TempDir dir;
  dir.CopyFixture("SIDS.DBF");
  std::string before = dir.Read("SIDS.DBF");
  RunOptions options;
  options.environment = {{"TALVOR_LPT1", "/dev/full"}};
  RunResult run = RunTalvorScript(dir.Path(), "P{ENTER}{SNAP} PQ{SNAP}", options);
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  EXPECT_TRUE(ScreenShows(run.shots[0], "Report Not Written Completely: LPT1")) << run.shots[0].Dump();
  EXPECT_TRUE(ScreenShows(run.shots[1], "<P>rint DBF Struct"));
  EXPECT_EQ(dir.Read("SIDS.DBF"), before);
}

}  // namespace
