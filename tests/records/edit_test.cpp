// Record editing: conversion of numbers and dates on ENTER, the keys that
// drop a change, cancelling, the confirmation, and the scrolling editor.
#include <gtest/gtest.h>
#include "records_support.h"

namespace {

const std::vector<std::string> EditFields = {"NAME,C,10", "AMT,N,8,2", "BORN,D,8"};
const std::vector<std::vector<std::string>> EditRecords = {{"ANN", "3.00", "19501225"},
                                                           {"BOB", "", ""}};
const std::string ClearAmount = Repeat("{DEL}", 8);

struct EditCase {
  std::string keys;                      // from field-select mode's browse window on
  std::vector<std::string> firstRecord;  // what record 1 holds afterwards
  std::vector<std::string> secondRecord;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.keys; }

class RecordEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(RecordEdit, StoresOnlyWhatTheConfirmationWrites) {
  const EditCase& c = GetParam();
  TempDir dir;
  dir.Write("EDIT.DBF", MakeTable(EditFields, EditRecords));
  RunResult run = RunTalvorScript(dir.Path(), OpenBrowse({0, 1, 2}) + c.keys);
  EXPECT_EQ(dir.Read("EDIT.DBF"), MakeTable(EditFields, {c.firstRecord, c.secondRecord}))
      << run.Describe();
}

INSTANTIATE_TEST_SUITE_P(
    Values, RecordEdit,
    ::testing::Values(
        EditCase{"E{ENTER}" + ClearAmount + "12.5{ENTER}{ENTER}Y",
                 {"ANN", "12.50", "19501225"},
                 EditRecords[1]},
        EditCase{"E{ENTER}" + ClearAmount + "abc{ENTER}{ENTER}Y",
                 {"ANN", "0.00", "19501225"},
                 EditRecords[1]},
        EditCase{"E{ENTER}" + ClearAmount + "12345678{ENTER}{ENTER}Y",
                 {"ANN", "12345678", "19501225"},
                 EditRecords[1]},
        // A changed date takes its year by the 69 rule, whatever century was
        // stored: 12/25/50 becomes 12/26/50, which is 2050.
        EditCase{"E{ENTER}{ENTER}{RIGHT}{RIGHT}{RIGHT}{RIGHT}6{ENTER}Y",
                 {"ANN", "3.00", "20501226"},
                 EditRecords[1]},
        // Typed over with the text it shows, the stored date stays as it is.
        EditCase{"E{ENTER}{ENTER}12/25/50{ENTER}Y", EditRecords[0], EditRecords[1]},
        // A field without a date: 69-99 are 19yy, 00-68 are 20yy.
        EditCase{"{DOWN}E{ENTER}{ENTER}01/02/05{ENTER}Y", EditRecords[0], {"BOB", "", "20050102"}},
        EditCase{"{DOWN}E{ENTER}{ENTER}01/02/90{ENTER}Y", EditRecords[0], {"BOB", "", "19900102"}},
        // Without "/" the text is stored as typed.
        EditCase{"{DOWN}E{ENTER}{ENTER}" + ClearAmount + "1990{ENTER}Y",
                 EditRecords[0],
                 {"BOB", "", "1990"}},
        // Left out of the first position and Right past the last drop the typed change.
        EditCase{"EZZ{LEFT}{LEFT}{LEFT}{ENTER}{ENTER}{ENTER}Y", EditRecords[0], EditRecords[1]},
        EditCase{"E{ENTER}9" + Repeat("{RIGHT}", 8) + "{ENTER}Y", EditRecords[0], EditRecords[1]},
        // Up and Down stay on the field; a later ENTER still stores it.
        EditCase{"EZ{UP}Q{ENTER}{ENTER}{ENTER}Y", {"QNN", "3.00", "19501225"}, EditRecords[1]},
        // ESC on the third field after changing two, and N to the confirmation.
        EditCase{"EZ{ENTER}" + ClearAmount + "1{ENTER}{ESC}", EditRecords[0], EditRecords[1]},
        EditCase{"EZ{ENTER}{ENTER}{ENTER}N", EditRecords[0], EditRecords[1]},
        EditCase{"EZ{ENTER}{ENTER}{ENTER}y", {"ZNN", "3.00", "19501225"}, EditRecords[1]}));

// A date of this century typed over with a year of the last one means that
// year: the two digits say which century, not the stored date.
TEST(RecordEditDates, ATypedYearChangesTheCentury) {
  const std::vector<std::string> fields = {"DUE,D,8"};
  struct {
    const char* typed;
    const char* stored;
  } cases[] = {{"01/02/90", "19900102"}, {"01/02/68", "20680102"}, {"09/30/26", "20260930"}};
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("DUE.DBF", MakeTable(fields, {{"20260930"}}));
    RunResult run = RunTalvorScript(dir.Path(), OpenBrowse({0}) + "E" + c.typed + "{ENTER}Y");
    EXPECT_EQ(dir.Read("DUE.DBF"), MakeTable(fields, {{c.stored}})) << c.typed << run.Describe();
  }
}

TEST(RecordEditScreen, CancelAndRefusalShowTheStoredRecordAgain) {
  for (const char* keys : {"EZ{ENTER}X{ENTER}{ESC}{SNAP}", "EZ{ENTER}X{ENTER}{ENTER}N{SNAP}"}) {
    TempDir dir;
    dir.Write("EDIT.DBF", MakeTable(EditFields, EditRecords));
    RunResult run = RunTalvorScript(dir.Path(), OpenBrowse({0, 1, 2}) + keys);
    ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
    const ScreenShot& shot = run.shots[0];
    EXPECT_EQ(shot.Text(1, 8, 30), "N ANN            3.00 12/25/50") << keys << shot.Dump();
    EXPECT_EQ(shot.Attribute(3, 8), BrowseHighlightAttribute);
    EXPECT_EQ(shot.Row(22).substr(1, 9), " RECORDS:") << "browse help lines are back";
  }
}

