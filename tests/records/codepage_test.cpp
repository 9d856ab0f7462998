// Tables in their own code page: TALVOR_CODEPAGE (or each table's
// language-driver byte) decides how the cells of table data are shown and
// what a typed character stores; the bytes of the file never change on
// their own, and with none of it set everything is code page 437.
#include <gtest/gtest.h>
#include "records_support.h"
#include "reports/reports_support.h"

namespace {

constexpr int RecordOfLome = 47;          // NATURALE.DBF: "Lom\xE9"
constexpr size_t LanguageDriverByte = 29;

// A copy of NATURALE.DBF with its language-driver byte set.
void CopyNaturale(TempDir& dir, unsigned char driver) {
  dir.CopyFixture("NATURALE.DBF");
  std::string bytes = dir.Read("NATURALE.DBF");
  bytes[LanguageDriverByte] = static_cast<char>(driver);
  dir.Write("NATURALE.DBF", bytes);
}

RunOptions WithCodePage(const char* setting) {
  RunOptions options;
  if (setting != nullptr) options.environment = {{"TALVOR_CODEPAGE", setting}};
  return options;
}

struct ShowCase {
  const char* what;
  const char* setting;   // TALVOR_CODEPAGE, nullptr: unset
  unsigned char driver;  // header byte 29
  const char* shown;     // record 47 as a UTF-8 terminal shows it
};

void PrintTo(const ShowCase& c, std::ostream* os) { *os << c.what; }

class TableCodePageShown : public ::testing::TestWithParam<ShowCase> {};

// The browse row of record 47, the field name in the left pane and in the
// browse heading are table data; the frames and texts around them are not.
TEST_P(TableCodePageShown, OnlyTableDataFollowsTheCodePage) {
  const ShowCase& c = GetParam();
  TempDir dir;
  CopyNaturale(dir, c.driver);
  RunResult run = RunTalvorScript(
      dir.Path(), "{SNAP}" + OpenBrowse({0}) + "G" + std::to_string(RecordOfLome) + "{ENTER}{SNAP}",
      WithCodePage(c.setting));
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  const ScreenShot& main = run.shots[0];
  const ScreenShot& browse = run.shots[1];
  EXPECT_EQ(browse.Shown(3, FirstBrowseRow, 5), std::string(c.shown) + " ") << browse.Dump();
  EXPECT_EQ(browse.Text(3, FirstBrowseRow, 4), "Lom\xE9") << "the cells keep the stored bytes";
  EXPECT_TRUE(browse.cells[FirstBrowseRow * ScreenColumns + 3].tableText);
  EXPECT_TRUE(browse.cells[6 * ScreenColumns + 3].tableText) << "the heading's field name";
  for (int column : {0, 1, 2, 79})
    EXPECT_FALSE(browse.cells[FirstBrowseRow * ScreenColumns + column].tableText) << column;
  EXPECT_EQ(browse.Shown(0, 5, 3), "┌─ ") << "the window frame stays code page 437";
  EXPECT_TRUE(main.cells[7 * ScreenColumns + 5].tableText) << "the left pane's field name";
  EXPECT_FALSE(main.cells[7 * ScreenColumns + 1].tableText) << "the field number";
  EXPECT_FALSE(main.cells[1 * ScreenColumns + 18].tableText) << "the table's file name";
}

INSTANTIATE_TEST_SUITE_P(
    Settings, TableCodePageShown,
    ::testing::Values(
        ShowCase{"Unset", nullptr, 0x57, "LomΘ"},
        ShowCase{"Empty", "", 0x57, "LomΘ"},
        ShowCase{"Cp437", "437", 0x57, "LomΘ"},
        ShowCase{"Cp1252", "1252", 0x00, "Lomé"},
        ShowCase{"Latin1", "8859-1", 0x00, "Lomé"},
        ShowCase{"Cp850", "850", 0x00, "LomÚ"},
        ShowCase{"Cp1251", "1251", 0x00, "Lomй"},
        ShowCase{"AutoWithoutDriver", "auto", 0x00, "LomΘ"},
        ShowCase{"AutoWindowsAnsi", "auto", 0x57, "Lomé"},
        ShowCase{"AutoRussianWindows", "auto", 0xC9, "Lomй"},
        ShowCase{"AutoEasternDos", "auto", 0x64, "LomÚ"}),
    [](const ::testing::TestParamInfo<ShowCase>& info) { return std::string(info.param.what); });

// With "auto" a .cpg file beside the table decides over its language
// driver byte, in the words the shapefile tools write; one that names no
// code page shown here leaves the byte to decide.
TEST(TableCodePage, CpgFileBesideTheTableDecides) {
  struct Case { const char* file; const char* text; unsigned char driver; const char* shown; };
  const Case cases[] = {
      {"NATURALE.cpg", "1252\n", 0x00, "Lomé"},
      {"NATURALE.CPG", "ANSI 1251", 0x57, "Lomй"},
      {"NATURALE.cpg", "88591", 0xC9, "Lomé"},
      {"NATURALE.cpg", "cp850\r\n", 0x57, "LomÚ"},
      {"NATURALE.cpg", "UTF-8", 0x57, "Lomé"},
      {"NATURALE.cpg", "UTF-8", 0x00, "LomΘ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.text);
    TempDir dir;
    CopyNaturale(dir, c.driver);
    dir.Write(c.file, c.text);
    RunResult run = RunTalvorScript(dir.Path(), OpenBrowse({0}) + "G" + std::to_string(RecordOfLome) + "{ENTER}{SNAP}",
                                    WithCodePage("auto"));
    ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
    EXPECT_EQ(run.shots[0].Shown(3, FirstBrowseRow, 4), c.shown);
  }
}

struct TypeCase {
  const char* what;
  const char* setting;
  unsigned char driver;
  std::string typed;   // script bytes: the code page 437 characters a user types
  std::string stored;  // the first bytes of the field afterwards
};

void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.what; }

class TableCodePageTyped : public ::testing::TestWithParam<TypeCase> {};

// A typed character is stored as the table code page's byte for it; one
// the code page lacks is refused and the field keeps its byte.
TEST_P(TableCodePageTyped, StoresTheCodePagesByte) {
  const TypeCase& c = GetParam();
  TempDir dir;
  std::string table = MakeTable({"NAME,C,6"}, {{"abcdef"}});
  table[LanguageDriverByte] = static_cast<char>(c.driver);
  dir.Write("T.DBF", table);
  RunResult run = RunTalvorScript(dir.Path(), OpenBrowse({0}) + "E" + c.typed + "{ENTER}Y",
                                  WithCodePage(c.setting));
  std::string after = dir.Read("T.DBF");
  ASSERT_EQ(after.size(), table.size()) << run.Describe();
  size_t first = after.size() - 1 - 6;  // the field, before the end-of-file byte
  if (after.back() != '\x1A') first = after.size() - 6;
  EXPECT_EQ(after.substr(first, c.stored.size()), c.stored) << run.Describe();
}

INSTANTIATE_TEST_SUITE_P(
    Settings, TableCodePageTyped,
    ::testing::Values(
        TypeCase{"Unset", nullptr, 0x57, "\x82\x9B", "\x82\x9B" "cd"},
        TypeCase{"Cp1252", "1252", 0, "\x82\x9B", "\xE9\xA2" "cd"},
        TypeCase{"Cp1252RefusesABoxCharacter", "1252", 0, "\xCE" "X", "X" "bcd"},
        TypeCase{"Cp866RefusesAnAccentedLetter", "866", 0, "\x82" "X", "X" "bcd"},
        TypeCase{"Cp852", "852", 0, "\x82\x81", "\x82\x81" "cd"},
        TypeCase{"Latin2", "8859-2", 0, "\x82\x81", "\xE9\xFC" "cd"},
        TypeCase{"AutoWindowsAnsi", "auto", 0x57, "\x82", "\xE9" "bcd"},
        TypeCase{"AutoWithoutDriver", "auto", 0x00, "\x82", "\x82" "bcd"}),
    [](const ::testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.what); });

