// The selection's geometry, checked on the state itself: the width and
// count limits, columns and display widths, record offsets, deselection.
#include <gtest/gtest.h>
#include <cstring>
#include "records/selection.h"
#include "records_support.h"

namespace {

struct FieldLayout {
  const char* name;
  char type;
  unsigned length;  // up to 65,535 for type C
  unsigned decimals;
};

// Puts fields into the structure's slots; the rest stay empty.
void LoadFields(const std::vector<FieldLayout>& fields) {
  std::memset(Structure.Descriptors, 0, sizeof Structure.Descriptors);
  for (size_t i = 0; i < fields.size(); ++i) {
    FieldDescriptor& d = Structure.Descriptors[i];
    std::strncpy(d.name, fields[i].name, 10);
    d.type = fields[i].type;
    d.length = static_cast<unsigned char>(fields[i].length & 0xFF);
    d.decimals = static_cast<unsigned char>(fields[i].type == 'C' ? fields[i].length >> 8
                                                                  : fields[i].decimals);
  }
  Structure.FieldCount = static_cast<uint16_t>(fields.size());
  ResetFieldSelection();
}

// Selects slots in order, recomputing the width between keys as the mode does.
void SelectInOrder(const std::vector<int>& slots) {
  for (int slot : slots) {
    ShowCombinedWidth();
    SelectField(slot);
  }
  ShowCombinedWidth();
}

std::vector<int> Columns() {
  std::vector<int> columns;
  for (int i = 0; i < SelectedCount; ++i) columns.push_back(BrowseColumnTable[i].column);
  return columns;
}

TEST(Selection, WidthLimitIsTestedBeforeTheFieldIsAdded) {
  // 2 + (74 + 1) = 77, under the limit: a field of 50 still goes in, the next does not.
  LoadFields({{"A", 'C', 74, 0}, {"B", 'C', 50, 0}, {"C", 'C', 1, 0}});
  SelectInOrder({0, 1, 2});
  EXPECT_EQ(CombinedWidth, 128u);
  EXPECT_EQ(SelectedCount, 2);
  EXPECT_EQ(FieldSelectionFlags[1], 0xFFFF);
  EXPECT_EQ(FieldSelectionFlags[2], 0);
}

TEST(Selection, AtMost34FieldsAndNeverAnEmptySlot) {
  std::vector<FieldLayout> fields(36, FieldLayout{"F", 'L', 1, 0});
  LoadFields(fields);
  std::vector<int> slots;
  for (int i = 0; i < 36; ++i) slots.push_back(i);
  slots.push_back(40);  // a slot below the last field
  SelectInOrder(slots);
  EXPECT_EQ(SelectedCount, 34);
  EXPECT_EQ(CombinedWidth, 2u + 34 * 2);
  EXPECT_EQ(FieldSelectionFlags[34], 0);
  EXPECT_EQ(FieldSelectionFlags[40], 0);
  EXPECT_EQ(BrowseColumnTable[34].type, 0) << "the 35th entry always ends the table";
}

TEST(Selection, LongNamesWidenTheColumnAndWideCharacterFieldsMoveOffsets) {
  LoadFields({{"LONGNAMEXY", 'N', 6, 2},
              {"WIDE", 'C', 300, 0},
              {"AFTER", 'D', 8, 0},
              {"NUM", 'N', 44, 1}});
  SelectInOrder({0, 2, 1, 3});
  ASSERT_EQ(SelectedCount, 3) << "the 300-wide field passes the limit; nothing follows it";
  EXPECT_EQ(BrowseColumnTable[0].displayWidth, 10);
  EXPECT_EQ(BrowseColumnTable[0].decimals, 2);
  EXPECT_EQ(Columns(), (std::vector<int>{3, 14, 23}));
  EXPECT_EQ(BrowseColumnTable[2].width, 300);
  EXPECT_EQ(BrowseColumnTable[2].decimals, 0);
  EXPECT_EQ(BrowseColumnTable[2].recordOffset, 7u);
  EXPECT_EQ(BrowseColumnTable[1].recordOffset, 307u) << "AFTER follows 300 bytes of WIDE";
}

TEST(Selection, DeselectingTheFirstMovesTheOthersUpInSelectionOrder) {
  LoadFields({{"AAAA", 'C', 5, 0}, {"B", 'C', 2, 0}, {"CCCCCCCC", 'C', 3, 0}});
  SelectInOrder({2, 0, 1});
  EXPECT_EQ(Columns(), (std::vector<int>{3, 12, 18}));
  DeselectField(2);
  ShowCombinedWidth();
  ASSERT_EQ(SelectedCount, 2);
  EXPECT_EQ(BrowseColumnTable[0].fieldNumber, 0);
  EXPECT_EQ(BrowseColumnTable[1].fieldNumber, 1);
  EXPECT_EQ(Columns(), (std::vector<int>{3, 9}));
  EXPECT_EQ(BrowseColumnTable[1].recordOffset, 6u);
  EXPECT_EQ(BrowseColumnTable[2].type, 0);
  EXPECT_EQ(FieldSelectionFlags[2], 0);
  EXPECT_EQ(CombinedWidth, 2u + 6 + 3);
}

// A zero type byte inside the layout is a field like any other, so the
// entries behind it are counted, found and moved like the rest.
TEST(Selection, AZeroTypeByteInsideTheLayoutEndsNoScan) {
  LoadFields({{"AAA", 'C', 3, 0}, {"B", '\0', 4, 0}, {"CC", 'N', 2, 0}, {"D", 'L', 1, 0}});
  SelectInOrder({0, 1, 2, 3, 5});
  ASSERT_EQ(SelectedCount, 4) << "slot 5 lies past the layout";
  EXPECT_EQ(Columns(), (std::vector<int>{3, 7, 12, 15}));
  EXPECT_EQ(CombinedWidth, 2u + 4 + 5 + 3 + 2);
  DeselectField(2);
  ShowCombinedWidth();
  ASSERT_EQ(SelectedCount, 3);
  EXPECT_EQ(FieldSelectionFlags[2], 0);
  EXPECT_EQ(BrowseColumnTable[2].fieldNumber, 3);
  EXPECT_EQ(Columns(), (std::vector<int>{3, 7, 12}));
  EXPECT_EQ(CombinedWidth, 2u + 4 + 5 + 2);
}

}  // namespace

