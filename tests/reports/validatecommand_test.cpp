// The V command as the user runs it: every tagged table of the corpus, the
// help lines, and keys pressed while tables are checked.
#include <gtest/gtest.h>

#include <string>

#include "../support/harness.h"
#include "reports_support.h"

namespace {

// Runs the V command on copies of fixture tables in a temporary directory and checks the report,
// the screen and the tables themselves. Each test writes its files, plays a key script through
// RunTalvorScript, and then reads what the program left: a device file, TALVOR.TXT, a snapshot or
// the final screen.
const char* const Corpus[] = {"CO45_D90.DBF", "KIRITIMA.DBF", "LUX.DBF",
                              "NATURALE.DBF", "SIDS.DBF",     "STORMS_X.DBF"};

TEST(ValidateCommand, CorpusTablesExactReport) {
  TempDir dir;
  for (const char* name : Corpus) dir.CopyFixture(name);
  RunResult run = RunTalvorScript(dir.Path(), "{CTRL-T}V{ENTER}{SNAP}", DevicesToFiles(dir));
  EXPECT_EQ(dir.Read("lpt1.out"), Expected("VALIDATE_CORPUS.TXT"));
  for (const char* name : Corpus) {
    std::string copy = dir.Read(name);
    TempDir original;
    original.CopyFixture(name);
    EXPECT_EQ(copy, original.Read(name)) << name << " was changed";
  }
  // The snapshot is taken at the first look for a key, during the checks.
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  EXPECT_EQ(run.shots[0].Text(1, 21, 56), " DBF File Validation In Progress, Press <ESC> To Abort. ");
  EXPECT_EQ(run.shots[0].Text(1, 22, 18), " Current Record : ");
  EXPECT_EQ(run.shots[0].Text(18, 1, 12), "CO45_D90.DBF");
}

TEST(ValidateCommand, ScreenShowsTheCurrentTableAgainAfterTaggedTables) {
  TempDir dir;
  for (const char* name : {"LUX.DBF", "SIDS.DBF", "STORMS_X.DBF"}) dir.CopyFixture(name);
  RunResult run = RunTalvorScript(dir.Path(), "{CTRL-T}VD{ENTER}{ENTER}");
  // LUX.DBF stays highlighted and current while the others are checked.
  EXPECT_EQ(run.final.Text(18, 1, 13), "LUX.DBF      ") << run.final.Dump();
  EXPECT_EQ(run.final.Text(71, 2, 7), "   2086") << run.final.Dump();
  EXPECT_EQ(run.final.Text(5, 7, 6), "ID_1  ") << run.final.Dump();
  EXPECT_EQ(run.final.Text(1, 21, 6), " EDIT-") << run.final.Dump();
}

TEST(ValidateCommand, DamagedCorpusCopies) {
  TempDir dir;
  dir.CopyFixture("SIDS.DBF");
  // The header takes 481 bytes and a record 168, so 98 whole records and 40 bytes of the next one
  // are kept: 481 + 16464 + 40 = 16985 bytes.
  std::string sids = dir.Read("SIDS.DBF");
  // Cut inside record 99: records 99 and 100 are not held whole.
  dir.Write("SIDS.DBF", sids.substr(0, 481 + 98 * 168 + 40));
  dir.CopyFixture("LUX.DBF");
  std::string lux = dir.Read("LUX.DBF");
  lux[225 + 4 * 155] = '\0';              // record 5's delete flag
  // Record 3 starts at 535; past its flag and fields of 24 and 32 bytes, ID_2 begins at 592.
  // Offset 3 is its fourth byte, so the report shows three characters before the plus sign.
  lux[225 + 2 * 155 + 1 + 24 + 32 + 3] = '+';  // record 3's ID_2
  dir.Write("LUX.DBF", lux);
  RunTalvorScript(dir.Path(), "{CTRL-T}VD{ENTER}{ENTER}");
  std::string text = dir.Read("TALVOR.TXT");
  EXPECT_NE(text.find("     REC: [3     ]  TYPE: [N]  FLD-NAME: [ID_2      ]  DATA: [   +"),
            std::string::npos) << text;
  EXPECT_NE(text.find("     REC: [5     ]  TYPE: [X]  FLD-NAME: [DEL-FLAG  ]  DATA: []\r\n"),
            std::string::npos) << text;
  EXPECT_NE(text.find("     REC: [13    ]  TYPE: [H]  FLD-NAME: [FILE-SIZE ]  DATA: "
                      "[DBF File Ends Before Its Last Record]\r\n"),
            std::string::npos) << text;
  EXPECT_EQ(text.find("REC: [99 "), std::string::npos) << text;
}

TEST(ValidateCommand, KeysDuringTheChecks) {
  struct Case { const char* key; int firstTableLines; bool othersChecked; };
  // Either key ends the first table after one line; x lets the next tables be checked in full,
  // {ESC} leaves them out.
  const Case cases[] = {{"x", 1, true}, {"{ESC}", 1, false}};
  for (const Case& c : cases) {
    TempDir dir;
    // Letters in a numeric field give each table three bad records, and so three report lines when
    // it is checked to its end.
    std::string bad = MakeTable({"AMOUNT,N,2"}, {{"a"}, {"b"}, {"c"}}, {}, 89, 11, 6);
    for (const char* name : {"A.DBF", "B.DBF", "C.DBF"}) dir.Write(name, bad);
    RunTalvorScript(dir.Path(), std::string("{CTRL-T}VD{ENTER}{ENTER}") + c.key);
    std::string text = dir.Read("TALVOR.TXT");
    size_t b = text.find("*>> [B.DBF");
    // After {ESC} there is no B.DBF heading, b is npos and the whole text counts as the first
    // table's part.
    std::string first = text.substr(0, b);
    EXPECT_EQ(Count(first, "TYPE: [N]"), c.firstTableLines) << c.key << text;
    EXPECT_EQ(b != std::string::npos, c.othersChecked) << c.key;
    if (c.othersChecked) {
      EXPECT_EQ(Count(text, "TYPE: [N]"), 1 + 3 + 3) << text;
    }
    EXPECT_EQ(text.back(), '\f');
  }
}

}  // namespace
