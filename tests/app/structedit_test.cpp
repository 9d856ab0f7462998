// The structure editor: the value rules of ApplyEntry in-process, then the
// N, H, F and C commands, F3/F4, the left-pane scrolling and W as a user
// meets them, checked on the screen and in the files written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/state.h"
#include "app/structedit.h"
#include "colours/colours.h"
#include "console/panels.h"
#include "console/editors.h"
#include "console/scratch.h"
#include "console/screen.h"
#include "support/harness.h"
#include "tables/dbf.h"
#include "app_support.h"

namespace {

using Bytes = std::string;

// In-process: ApplyEntry and IsValidFieldName on the StructureTable.
class ApplyEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultScheme();
    ListKind = TableMode;
    std::memset(&Structure, 0, sizeof Structure);
    Structure.Header.idByte = 0x03;
    std::strcpy(Structure.Descriptors[0].name, "NAME");
    Structure.Descriptors[0].type = 'C';
    std::strcpy(Structure.Descriptors[2].name, "amount");  // as loaded from a file
    Structure.Descriptors[2].type = 'N';
    CurrentSlot = 1;
    FieldPaneRow = 1;
  }
  // Stores text at a position as Enter after a change does; true when refused.
  static bool Refused(int position, const char* text, int result = 0) {
    EditPosition = position;
    std::memset(ScratchText, 0, sizeof ScratchText);
    std::snprintf(ScratchText, sizeof ScratchText, "%s", text);
    Loop.LastResult = result;
    ApplyEntry();
    return Loop.LastResult == EntryRefused;
  }
  static std::string ScreenText(int column, int row, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += char(ScreenBuffer[row * ScreenColumns + column + i].character);
    return text;
  }
  static FieldDescriptor& Slot() { return Structure.Descriptors[1]; }
};