// Field-select mode through the keys: selected lines rest in the browse
// highlight, the combined width follows, the pane scrolls at its edges, and
// ESC ends with nothing selected and the first menu back.

namespace {

constexpr unsigned FieldAttribute = 31;  // FieldDisplay and FieldHighlighted by default

TEST(FieldSelectMode, SelectDeselectScrollAndLeave) {
  std::vector<std::string> fields;
  for (int i = 1; i <= 15; ++i)
    fields.push_back("F" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ",C,5");
  TempDir dir;
  dir.Write("MANY.DBF", MakeTable(fields, {{"a"}}));
  RunResult run = RunTalvorScript(dir.Path(), "BS{DOWN}{SNAP}S{SNAP}{UP}S{DOWN}{SNAP}" +
                                                  Repeat("{DOWN}", 12) + "{SNAP}{ESC}{SNAP}");
  ASSERT_EQ(run.shots.size(), 5u) << run.Describe();
  const auto& shots = run.shots;
  EXPECT_EQ(shots[0].Row(21).substr(1, 29), " <ESC> Return To Review Mode,");
  EXPECT_EQ(shots[0].Attribute(1, 7), BrowseHighlightAttribute) << "slot 0 rests selected";
  EXPECT_EQ(shots[0].Attribute(1, 8), FieldAttribute) << "the cursor line";
  EXPECT_EQ(shots[0].Text(34, 23, 3), "  8");
  EXPECT_EQ(shots[1].Attribute(1, 8), FieldAttribute) << "the cursor line keeps its colour";
  EXPECT_EQ(shots[1].Text(34, 23, 3), " 14");
  EXPECT_EQ(shots[2].Attribute(1, 7), FieldAttribute) << "slot 0 deselected";
  EXPECT_EQ(shots[2].Text(34, 23, 3), "  8");
  // Slot 13 on the last pane row: the pane scrolled three lines.
  EXPECT_NE(shots[3].Text(1, 7, 44).find("F04"), std::string::npos) << shots[3].Dump();
  EXPECT_NE(shots[3].Text(1, 17, 44).find("F14"), std::string::npos);
  EXPECT_NE(shots[4].Text(1, 7, 44).find("F01"), std::string::npos) << shots[4].Dump();
  EXPECT_EQ(shots[4].Attribute(1, 8), FieldAttribute) << "nothing stays selected";
  EXPECT_EQ(shots[4].Row(21).substr(1, 8), " EDIT-(<");
}

}  // namespace
