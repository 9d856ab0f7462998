// Whole screens of the program, characters and attributes, compared with
// the screens recorded in tests/data/screens.  Any change to what a user
// sees on these screens fails here; a deliberate change is recorded again
// with TALVOR_RECORD_SCREENS=1 and reviewed in the diff of the files.
#include <gtest/gtest.h>

#include <string>

#include "app_support.h"
#include "platform/files.h"
#include "support/golden.h"

namespace {

// Two tables with every kind of field, dated, and a colour for each slot.
class GoldenScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("ALPHA.DBF", MakeTable({"NAME,C,10", "NOTES,C,300", "AMOUNT,N,8,2", "ODD,X,4",
                                      "WHEN,D,8", "OK,L,1", "REMARK,M,10"},
                                     {{"ANN", "first", "12.50", "", "20261201", "T"},
                                      {"BOB", "second", "-3.00", "", "19991130", "F"}},
                                     {false, true}, 126, 12, 1));
    dir.CopyFixture("PEOPLE.DBF");
    dir.Write("TALVOR.CLR", DistinctColourFile());
    for (const char* name : {"ALPHA.DBF", "PEOPLE.DBF", "TALVOR.CLR"})
      SetFileDate(dir.File(name), 2026, 3, 15);
  }
  void TearDown() override {
    for (int op = 0; op < FileOpCount; ++op) FilesFailNth(FileOperation(op), 0);
  }
  // Runs the keys (with one snapshot in them) and compares that screen.
  void ExpectScreen(const std::string& name, const std::string& keys) {
    RunOptions options;
    options.environment = {{"TALVOR_LPT1", dir.File("lpt1.out")}};
    RunResult run = RunTalvorScript(dir.Path(), keys, options);
    ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
    ExpectRecordedScreen(name, run.shots[0], dir);
  }
  TempDir dir;
};

// PEOPLE.DBF is the second entry; its first field NAME C 20 becomes 25 wide.
const char ShowPeople[] = "{DOWN}S";
const char WidenPeople[] = "{DOWN}SF{ENTER}{ENTER}{DEL}{DEL}{DEL}25{ENTER}{ESC}";

TEST_F(GoldenScreens, StartUp) { ExpectScreen("startup", "{SNAP}"); }

TEST_F(GoldenScreens, StructureShown) {
  ExpectScreen("structure", std::string(ShowPeople) + "{LEFT}{SNAP}");
}

TEST_F(GoldenScreens, NewStructureBeingTyped) {
  ExpectScreen("new_structure", "CNNEWONE{ENTER}FCODE{ENTER}N{ENTER}6{ENTER}{SNAP}");
}

// Ins before typing over the length "  20": the 3 pushes the old digits
// right, shown with the taller cursor.
TEST_F(GoldenScreens, LengthTypedInInsertMode) {
  ExpectScreen("insert_mode", std::string(ShowPeople) + "F{ENTER}{ENTER}{INS}3{SNAP}");
}

// Two long names listed as CUSTOM~1.DBF and CUSTOM~2.DBF: the header
// panel tells the highlighted one apart by its real name.
TEST_F(GoldenScreens, RealNameOfATableListedUnderAnAlias) {
  for (const char* name : {"customer_master_2026.dbf", "customer_master_2027.dbf"}) {
    dir.CopyFixture("PEOPLE.DBF", name);
    SetFileDate(dir.File(name), 2026, 3, 15);
  }
  ExpectScreen("real_name", "{DOWN}{DOWN}S{SNAP}");
}

TEST_F(GoldenScreens, WriteAsksWhichOperation) {
  ExpectScreen("write_question", std::string(WidenPeople) + "W{SNAP}");
}

TEST_F(GoldenScreens, WriteAsksBeforeRestructuring) {
  ExpectScreen("restructure_question", std::string(WidenPeople) + "WR{ENTER}{SNAP}");
}

// The last sync fails, so the copy's counter stays under the message.
TEST_F(GoldenScreens, WriteAsksBeforeClearing) {
  ExpectScreen("clear_question", std::string(WidenPeople) + "WC{ENTER}{SNAP}");
}

TEST_F(GoldenScreens, RestructureCounter) {
  FilesFailNth(FileOpSync, 2);  // the first flushes the new file's empty header
  ExpectScreen("restructure_counter", std::string(WidenPeople) + "WR{ENTER}Y{ENTER}{SNAP}");
}

TEST_F(GoldenScreens, ValidationCounter) {
  ExpectScreen("validation_counter", "{CTRL-T}V{ENTER}{SNAP}");
}

TEST_F(GoldenScreens, DeviceWindow) { ExpectScreen("device_window", "P{SNAP}"); }

TEST_F(GoldenScreens, Browse) {
  ExpectScreen("browse", std::string(ShowPeople) + "BS{DOWN}{DOWN}SB{DOWN}{DOWN}{SNAP}");
}

TEST_F(GoldenScreens, RecordReportWindow) {
  ExpectScreen("record_report", std::string(ShowPeople) + "BSBP{SNAP}");
}

}  // namespace