// Locate compares the typed value with the stored bytes, so the value is
// typed in the table's code page too: é finds the 1252 record under 1252
// and the 437 one without a setting.  The entry window's field name is
// table data; the text around it is not.
TEST(TableCodePageLocate, TheValueIsTypedInTheTablesCodePage) {
  struct Case { const char* setting; int found; } cases[] = {{"1252", 2}, {nullptr, 3}};
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("LOC.DBF", MakeTable({"NAM\xC9,C,6"}, {{"abc"}, {"Lom\xE9"}, {"Lom\x82"}}));
    RunResult run = RunTalvorScript(
        dir.Path(), OpenBrowse({0}) + "L{ENTER}{SNAP}Lom\x82{ENTER}{ENTER}{ENTER}Y" + "x" +
                        (c.found == 2 ? "x{SNAP}N" : "xx{SNAP}N"),
        WithCodePage(c.setting));
    ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
    const ScreenShot& entry = run.shots[0];
    EXPECT_EQ(entry.Shown(7, 12, 32), std::string("Searching In Field: [      NAM") +
                                          (c.found == 2 ? "É" : "╔") + "]")
        << entry.Dump();
    EXPECT_TRUE(entry.cells[12 * ScreenColumns + 37].tableText);
    EXPECT_FALSE(entry.cells[12 * ScreenColumns + 38].tableText) << "the closing bracket";
    EXPECT_EQ(run.shots[1].Text(3, FirstBrowseRow, 4), c.found == 2 ? "Lom\xE9" : "Lom\x82")
        << (c.setting ? c.setting : "unset") << run.shots[1].Dump();
  }
}