TEST(RecordEditScreen, OneSelectedFieldGoesStraightToTheConfirmation) {
  TempDir dir;
  dir.Write("EDIT.DBF", MakeTable(EditFields, EditRecords));
  RunResult run = RunTalvorScript(dir.Path(), OpenBrowse({1}) + "E{HOME}{SNAP}{ENTER}{SNAP}N");
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  EXPECT_EQ(run.shots[0].Row(21).substr(1, 19), " <ESC> Cancel Edit,");
  EXPECT_EQ(run.shots[0].Text(2, 22, 24), "Editing Record : 1      ");
  EXPECT_NE(run.shots[1].Row(22).find(" CONFIRM UPDATE "), std::string::npos);
  EXPECT_EQ(run.shots[1].Text(2, 23, 31), "Save Field Edits To Disk? (Y/N)");
}

// E does nothing on a deleted record and when no field is selected.
TEST(RecordEditScreen, EditIsNotOfferedWithoutAFieldOrOnADeletedRecord) {
  struct {
    std::vector<int> slots;
    std::string table;
  } cases[] = {
      {{}, MakeTable(EditFields, EditRecords)},
      {{0}, MakeTable(EditFields, {{"*ANN", "1", "19501225"}})},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("EDIT.DBF", c.table);
    RunResult run = RunTalvorScript(dir.Path(), OpenBrowse(c.slots) + "{SNAP}E{SNAP}");
    ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
    EXPECT_EQ(run.shots[1].Dump(), run.shots[0].Dump());
    EXPECT_EQ(dir.Read("EDIT.DBF"), c.table);
  }
}

// An F field holds a number as an N field does: browse shows it, the
// editor stores a typed value right-aligned with the field's decimals, and
// the multiple-record report lists it.
TEST(RecordEditScreen, FloatFieldIsShownEditedAndListedAsANumber) {
  TempDir dir;
  const std::vector<std::string> fields = {"NAME,C,4", "RATE,F,10,4"};
  dir.Write("RATES.DBF", MakeTable(fields, {{"A", "3.1416"}}));
  RunResult run = RunTalvorScript(dir.Path(), OpenBrowse({0, 1}) + "{SNAP}E{ENTER}" +
                                                  Repeat("{DEL}", 10) + "2.5{ENTER}Y{SNAP}" +
                                                  "PM{ENTER}{ENTER}YD{ENTER}{ENTER}");
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  EXPECT_EQ(run.shots[0].Text(1, 8, 17), "N A        3.1416") << run.shots[0].Dump();
  EXPECT_EQ(run.shots[1].Text(1, 8, 17), "N A        2.5000") << run.shots[1].Dump();
  EXPECT_EQ(dir.Read("RATES.DBF"), MakeTable(fields, {{"A", "2.5000"}}));
  std::string report = dir.Read("TALVOR.TXT");
  EXPECT_NE(report.find("\r\n      1 N A        2.5000 \r\n"), std::string::npos) << report;
}

TEST(RecordEditScreen, WideFieldIsEditedInAScrollingFieldUpToColumn78) {
  TempDir dir;
  const std::vector<std::string> fields = {"PAD,C,36", "WIDE,C,60"};
  dir.Write("WIDE.DBF", MakeTable(fields, {{"p", std::string(60, 'o')}}));
  RunResult run = RunTalvorScript(
      dir.Path(), OpenBrowse({0, 1}) + "E{ENTER}" + std::string(45, 'w') + "{SNAP}{ENTER}Y");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  const ScreenShot& shot = run.shots[0];
  EXPECT_EQ(shot.Text(40, 8, 37), std::string(37, 'w')) << shot.Dump();
  EXPECT_NE(shot.Character(79, 8), 'w') << "the field must stay inside the window";
  EXPECT_EQ(shot.Text(3, 8, 1), "p");
  EXPECT_EQ(dir.Read("WIDE.DBF"),
            MakeTable(fields, {{"p", std::string(45, 'w') + std::string(15, 'o')}}));
}

// A record longer than 4,096 bytes with a field wider than 1,023: the last
// byte of the field is edited and written back, and a value lying past the
// first 4,096 bytes of another record is found.
TEST(RecordEditScreen, RecordsAndFieldsOfAnyWidthAreEditedAndLocated) {
  TempDir dir;
  const std::vector<std::string> fields = {"TAIL,C,4", "WIDE,C,5000"};
  const std::string needle = std::string(4500, 'a') + "NEEDLE";
  dir.Write("WIDE.DBF", MakeTable(fields, {{"T1", "b"}, {"T2", needle}}));
  RunResult run = RunTalvorScript(dir.Path(), OpenBrowse({0, 1}) + "E{ENTER}{END}Z{ENTER}Y" +
                                                  "L{DOWN}{ENTER}needle{ENTER}{ENTER}{ENTER}Y" +
                                                  "xx{SNAP}N");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  EXPECT_NE(run.shots[0].Row(22).find(" CONTINUE? "), std::string::npos) << run.shots[0].Dump();
  EXPECT_EQ(run.shots[0].Text(3, 8, 2), "T2");
  EXPECT_TRUE(dir.Read("WIDE.DBF") ==
              MakeTable(fields, {{"T1", "b" + std::string(4998, ' ') + "Z"}, {"T2", needle}}));
}

}  // namespace