// ".DBF" goes on the last name of a path only; a name it would push past
// 40 characters is refused and the stored name stays.
TEST_F(ApplyEntryTest, TableNameGetsTheDbfExtension) {
  struct Case { std::string typed; int result; const char* stored; };  // nullptr: refused
  const Case cases[] = {
      {"cust", 0, "CUST.DBF"},
      {"cust.txt", 0, "CUST.DBF"},
      {"ABC.TXTX", 0, "ABC.DBFX"},
      {"old.dbf", 0, "OLD.DBF"},
      {"cust                                    ", EditEscape, "CUST.DBF"},  // ESC keeps the blanks
      {"typed", ScanF7, ".DBF"},                                                // F7 clears first
      {"data.v2\\t2", 0, "DATA.V2\\T2.DBF"},
      {"..\\outside", 0, "..\\OUTSIDE.DBF"},
      {"data.dbf/t2.txt", 0, "DATA.DBF/T2.DBF"},
      {"c:data.v2", 0, "C:DATA.DBF"},
      {std::string(36, 'A'), 0, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA.DBF"},
      {std::string(37, 'A'), 0, nullptr},
      {"DIR\\" + std::string(32, 'B') + ".T", 0, "DIR\\BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB.DBF"},
      {"DIR\\" + std::string(33, 'B') + ".T", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::strcpy(Structure.CurrentTableName, "KEPT.DBF");
    std::memset(ScreenBuffer, 0, sizeof ScreenBuffer);
    bool refused = c.stored == nullptr;
    EXPECT_EQ(Refused(PositionName, c.typed.c_str(), c.result), refused || c.result == ScanF7);
    EXPECT_STREQ(Structure.CurrentTableName, refused ? "KEPT.DBF" : c.stored);
    if (!refused) {
      EXPECT_EQ(ScreenText(18, 1, 40), (c.stored + std::string(40, ' ')).substr(0, 40));
    }
  }
}

TEST_F(ApplyEntryTest, HeaderValuesAreReadAndShown) {
  struct Case { int position; const char* typed; unsigned id, month, day, year, count, header, record; const char* shown; };
  const Case cases[] = {
      {PositionIdByte, "83", 0x83, 0, 0, 0, 0, 0, 0, "83"},
      {PositionIdByte, "ZZ", 0x03, 0, 0, 0, 0, 0, 0, "03"},           // not hexadecimal: kept
      {PositionIdByte, " 7", 0x07, 0, 0, 0, 0, 0, 0, "07"},
      {PositionDate, "13/45/89", 0x03, 1, 1, 89, 0, 0, 0, "01/01/89"},  // out of range: 1
      {PositionDate, "12/31/99", 0x03, 12, 31, 99, 0, 0, 0, "12/31/99"},
      {PositionDate, "01/02/26", 0x03, 1, 2, 126, 0, 0, 0, "01/02/26"},  // 2026
      {PositionDate, "06/30/68", 0x03, 6, 30, 168, 0, 0, 0, "06/30/68"},
      {PositionDate, "06/30/69", 0x03, 6, 30, 69, 0, 0, 0, "06/30/69"},
      {PositionDate, "1x/3 /ab", 0x03, 1, 3, 100, 0, 0, 0, "01/03/00"},
      {PositionRecordCount, "  1234xyz", 0x03, 0, 0, 0, 1234, 0, 0, "   1234"},
      {PositionRecordCount, "abc", 0x03, 0, 0, 0, 0, 0, 0, "      0"},
      {PositionHeaderLength, "70000", 0x03, 0, 0, 0, 0, 4464, 0, "4464"},  // 16 bits
      {PositionRecordLength, "-1", 0x03, 0, 0, 0, 0, 0, 65535, "65535"},
  };
  const int columns[] = {0, 18, 18, 52, 18, 52, 74};
  const int rows[] = {0, 1, 2, 2, 3, 3, 3};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::memset(&Structure.Header, 0, sizeof Structure.Header);
    Structure.Header.idByte = 0x03;
    EXPECT_FALSE(Refused(c.position, c.typed));
    const DbfHeader& h = Structure.Header;
    EXPECT_EQ(h.idByte, c.id);
    EXPECT_EQ(h.updateMonth, c.month);
    EXPECT_EQ(h.updateDay, c.day);
    EXPECT_EQ(h.updateYear, c.year);
    EXPECT_EQ(h.recordCount, c.count);
    EXPECT_EQ(h.headerLength, c.header);
    EXPECT_EQ(h.recordLength, c.record);
    EXPECT_EQ(ScreenText(columns[c.position], rows[c.position], int(std::strlen(c.shown))), c.shown);
  }
}

TEST_F(ApplyEntryTest, FieldNameRules) {
  struct Case { const char* typed; const char* stored; };  // nullptr: refused
  const Case cases[] = {
      {"first_name", "FIRST_NAME"}, {"ABCDEFGHIJKL", "ABCDEFGHIJ"}, {"A1_", "A1_"},
      {"AMOUNT", "AMOUNT"},  // the stored lower-case name does not clash
      {"2ND", nullptr}, {"FIRST NAME", nullptr}, {"", nullptr}, {"_A", nullptr},
      {"A-B", nullptr}, {"A\x82", nullptr}, {"NAME", nullptr}, {"name", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::memset(Slot().name, 0, sizeof Slot().name);
    std::memcpy(Slot().name, "OLD\0\0\0\0\0\0\0\0", 11);
    bool refused = Refused(PositionFieldName, c.typed);
    EXPECT_EQ(refused, c.stored == nullptr);
    Bytes expected = c.stored != nullptr ? c.stored : "OLD";
    expected.resize(11, '\0');
    EXPECT_EQ(Bytes(Slot().name, 11), expected);
    if (!refused) {
      EXPECT_EQ(ScreenText(5, 8, 10), (expected.c_str() + std::string(10, ' ')).substr(0, 10));
    }
  }
}

TEST_F(ApplyEntryTest, TypeLengthAndDecimalsRules) {
  struct Case {
    char type; int length, decimals;  // the slot before the entry
    int position; const char* typed;
    bool refused; char typeAfter; int lengthAfter, decimalsAfter;
  };
  const Case cases[] = {
      {'C', 20, 0, PositionFieldType, "d", false, 'D', 8, 0},
      {'C', 20, 0, PositionFieldType, "l", false, 'L', 1, 0},
      {'C', 20, 0, PositionFieldType, "m", false, 'M', 10, 0},
      {'C', 0x2C, 1, PositionFieldType, "n", false, 'N', 0x2C, 1},  // C and N keep their lengths
      {'C', 20, 0, PositionFieldType, "x", true, 'X', 20, 0},       // stored though refused
      {'C', 20, 0, PositionFieldType, "", true, 'C', 20, 0},
      {'C', 20, 0, PositionFieldLength, "300", false, 'C', 0x2C, 1},
      {'C', 20, 0, PositionFieldLength, "9999", false, 'C', 0x0F, 0x27},
      {'C', 20, 0, PositionFieldLength, "0", true, 'C', 20, 0},
      {'C', 20, 0, PositionFieldLength, "-1", true, 'C', 20, 0},
      {'N', 8, 2, PositionFieldLength, "20", true, 'N', 8, 2},
      {'N', 8, 2, PositionFieldLength, "19", false, 'N', 19, 2},
      {'D', 8, 0, PositionFieldLength, "5", false, 'D', 8, 0},      // fixed: nothing happens
      {'N', 8, 0, PositionDecimals, "7", true, 'N', 8, 0},
      {'N', 8, 0, PositionDecimals, "6", false, 'N', 8, 6},
      {'N', 19, 0, PositionDecimals, "16", true, 'N', 19, 0},
      {'N', 1, 0, PositionDecimals, "3", false, 'N', 1, 3},         // below 2 only 15 counts
      {'C', 20, 0, PositionDecimals, "5", false, 'C', 20, 0},
      // F is a number: lengths 1-20, decimals as for N.
      {'C', 12, 0, PositionFieldType, "f", false, 'F', 12, 0},
      {'F', 8, 2, PositionFieldLength, "21", true, 'F', 8, 2},
      {'F', 8, 2, PositionFieldLength, "20", false, 'F', 20, 2},
      {'F', 8, 2, PositionFieldLength, "0", true, 'F', 8, 2},
      {'F', 8, 0, PositionDecimals, "7", true, 'F', 8, 0},
      {'F', 8, 0, PositionDecimals, "6", false, 'F', 8, 6},
      {'F', 20, 0, PositionDecimals, "16", true, 'F', 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + " position " + std::to_string(c.position) + " " + c.typed);
    Slot() = FieldDescriptor{};
    std::strcpy(Slot().name, "FIELD");
    Slot().type = c.type;
    Slot().length = static_cast<unsigned char>(c.length);
    Slot().decimals = static_cast<unsigned char>(c.decimals);
    EXPECT_EQ(Refused(c.position, c.typed), c.refused);
    EXPECT_EQ(Slot().type, c.typeAfter);
    EXPECT_EQ(Slot().length, c.lengthAfter);
    EXPECT_EQ(Slot().decimals, c.decimalsAfter);
  }
}

TEST_F(ApplyEntryTest, FixedTypesShowTheirLength) {
  Slot().type = 'C';
  EXPECT_FALSE(Refused(PositionFieldType, "d"));
  EXPECT_EQ(ScreenText(16, 8, 13), "D-Date       ");
  EXPECT_EQ(ScreenText(31, 8, 4), "   8");
  EXPECT_EQ(ScreenText(40, 8, 5), "     ");
  EXPECT_FALSE(Refused(PositionFieldLength, "300"));  // a D field's length is not typed
  EXPECT_EQ(Slot().length, 8);
}

// The whole program with scripted keys.
// A snapshot key that follows a finished entry is taken when the next
// entry flushes the keyboard, before it has drawn; {HOME} in the next entry
// lets the snapshot show where that entry's cursor stands.
class StructureEditorTest : public ::testing::Test {
 protected:
  RunResult Run(const std::string& keys) {
    RunResult run = RunTalvorScript(dir.Path(), keys);
    return run;
  }
  // The field number, name, type and length part of a pane row, trimmed.
  static std::string PaneRow(const ScreenShot& shot, int paneRow) { return shot.Text(1, 7 + paneRow, 44); }
  TempDir dir;
};

TEST_F(StructureEditorTest, BuildsANewTableFromNothing) {
  RunResult run = Run("CNcustnew{ENTER}FNAME{ENTER}C{ENTER}30{ENTER}AMOUNT{ENTER}N{ENTER}8{ENTER}2{ENTER}{ESC}{SNAP}W{SNAP}");
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  const ScreenShot& edited = run.shots[0];
  EXPECT_EQ(edited.Text(18, 1, 12), "CUSTNEW.DBF ");
  EXPECT_EQ(PaneRow(edited, 0), "  1 NAME       C-Character      30          ");
  EXPECT_EQ(PaneRow(edited, 1), "  2 AMOUNT     N-Numeric         8      2   ");
  EXPECT_EQ(edited.Text(52, 3, 4), "  97");
  EXPECT_EQ(edited.Text(74, 3, 4), "  39");

  Bytes file = dir.Read("CUSTNEW.DBF");
  ASSERT_EQ(file.size(), 128u);  // 32 * (2 + 2)
  EXPECT_EQ(file.substr(0, 12), Bytes("\x03\x7E\x0C\x16\0\0\0\0\x61\0\x27\0", 12));
  EXPECT_EQ(file.substr(32, 18), Bytes("NAME\0\0\0\0\0\0\0C\0\0\0\0\x1E\0", 18));
  EXPECT_EQ(file.substr(64, 18), Bytes("AMOUNT\0\0\0\0\0N\0\0\0\0\x08\x02", 18));
  EXPECT_EQ(file.substr(96), "\x0D" + Bytes(31, '\0'));
  const ScreenShot& written = run.shots[1];
  EXPECT_EQ(written.Text(47, 7, 12), "CUSTNEW.DBF ");  // the new table on the list's top row
  // and its header as written: id, today's date, size, field count
  EXPECT_EQ(written.Text(18, 2, 2), "03");
  EXPECT_EQ(written.Text(52, 2, 8), "12/22/26");
  EXPECT_EQ(written.Text(69, 2, 9), "      128");
  EXPECT_EQ(written.Text(75, 1, 3), "  2");
}

// An F field is typed like an N field: Enter after the type goes on to the
// length and then to the decimals.
TEST_F(StructureEditorTest, FloatFieldTakesALengthAndDecimals) {
  RunResult run = Run("CNrates{ENTER}FRATE{ENTER}f{ENTER}12{ENTER}3{ENTER}{ESC}{SNAP}W");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  EXPECT_EQ(PaneRow(run.shots[0], 0), "  1 RATE       F-Float          12      3   ");
  EXPECT_EQ(dir.Read("RATES.DBF").substr(32, 18), Bytes("RATE\0\0\0\0\0\0\0F\0\0\0\0\x0C\x03", 18));
}

// A name that cannot take ".DBF" within 40 characters keeps the cursor in
// the entry; ESC then leaves with the stored name shown again.
TEST_F(StructureEditorTest, NameTooLongForItsExtensionIsTypedAgain) {
  dir.Write("T.DBF", MakeTable({"NAME,C,10"}, {{"ALICE"}}));
  RunResult run = Run("N" + std::string(37, 'a') + "{ENTER}{HOME}{SNAP}{ESC}{SNAP}");
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  EXPECT_EQ(run.shots[0].cursorColumn, 18) << run.shots[0].Dump();
  EXPECT_EQ(run.shots[0].cursorRow, 1);
  EXPECT_EQ(run.shots[1].Text(18, 1, 40), "T.DBF" + std::string(35, ' ')) << run.shots[1].Dump();
  EXPECT_NE(run.shots[1].Row(21).find("<N>ame"), std::string::npos) << "the first menu is back";
}

TEST_F(StructureEditorTest, NameLoadsAnExistingTableAndClearEmptiesTheStructure) {
  dir.Write("A.DBF", MakeTable({"FIRST,C,4"}, {{"X"}}));
  dir.Write("B.DBF", MakeTable({"SECOND,N,5,1"}, {{"1"}}));
  std::filesystem::resize_file(dir.File("B.DBF"), 1000000000);  // sparse: a size of ten digits
  dir.Write("TALVOR.CLR", DistinctColourFile());
  RunResult run = Run("Nb{ENTER}{SNAP}Nnew.dbf{ENTER}{SNAP}C{SNAP}");
  ASSERT_EQ(run.shots.size(), 3u) << run.Describe();
  const ScreenShot& loaded = run.shots[0];  // B.DBF: its structure, highlighted on the top row
  EXPECT_EQ(loaded.Text(18, 1, 6), "B.DBF ");
  EXPECT_EQ(loaded.Text(69, 2, 10), "1000000000");
  EXPECT_EQ(PaneRow(loaded, 0).substr(0, 11), "  1 SECOND ");
  EXPECT_EQ(loaded.Text(47, 7, 5), "B.DBF");
  EXPECT_EQ(HighlightedPaneRow(loaded), 0);
  const ScreenShot& named = run.shots[1];  // no such file: only the name changes
  EXPECT_EQ(named.Text(18, 1, 8), "NEW.DBF ");
  EXPECT_EQ(PaneRow(named, 0).substr(0, 11), "  1 SECOND ");
  const ScreenShot& cleared = run.shots[2];
  EXPECT_EQ(cleared.Text(18, 1, 40), std::string(40, ' '));
  EXPECT_EQ(cleared.Text(69, 2, 10), std::string(10, ' '));  // no digit of the old size left
  EXPECT_EQ(cleared.Text(75, 1, 3), "  0");
  EXPECT_EQ(PaneRow(cleared, 0), std::string(44, ' '));
  EXPECT_EQ(cleared.Text(47, 7, 5), "B.DBF");  // the file list is not touched
}

TEST_F(StructureEditorTest, RefusedValuesKeepTheCursorInPlace) {
  dir.Write("T.DBF", MakeTable({"NAME,C,10"}, {{"ALICE"}}));
  struct Case { const char* keys; int column, row; };  // where the cursor waits afterwards
  const Case cases[] = {
      {"2ND{ENTER}", 5, 8},          {"first_name{ENTER}", 16, 8},  {"NAME{ENTER}", 5, 8},
      {"{ENTER}", 5, 8},             {"AGE{ENTER}d{ENTER}", 5, 9},       {"AGE{ENTER}d{ENTER}{UP}{ENTER}{RIGHT}{RIGHT}", 16, 8},
      {"AMT{ENTER}n{ENTER}0{ENTER}", 31, 8},   {"AMT{ENTER}n{ENTER}20{ENTER}", 31, 8},  {"AMT{ENTER}n{ENTER}19{ENTER}", 40, 8},
      {"AMT{ENTER}n{ENTER}8{ENTER}7{ENTER}", 40, 8}, {"AMT{ENTER}n{ENTER}8{ENTER}6{ENTER}", 5, 9}, {"AMT{ENTER}q{ENTER}", 16, 8},
      {"AMT{ENTER}c{ENTER}{F7}", 31, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    RunResult run = Run(std::string("F{DOWN}") + c.keys + "{HOME}{SNAP}");
    ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
    EXPECT_EQ(run.shots[0].cursorColumn, c.column);
    EXPECT_EQ(run.shots[0].cursorRow, c.row);
  }
}

TEST_F(StructureEditorTest, InsertAndDeleteMoveTheSlots) {
  dir.Write("T.DBF", MakeTable({"A,C,1", "B,C,2", "C,C,3", "D,C,4", "E,C,5"}, {}));
  dir.Write("ONE.DBF", MakeTable({"ONLY,C,1"}, {}));
  RunResult run = Run("{DOWN}F{DOWN}{DOWN}{F3}{HOME}{SNAP}{ESC}{SNAP}{UP}F{F4}{HOME}{SNAP}{F4}{HOME}{SNAP}");
  ASSERT_EQ(run.shots.size(), 4u) << run.Describe();
  const ScreenShot& inserted = run.shots[0];
  EXPECT_EQ(PaneRow(inserted, 1), "  2 B          C-Character       2          ");
  EXPECT_EQ(PaneRow(inserted, 2), std::string(44, ' '));
  EXPECT_EQ(PaneRow(inserted, 3).substr(0, 6), "  4 C ");
  EXPECT_EQ(PaneRow(inserted, 5).substr(0, 6), "  6 E ");
  EXPECT_EQ(inserted.Text(75, 1, 3), "  6");
  // The empty slot is part of the layout: every field after it counts.
  EXPECT_EQ(run.shots[1].Text(52, 3, 4), " 225");
  EXPECT_EQ(run.shots[1].Text(74, 3, 4), "  16");
  const ScreenShot& deleted = run.shots[2];  // ONE.DBF after F4 on its only field
  EXPECT_EQ(deleted.Text(18, 1, 8), "ONE.DBF ");
  EXPECT_EQ(PaneRow(deleted, 0), std::string(44, ' '));
  EXPECT_EQ(deleted.Text(75, 1, 3), "  0");
  EXPECT_EQ(run.shots[3].Text(75, 1, 5), "  0 " + std::string(1, '\xBA'));  // no wrap to 65535
}

// An insert on the empty rows below the last field counts as well: each F3
// raises the count by one, wherever the cursor stands.
TEST_F(StructureEditorTest, InsertBelowTheLastFieldRaisesTheCount) {
  dir.Write("T.DBF", MakeTable({"A,C,1", "B,C,2", "C,C,3", "D,C,4", "E,C,5"}, {}));
  RunResult run = Run("F" + std::string("{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}") + "{F3}{HOME}{SNAP}" +
                      "{DOWN}{DOWN}{F3}{HOME}{SNAP}{ESC}{SNAP}");
  ASSERT_EQ(run.shots.size(), 3u) << run.Describe();
  EXPECT_EQ(run.shots[0].Text(75, 1, 3), "  6");
  EXPECT_EQ(PaneRow(run.shots[0], 4).substr(0, 6), "  5 E ");
  EXPECT_EQ(PaneRow(run.shots[0], 5), std::string(44, ' '));
  EXPECT_EQ(run.shots[1].Text(75, 1, 3), "  7");
  EXPECT_EQ(run.shots[2].Text(75, 1, 3), "  7");
}

TEST_F(StructureEditorTest, FieldsStartFromTheFileDroppingUnwrittenChanges) {
  dir.Write("T.DBF", MakeTable({"NAME,C,10"}, {{"ALICE"}}));
  RunResult run = Run("F{DOWN}AGE{ENTER}n{ENTER}3{ENTER}{ESC}{SNAP}F{ESC}{SNAP}");
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  EXPECT_EQ(PaneRow(run.shots[0], 1).substr(0, 8), "  2 AGE ");
  EXPECT_EQ(PaneRow(run.shots[1], 1), std::string(44, ' '));
}

TEST_F(StructureEditorTest, HeaderEntryMovesAndWraps) {
  dir.Write("T.DBF", MakeTable({"NAME,C,10"}, {{"ALICE"}}));
  struct Case { const char* keys; int column, row; };
  const Case cases[] = {
      {"", 18, 2},                                        // the id byte first
      {"{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}", 18, 2},          // Down after 6 wraps to 2
      {"{DOWN}{UP}{UP}", 52, 2},                          // Up on 2 stores and moves on
      {"{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}", 18, 2},                              // Enter moves and wraps too
      {"{F7}", 18, 2},                                    // F7 stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    RunResult run = Run(std::string("H") + c.keys + "{HOME}{SNAP}");
    ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
    EXPECT_EQ(run.shots[0].cursorColumn, c.column);
    EXPECT_EQ(run.shots[0].cursorRow, c.row);
  }
  RunResult typed = Run("H83{ENTER}01/02/26{ENTER}{ESC}{SNAP}");
  ASSERT_EQ(typed.shots.size(), 1u) << typed.Describe();
  EXPECT_EQ(typed.shots[0].Text(18, 2, 2), "83");
  EXPECT_EQ(typed.shots[0].Text(52, 2, 8), "01/02/26");
}

TEST_F(StructureEditorTest, LeftPaneScrollsTheFieldView) {
  std::vector<std::string> fields;
  for (int i = 1; i <= 30; ++i) fields.push_back("F" + std::to_string(i) + ",C,1");
  dir.Write("T.DBF", MakeTable(fields, {}));
  RunResult run = Run("{LEFT}{SNAP}{DOWN}{SNAP}{PGDN}{SNAP}{PGUP}{SNAP}");
  ASSERT_EQ(run.shots.size(), 4u) << run.Describe();
  auto numberOn = [](const ScreenShot& shot, int paneRow) { return shot.Text(1, 7 + paneRow, 3); };
  EXPECT_EQ(numberOn(run.shots[0], 0), "  1");
  EXPECT_EQ(numberOn(run.shots[1], 0), "  2");
  EXPECT_EQ(numberOn(run.shots[1], 10), " 12");
  EXPECT_EQ(numberOn(run.shots[2], 0), " 22");
  EXPECT_EQ(numberOn(run.shots[2], 8), " 30");
  EXPECT_EQ(run.shots[2].Text(1, 16, 44), std::string(44, ' '));
  EXPECT_EQ(run.shots[2].Text(1, 17, 44), std::string(44, ' '));
  EXPECT_EQ(numberOn(run.shots[3], 0), " 12");
  EXPECT_EQ(numberOn(run.shots[3], 10), " 22");
}

// A table that is a symbolic link is restructured where the link points:
// the link stays, leads to the new layout, and the backup lies beside the
// real table.
TEST_F(StructureEditorTest, RestructureOfALinkedTableKeepsTheLink) {
  const Bytes original = MakeTable({"NAME,C,10", "AGE,N,3,0"}, {{"ALICE", "30"}});
  std::filesystem::create_directory(dir.File("data"));
  dir.Write("data/REAL.DBF", original);
  ASSERT_EQ(symlink("data/REAL.DBF", dir.File("T.DBF").c_str()), 0);
  RunResult run = Run("F{DOWN}{ENTER}{ENTER}5{ENTER}{ENTER}{ESC}WR{ENTER}Y{ENTER}{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("T.DBF")));
  EXPECT_EQ(dir.Read("data/REAL.OLD"), original);
  EXPECT_FALSE(std::filesystem::exists(dir.File("T.OLD")));
  Bytes restructured = dir.Read("data/REAL.DBF");
  ASSERT_GE(restructured.size(), 32u);
  EXPECT_EQ(restructured.substr(10, 2), Bytes("\x10\0", 2));  // record length 16: AGE is N 5
  EXPECT_EQ(run.shots[0].Text(74, 3, 4), "  16");
}

// A table listed under an alias (a.dbf beside its case twin A.DBF, listed
// as A~1.DBF) is restructured into its own name with its own backup and
// memo file: no file is made under the alias.
TEST_F(StructureEditorTest, RestructureOfATableListedUnderAnAliasKeepsItsFiles) {
  Bytes original = MakeTable({"NAME,C,10", "AGE,N,3,0", "NOTE,M,10"}, {{"ALICE", "30", "         1"}});
  original[0] = '\x83';
  dir.Write("A.DBF", MakeTable({"CODE,C,4"}, {{"X"}}));
  dir.Write("a.dbf", original);
  dir.Write("a.dbt", "memo blocks");
  RunResult run = Run("{DOWN}F{DOWN}{ENTER}{ENTER}5{ENTER}{ENTER}{ESC}WR{ENTER}Y{ENTER}{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A.DBF", "a.dbf", "a.dbt", "a.old"}));
  EXPECT_EQ(dir.Read("a.old"), original);
  EXPECT_EQ(dir.Read("a.dbt"), "memo blocks");
  Bytes restructured = dir.Read("a.dbf");
  ASSERT_GE(restructured.size(), 32u);
  EXPECT_EQ(restructured.substr(4, 8), Bytes("\1\0\0\0\x81\0\x1a\0", 8));  // one record of 26 bytes: AGE is N 5
}

// The records of a table as stored: the bytes after its header, as many
// as its header counts.
Bytes StoredRecords(const Bytes& table) {
  if (table.size() < 12) return "short file";
  auto little = [&](size_t at, int count) {
    unsigned value = 0;
    for (int i = count - 1; i >= 0; --i) value = value * 256 + static_cast<unsigned char>(table[at + i]);
    return value;
  };
  return table.substr(little(8, 2), size_t{little(4, 4)} * little(10, 2));
}

// Three fields of one name (a long name cut to ten characters, as in real
// survey tables): whichever of them F4 deletes, every other column keeps
// its own data; a renamed field keeps its data, and a field inserted
// before them is empty and moves nothing.  The fields go into the
// restructure as the editor left them, each with the one it was loaded as.
TEST_F(StructureEditorTest, RestructureKeepsEachFieldsDataThroughDeletesRenamesAndInserts) {
  const std::vector<std::string> fields = {"ID,C,3", "Z600701190,N,4,0", "Z600701190,N,4,0",
                                           "Z600701190,N,4,0", "TAIL,C,2"};
  const std::vector<std::vector<std::string>> rows = {{"R1", "11", "12", "13", "T1"},
                                                      {"*R2", "21", "22", "23", "T2"},
                                                      {"R3", "31", "32", "33", "T3"}};
  struct Case {
    const char* what;
    const char* keys;                          // F, the edit, ESC; then W R Y
    std::vector<std::string> layout;           // the new layout
    std::vector<int> columns;                  // the original column of each new one, -1 new
  };
  const Case cases[] = {
      {"first deleted", "F{DOWN}{F4}", {fields[0], fields[2], fields[3], fields[4]}, {0, 2, 3, 4}},
      {"second deleted", "F{DOWN}{DOWN}{F4}", {fields[0], fields[1], fields[3], fields[4]}, {0, 1, 3, 4}},
      {"third deleted", "F{DOWN}{DOWN}{DOWN}{F4}", {fields[0], fields[1], fields[2], fields[4]}, {0, 1, 2, 4}},
      {"second renamed, ID widened", "F{ENTER}{ENTER}5{ENTER}{DOWN}RENAMED{ENTER}",
       {"ID,C,5", fields[1], "RENAMED,N,4,0", fields[3], fields[4]}, {0, 1, 2, 3, 4}},
      {"one inserted before them", "F{DOWN}{F3}NEWF{ENTER}N{ENTER}4{ENTER}{ENTER}",
       {fields[0], "NEWF,N,4,0", fields[1], fields[2], fields[3], fields[4]}, {0, -1, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir.File("T.OLD"));
    dir.Write("T.DBF", MakeTable(fields, rows));
    RunResult run = Run(std::string(c.keys) + "{ESC}WR{ENTER}Y{ENTER}{SNAP}");
    ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
    std::vector<std::vector<std::string>> expected;
    for (const auto& row : rows) {
      std::vector<std::string> values;
      for (int column : c.columns) values.push_back(column < 0 ? "" : row[column]);
      if (row[0][0] == '*' && c.columns[0] != 0) values[0] = "*" + values[0];
      expected.push_back(values);
    }
    EXPECT_EQ(StoredRecords(dir.Read("T.DBF")), StoredRecords(MakeTable(c.layout, expected)));
  }
}

TEST_F(StructureEditorTest, WriteRenamesInPlaceOrRestructures) {
  const Bytes original = MakeTable({"NAME,C,10", "AGE,N,3,0"}, {{"ALICE", "30"}, {"*BOB", "41"}, {"CAROL", "7"}});
  dir.Write("T.DBF", original);
  RunResult renamed = Run("FFULL      {ENTER}{ESC}W{SNAP}");  // the name typed over, then Enter
  ASSERT_EQ(renamed.shots.size(), 1u) << renamed.Describe();
  Bytes expected = original;
  expected.replace(32, 11, Bytes("FULL\0\0\0\0\0\0\0", 11));
  EXPECT_EQ(dir.Read("T.DBF"), expected);

  RunResult widened = Run("F{DOWN}{ENTER}{ENTER}5{ENTER}{ENTER}{ESC}WR{ENTER}Y{ENTER}{SNAP}");  // AGE from N 3 to N 5
  ASSERT_EQ(widened.shots.size(), 1u) << widened.Describe();
  EXPECT_EQ(dir.Read("T.OLD"), expected);
  EXPECT_EQ(RunPython("import dbfread\n"
                      "t = dbfread.DBF('" + dir.File("T.DBF") + "')\n"
                      "print([(f.name, f.type, f.length) for f in t.fields])\n"
                      "print([list(r.values()) for r in t], [list(r.values()) for r in t.deleted])\n"),
            "[('FULL', 'C', 10), ('AGE', 'N', 5)]\n"
            "[['ALICE', 30], ['CAROL', 7]] [['BOB', 41]]\n");
  EXPECT_EQ(widened.shots[0].Text(74, 3, 4), "  16");  // the reloaded table's record length
}

}  // namespace