// The field select window's name and the field under the record editor are
// table data too: the editor redraws the field, and a plain write would
// show it as code page 437 again.
TEST(TableCodePageWindows, FieldSelectAndRecordEditorShowTableData) {
  for (const char* setting : {"1252", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(setting ? setting : "unset");
    const bool page1252 = setting != nullptr;
    TempDir dir;
    dir.Write("W.DBF", MakeTable({"NAM\xC9,C,6"}, {{"Lom\xE9"}}));
    RunResult run = RunTalvorScript(dir.Path(), OpenBrowse({0}) + "L{SNAP}{ESC}E{SNAP}{ESC}",
                                    WithCodePage(setting));
    ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
    const ScreenShot& select = run.shots[0];
    int row = 0;
    size_t label = std::string::npos;
    for (; row < ScreenRows && label == std::string::npos; ++row) label = select.Row(row).find("Field Name :");
    ASSERT_NE(label, std::string::npos) << select.Dump();
    --row;
    EXPECT_EQ(select.Shown(int(label) + 13, row, 10),
              std::string("      NAM") + (page1252 ? "É" : "╔"))
        << select.Dump();
    const ScreenShot& editing = run.shots[1];
    EXPECT_EQ(editing.Shown(3, FirstBrowseRow, 4), page1252 ? "Lomé" : "LomΘ") << editing.Dump();
    EXPECT_TRUE(editing.cells[FirstBrowseRow * ScreenColumns + 6].tableText);
  }
}

// An edit that changes nothing writes back the record's own bytes, whatever
// the code page; a change of one letter changes one byte.
TEST(TableCodePageEdit, RoundTripsByteForByte) {
  for (const char* setting : {"1252", "866", static_cast<const char*>(nullptr)}) {
    TempDir dir;
    CopyNaturale(dir, 0x00);
    const std::string before = dir.Read("NATURALE.DBF");
    std::string keys = OpenBrowse({0}) + "G" + std::to_string(RecordOfLome) + "{ENTER}";
    RunResult run = RunTalvorScript(dir.Path(), keys + "E{ENTER}Y", WithCodePage(setting));
    EXPECT_EQ(dir.Read("NATURALE.DBF"), before) << (setting ? setting : "unset") << run.Describe();
    run = RunTalvorScript(dir.Path(), keys + "E{RIGHT}O{ENTER}Y", WithCodePage(setting));
    std::vector<size_t> changed = ChangedOffsets(before, dir.Read("NATURALE.DBF"));
    ASSERT_EQ(changed.size(), 1u) << (setting ? setting : "unset") << run.Describe();
    EXPECT_EQ(dir.Read("NATURALE.DBF")[changed[0]], 'O');
    EXPECT_EQ(dir.Read("NATURALE.DBF")[changed[0] + 2], '\xE9') << "the é beside it";
  }
}

// Reports carry the table's bytes: the same file whatever the setting.
TEST(TableCodePageReports, StayByteForByte) {
  std::string reports[2];
  const char* settings[2] = {nullptr, "1252"};
  for (int i = 0; i < 2; i++) {
    TempDir dir;
    CopyNaturale(dir, 0x57);
    RunOptions options = DevicesToFiles(dir);
    if (settings[i] != nullptr) options.environment.push_back({"TALVOR_CODEPAGE", settings[i]});
    RunResult run = RunTalvorScript(
        dir.Path(), OpenBrowse({0}) + "G" + std::to_string(RecordOfLome) + "{ENTER}PS", options);
    reports[i] = dir.Read("lpt1.out");
    EXPECT_NE(reports[i].find("Lom\xE9"), std::string::npos) << run.Describe();
  }
  EXPECT_EQ(reports[1], reports[0]);
}

}  // namespace
