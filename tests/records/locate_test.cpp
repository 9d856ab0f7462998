// Locate: the matching rule of each field type, the CONTINUE? question,
// the record range window's refusals and cancels, the running counter's
// step, and the return to the record the search started from.
#include <gtest/gtest.h>
#include <cctype>
#include <unistd.h>
#include <cstring>
#include "console/screen.h"
#include "platform/terminal.h"
#include "records/browse.h"
#include "records/selection.h"
#include "records_support.h"
#include "tables/dbf.h"

namespace {

const std::vector<std::string> LocateFields = {"ID,C,2", "STREET,C,12", "BORN,D,8", "OK,L,1",
                                               "QTY,N,6,2", "NOTE,M,10", "RATE,F,8,3"};
const std::vector<std::vector<std::string>> LocateRecords = {
    {"01", "MAIN ST", "19891225", "T", "5", "", "5"},
    {"02", "BROADWAY", "19891225", "t", "5.00", "", "5.000"},
    {"03", "Roadside", "20000100", "Y", "0", "", "0"},
    {"04", "RAILROAD", "19900102", "y", "", "", ""},
    {"05", "ELM", "19550316", "F", "-5", "", "-5.000"},
    {"06", "OAK", "20261225", "f", "12.5", "", "12.5"},
    {"07", "ASH", "19891224", "N", "abc", "", "abc"},
    {"08", "FIR", "19891225", "n", "0.0", "", "0.0"},
    {"09", "YEW", "20891225", " ", "5.001", "", "5.001"},
    {"10", "BOX", "19891225", "?", " 5", "", "5e0"}};
const std::vector<int> AllLocateFields = {0, 1, 2, 3, 4, 5, 6};

// A table of a test's directory opened as the browse opens it: the
// directory entered, the structure loaded and the shared handle open, all
// undone when it goes out of scope.
class OpenedTable {
 public:
  OpenedTable(const TempDir& dir, const char* name) {
    if (getcwd(saved_, sizeof saved_) == nullptr || chdir(dir.Path().c_str()) != 0) return;
    entered_ = true;
    ListKind = TableMode;
    std::memset(Structure.CurrentTableName, 0, TableNameSize);
    std::strcpy(Structure.CurrentTableName, name);
    if (LoadStructure()) TableHandle = OpenShared(name, 1);
    ResetFieldSelection();
  }
  ~OpenedTable() {
    if (TableHandle >= 0) {
      EXPECT_EQ(CloseFile(TableHandle), 0);
    }
    TableHandle = -1;
    ResetFieldSelection();
    if (entered_) {
      EXPECT_EQ(chdir(saved_), 0);
    }
  }
  bool Opened() const { return TableHandle >= 0; }

 private:
  char saved_[4096] = {};
  bool entered_ = false;
};

// Chooses selected field i in the FIELD SELECT window.
std::string ChooseField(int i) { return "L" + Repeat("{DOWN}", i) + "{ENTER}"; }

// Keys for a search over from..thru.  Every record examined takes one key
// from the queue (keys typed during a search are read and dropped), so each
// gets a filler key; at each expected match come a snapshot and the answer,
// Y unless answers says otherwise; after an N the search is over.
std::string SearchKeys(int from, int thru, const std::vector<int>& matches,
                       const std::string& answers = "") {
  std::string keys;
  size_t next = 0;
  for (int n = from; n <= thru; ++n) {
    keys += "x";
    if (next < matches.size() && matches[next] == n) {
      char answer = next < answers.size() ? answers[next] : 'Y';
      keys += std::string("{SNAP}") + answer;
      ++next;
      if (answer == 'N') break;
    }
  }
  return keys;
}

// Whether a shot shows the CONTINUE? question of a match.
bool ShowsContinue(const ScreenShot& shot) {
  return shot.Row(22).find(" CONTINUE? ") != std::string::npos;
}

// Runs a locate over the whole table, answering Y at every expected match:
// each match must show on the top row under the CONTINUE? question, and
// afterwards the record the search started from (1) is on the top row again.
void ExpectMatches(const std::string& table, int field, const std::string& value,
                   const std::vector<int>& expected) {
  TempDir dir;
  dir.Write("LOC.DBF", table);
  std::string keys = OpenBrowse(AllLocateFields) + ChooseField(field) + value +
                     "{ENTER}{ENTER}{ENTER}Y" + SearchKeys(1, 10, expected) + "{SNAP}";
  RunResult run = RunTalvorScript(dir.Path(), keys);
  ASSERT_EQ(run.shots.size(), expected.size() + 1) << value << run.Describe();
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(ShowsContinue(run.shots[i])) << value << run.shots[i].Dump();
    EXPECT_EQ(std::atoi(run.shots[i].Text(3, 8, 2).c_str()), expected[i]) << value;
  }
  const ScreenShot& after = run.shots.back();
  EXPECT_FALSE(ShowsContinue(after)) << value << after.Dump();
  EXPECT_EQ(after.Text(3, 8, 2), "01") << value;
  EXPECT_EQ(dir.Read("LOC.DBF"), table) << "locate never writes";
}

struct MatchCase {
  int field;          // index among the selected fields
  std::string value;  // as typed
  std::vector<int> records;
};

void PrintTo(const MatchCase& c, std::ostream* os) {
  *os << "field " << c.field << " '" << c.value << "'";
}

// "Field2_12_25_89": the field and the value, other characters as "_".
std::string MatchName(const ::testing::TestParamInfo<MatchCase>& info) {
  std::string name = "Field" + std::to_string(info.param.field) + "_";
  for (char c : info.param.value) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return info.param.value.empty() ? name + "blank" : name;
}

class LocateMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(LocateMatch, FindsEveryMatchingRecordThenReturnsToTheStart) {
  const MatchCase& c = GetParam();
  ExpectMatches(MakeTable(LocateFields, LocateRecords), c.field, c.value, c.records);
}

INSTANTIATE_TEST_SUITE_P(
    Types, LocateMatch,
    ::testing::Values(MatchCase{1, "road", {2, 3, 4}}, MatchCase{1, "oadsid", {3}},
                      MatchCase{1, "", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},  // blank matches all
                      // A year of two digits, as browse shows it, finds the day in
                      // any century; four digits find that year alone.
                      MatchCase{2, "12/25/89", {1, 2, 8, 9, 10}},
                      MatchCase{2, "19891225", {1, 2, 8, 10}},
                      MatchCase{2, "20891225", {9}},
                      MatchCase{2, "03/16/55", {5}},
                      MatchCase{2, "12/25/26", {6}},
                      MatchCase{2, "1/2/89", {3}},    // read by position: ????0100, 00
                      MatchCase{2, "1989122", {}},    // a short value never matches
                      MatchCase{3, "y", {1, 2, 3, 4}}, MatchCase{3, "n", {5, 6, 7, 8, 9}},
                      MatchCase{3, "?", {10}}, MatchCase{4, "5", {1, 2, 10}},
                      MatchCase{4, "-5", {5}},
                      MatchCase{4, "", {3, 4, 7, 8}},  // blank: number 0 or blank
                      // F holds numbers as N does.
                      MatchCase{6, "5", {1, 2, 10}}, MatchCase{6, "-5", {5}},
                      MatchCase{6, "", {3, 4, 7, 8}}),
    MatchName);

TEST(Locate, NHoldsTheMatchAndYReturnsToTheSavedRecord) {
  TempDir dir;
  std::string table = MakeTable(LocateFields, LocateRecords);
  dir.Write("LOC.DBF", table);
  // From record 3: hold the second match; then search again and pass every match.
  const std::string find = ChooseField(1) + "road{ENTER}{ENTER}{ENTER}Y";
  RunResult run = RunTalvorScript(dir.Path(), OpenBrowse(AllLocateFields) + "G3{ENTER}" + find +
                                                  SearchKeys(3, 10, {3, 4}, "YN") + "{SNAP}" +
                                                  find + SearchKeys(4, 10, {4}) + "{SNAP}");
  ASSERT_EQ(run.shots.size(), 5u) << run.Describe();
  EXPECT_EQ(run.shots[2].Text(3, 8, 2), "04");
  EXPECT_EQ(ShownRecordNumber(run.shots[2]), 4);
  EXPECT_EQ(run.shots[4].Text(3, 8, 2), "04");  // started on 4, no match after it
  EXPECT_EQ(ShownRecordNumber(run.shots[4]), 4);
  EXPECT_EQ(CursorRow(run.shots[4], BrowseHighlightAttribute), FirstBrowseRow);
}

TEST(Locate, InvalidLogicalValueAsksAgainAndMemoOrEscEndsAtOnce) {
  TempDir dir;
  dir.Write("LOC.DBF", MakeTable(LocateFields, LocateRecords));
  RunResult run = RunTalvorScript(
      dir.Path(), OpenBrowse(AllLocateFields) + ChooseField(3) + "x{ENTER}{SNAP}{ENTER}" +
                      "{HOME}{SNAP}{ESC}{SNAP}" + ChooseField(5) + "{SNAP}L{ESC}{SNAP}");
  ASSERT_EQ(run.shots.size(), 5u) << run.Describe();
  EXPECT_EQ(run.shots[0].Text(2, 23, 34), "Invalid Entry For Logic Field Type");
  EXPECT_NE(run.shots[1].Row(11).find(" LOCATE VALUE ENTRY "), std::string::npos);
  EXPECT_EQ(run.shots[1].Text(7, 12, 66),
            "Searching In Field: [        OK]   Type: L   Len: 1      Dec: 0   ");
  // ESC in the value, a memo field and ESC in the field window: back in the browse.
  for (int i = 2; i < 5; ++i) {
    EXPECT_EQ(run.shots[i].Row(11), run.shots[4].Row(11)) << run.shots[i].Dump();
    EXPECT_EQ(run.shots[i].Row(11).find("LOCATE"), std::string::npos) << i;
    EXPECT_EQ(run.shots[i].Row(11).find("FIELD SELECT"), std::string::npos) << i;
  }
}

// The range window with from 5 and thru 100.
struct RangeCase {
  std::string keys;       // typed in the range window, with the snapshot
  std::string fromShown;  // at (23, 12) in the last snapshot
  bool countMessage;      // "Entry Exceeds Record Count Of File" in the last snapshot
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.keys; }

class RangeWindow : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeWindow, RefusesAndCancels) {
  const RangeCase& c = GetParam();
  TempDir dir;
  dir.Write("NUMBERS.DBF", NumberedTable(100));
  RunResult run = RunTalvorScript(
      dir.Path(), OpenBrowse({0}) + "G5{ENTER}" + ChooseField(0) + "R{ENTER}{HOME}{SNAP}" + c.keys);
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  EXPECT_NE(run.shots[0].Row(11).find(" RECORD RANGE SELECT "), std::string::npos);
  EXPECT_EQ(run.shots[0].Text(3, 12, 41), "Record Range From : 5       Thru: 100    ");
  const ScreenShot& shot = run.shots[1];
  EXPECT_EQ(shot.Text(23, 12, 7), c.fromShown) << shot.Dump();
  EXPECT_EQ(shot.Row(23).find("Entry Exceeds Record Count Of File") != std::string::npos,
            c.countMessage)
      << shot.Dump();
}

INSTANTIATE_TEST_SUITE_P(
    Entries, RangeWindow,
    ::testing::Values(RangeCase{"120{ENTER}{HOME}{SNAP}", "5      ", false},  // above thru
                      RangeCase{"{ENTER}150{ENTER}{SNAP}", "5      ", true},
                      RangeCase{"{ENTER}3{DEL}{DEL}{ENTER}{HOME}{SNAP}", "5      ", false},
                      RangeCase{"7{ENTER}9{DEL}{DEL}{ENTER}N{HOME}{SNAP}", "7      ", false}));

// The range entries hold every digit of the record count; the label line
// makes room for them.
TEST(RangeWindowWidth, NumbersAsWideAsTheRecordCount) {
  struct {
    uint32_t count;
    std::string fromKeys;  // typed as from, Enter taking thru as shown
    std::string label;     // from column 3 as the window opens
    std::string confirm;
  } cases[] = {
      {12345678, "{ENTER}", "Record Range From : 1" + std::string(8, ' ') + "Thru: 12345678 ",
       "Record Range Of 1 Thru 12345678 Okay? (Y/N/Q) : "},
      {4294967295u, "4294967295{ENTER}",
       "Record Range From : 1" + std::string(10, ' ') + "Thru: 4294967295 ",
       "Record Range Of 4294967295 Thru 4294967295 Okay? (Y/N/Q) : "},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("NUMBERS.DBF", WithRecordCount(NumberedTable(3), c.count));
    RunResult run = RunTalvorScript(dir.Path(), OpenBrowse({0}) + ChooseField(0) + "R{ENTER}{SNAP}" +
                                                    c.fromKeys + "{ENTER}{SNAP}Q{SNAP}");
    ASSERT_EQ(run.shots.size(), 3u) << c.count << run.Describe();
    EXPECT_EQ(run.shots[0].Text(3, 12, int(c.label.size())), c.label) << run.shots[0].Dump();
    EXPECT_EQ(run.shots[1].Text(3, 12, int(c.confirm.size())), c.confirm) << run.shots[1].Dump();
    EXPECT_EQ(run.shots[2].Row(11).find("RECORD RANGE"), std::string::npos) << c.count;
  }
}

// Cancelling the range leaves the browse as it was; N asks again from the start.
TEST(RangeWindowEnd, CancelsAndNStartsAgain) {
  struct {
    std::string keys;
    int top;
  } cases[] = {
      {"0{ENTER}", 5},
      {"{ENTER}{ENTER}Q", 5},
      {"{ENTER}{ENTER}{ESC}", 5},
      {"{ENTER}{ENTER}N7{ENTER}9{DEL}{DEL}{ENTER}Y" + SearchKeys(7, 9, {7}, "N"), 7},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("NUMBERS.DBF", NumberedTable(100));
    RunResult run = RunTalvorScript(dir.Path(), OpenBrowse({0}) + "G5{ENTER}" + ChooseField(0) +
                                                    "R{ENTER}" + c.keys + "{SNAP}");
    ASSERT_FALSE(run.shots.empty()) << run.Describe();
    const ScreenShot& shot = run.shots.back();
    EXPECT_EQ(RowRecord(shot, FirstBrowseRow), c.top) << c.keys << shot.Dump();
    EXPECT_EQ(shot.Row(11).find("RECORD RANGE"), std::string::npos) << c.keys;
    EXPECT_EQ(shot.Row(20).find("LOCATE RUNNING"), std::string::npos) << c.keys;
  }
}

// The running counter is written every step records: at a match on record
// 1234 it shows the last multiple of the step passed.
TEST(Locate, CounterStepFollowsTheRecordCount) {
  struct {
    int records;
    int match;
    std::string shown;
  } cases[] = {{900, 123, "123"}, {3000, 1234, "1200"}, {20000, 1234, "1000"}};
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("NUMBERS.DBF", NumberedTable(c.records));
    char value[16];
    std::snprintf(value, sizeof value, "R%04d", c.match);
    RunResult run = RunTalvorScript(dir.Path(), OpenBrowse({0}) + ChooseField(0) + value +
                                                    "{ENTER}{ENTER}{ENTER}Y" +
                                                    SearchKeys(1, c.records, {c.match}, "N"));
    ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
    EXPECT_TRUE(ShowsContinue(run.shots[0])) << run.shots[0].Dump();
    EXPECT_EQ(run.shots[0].Text(2, 21, 10 + c.shown.size()), "Record #: " + c.shown);
    EXPECT_EQ(run.shots[0].Character(12 + c.shown.size(), 21), ' ');
  }
}

TEST(Locate, WideValueIsTypedInAFortyCharacterScrollingField) {
  TempDir dir;
  std::string table = MakeTable({"WIDE,C,60"}, {{"b"}, {std::string(50, 'a')}});
  dir.Write("WIDE.DBF", table);
  RunResult run =
      RunTalvorScript(dir.Path(), OpenBrowse({0}) + "L{ENTER}" + std::string(45, 'A') +
                                      "{SNAP}{ENTER}{ENTER}{ENTER}Y" + SearchKeys(1, 2, {2}, "N"));
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  EXPECT_EQ(run.shots[0].Text(34, 13, 39), std::string(39, 'A')) << run.shots[0].Dump();
  EXPECT_NE(run.shots[0].Character(74, 13), 'A');
  EXPECT_TRUE(ShowsContinue(run.shots[1]));
  EXPECT_EQ(run.shots[1].Text(3, 8, 3), "aaa");
}

}  // namespace

namespace {

// ESC typed during the search stops it at once: the keys after it reach the
// browse window instead of being dropped by the search.
TEST(Locate, EscStopsTheSearchAndOtherKeysAreDropped) {
  TempDir dir;
  dir.Write("NUMBERS.DBF", NumberedTable(100));
  RunResult run = RunTalvorScript(dir.Path(), OpenBrowse({0}) + ChooseField(0) +
                                                  "ZZZ{ENTER}{ENTER}{ENTER}Y" + "GxGx{ESC}" +
                                                  "G50{ENTER}{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  EXPECT_EQ(RowRecord(run.shots[0], FirstBrowseRow), 50) << run.shots[0].Dump();
  EXPECT_EQ(run.shots[0].Row(20).find("LOCATE RUNNING"), std::string::npos);
}

}  // namespace

namespace {

// Every record ScanForMatch finds in the table for each value of each
// selected field, scanning on from each match to the last record.
std::vector<uint32_t> AllMatches(const std::vector<std::pair<int, std::string>>& searches) {
  std::vector<uint32_t> found;
  uint32_t last = Structure.Header.recordCount;
  for (const auto& [i, value] : searches) {
    if (!SetLocateValue(BrowseColumnTable[i], value.c_str())) continue;
    for (uint32_t n = ScanForMatch(BrowseColumnTable[i], 1, last, 7); n != 0 && n < last;
         n = ScanForMatch(BrowseColumnTable[i], n + 1, last, 7))
      found.push_back(n);
    found.push_back(0);
  }
  return found;
}

// The search looks at records in place in the read-ahead window; with a
// second handle open on the table every record is read on its own.  Both
// find the same records, on the corpus and on damaged tables.
TEST(LocateScan, InPlaceFindsWhatRecordByRecordReadsFind) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 3000; ++i)
    rows.push_back({i % 97 == 0 ? "Main Street" : (i % 89 == 0 ? "mAiN" : "ELM ROAD"),
                    std::to_string(i % 50), i % 2 ? "T" : "n", i % 31 == 0 ? "19891225" : "20000101"});
  std::string big = MakeTable({"STREET,C,40", "QTY,N,6,1", "OK,L,1", "BORN,D,8"}, rows);
  std::string zeroed = big;
  for (size_t at = 1000; at < zeroed.size(); at += 333) zeroed[at] = 0;
  struct Case { std::string name, bytes; std::vector<std::pair<int, std::string>> searches; };
  const std::vector<std::pair<int, std::string>> bigSearches = {
      {0, "main"}, {0, "M"}, {0, "ROAD"}, {1, "7"}, {2, "T"}, {2, "N"}, {3, "12/25/89"}, {3, "19891225"}};
  std::vector<Case> cases = {
      {"BIG.DBF", big, bigSearches},
      {"SHORT.DBF", big.substr(0, big.size() - 20), bigSearches},
      {"CLAIMS.DBF", WithRecordCount(big, 3500), bigSearches},
      {"ZEROED.DBF", zeroed, bigSearches},
  };
  TempDir dir;
  for (const char* name : {"PEOPLE.DBF", "STORMS_X.DBF", "SIDS.DBF", "LUX.DBF"}) {
    dir.CopyFixture(name);
    std::vector<std::pair<int, std::string>> searches;
    for (int i = 0; i < 4; ++i)
      for (const char* value : {"A", "E", "1", "T", "19"}) searches.push_back({i, value});
    cases.push_back({name, "", searches});
  }
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  size_t corpusMatches = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.bytes.empty()) dir.Write(c.name, c.bytes);
    ListKind = TableMode;
    std::memset(Structure.CurrentTableName, 0, TableNameSize);
    std::strcpy(Structure.CurrentTableName, c.name.c_str());
    ASSERT_TRUE(LoadStructure());
    TableHandle = OpenShared(c.name.c_str(), 1);
    ASSERT_GE(TableHandle, 0);
    ResetFieldSelection();
    for (int slot = 0; slot < 4 && Structure.Descriptors[slot].type != 0; ++slot) SelectField(slot);
    std::vector<uint32_t> inPlace = AllMatches(c.searches);
    int other = OpenForReading(c.name.c_str());
    std::vector<uint32_t> oneByOne = AllMatches(c.searches);
    EXPECT_EQ(CloseFile(other), 0);
    EXPECT_EQ(CloseFile(TableHandle), 0);
    TableHandle = -1;
    EXPECT_EQ(inPlace, oneByOne);
    corpusMatches += c.bytes.empty() ? inPlace.size() - c.searches.size() : 0;
    if (!c.bytes.empty()) {
      EXPECT_GT(inPlace.size(), c.searches.size() + 100);
    }
  }
  EXPECT_GT(corpusMatches, 20u);
  ResetFieldSelection();
  ASSERT_EQ(chdir(saved), 0);
}

// A character field matches when its text up to the first zero byte holds
// the value, letters in either case: the value found across a zero byte,
// or running past the field's end, is no match.  Fields of 3, 9 and 17
// bytes of a few letters, blanks and zero bytes, against the plain rule.
TEST(LocateScan, TextMatchesEndAtTheFirstZeroByte) {
  const char alphabet[] = {'a', 'A', 'b', 'B', ' ', '-', '\0'};
  const int lengths[] = {3, 9, 17};
  std::vector<std::vector<std::string>> rows;
  uint32_t seed = 12345;
  for (int r = 0; r < 2000; ++r) {
    std::vector<std::string> row;
    for (int length : lengths) {
      std::string text;
      for (int i = 0; i < length; ++i) {
        seed = seed * 1103515245u + 12345u;
        text += alphabet[(seed >> 16) % (r % 3 == 0 ? 7 : 6)];  // a third of them with zero bytes
      }
      row.push_back(text);
    }
    rows.push_back(row);
  }
  const std::string table = MakeTable({"A,C,3", "B,C,9", "C,C,17"}, rows);
  TempDir dir;
  dir.Write("TEXT.DBF", table);
  OpenedTable opened(dir, "TEXT.DBF");
  ASSERT_TRUE(opened.Opened());
  for (int slot = 0; slot < 3; ++slot) SelectField(slot);
  const uint32_t last = Structure.Header.recordCount;
  size_t matches = 0;
  for (int i = 0; i < 3; ++i) {
    for (const char* value : {"a", "B", "-", "ab", "BA", "b a", "aab", "abba", "a-b-", "bbbbbbbbb"}) {
      SCOPED_TRACE(std::to_string(lengths[i]) + " bytes, value " + value);
      std::string wanted = std::string(value).substr(0, lengths[i]);  // as typed into the field
      for (char& c : wanted) c = char(std::toupper(static_cast<unsigned char>(c)));
      std::vector<uint32_t> expected, found;
      for (uint32_t n = 1; n <= last; ++n) {
        std::string text = rows[n - 1][i].c_str();  // up to the first zero byte
        for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (text.find(wanted) != std::string::npos) expected.push_back(n);
      }
      ASSERT_TRUE(SetLocateValue(BrowseColumnTable[i], value));
      for (uint32_t n = ScanForMatch(BrowseColumnTable[i], 1, last, 7); n != 0;
           n = n < last ? ScanForMatch(BrowseColumnTable[i], n + 1, last, 7) : 0)
        found.push_back(n);
      EXPECT_EQ(found, expected);
      matches += found.size();
    }
  }
  EXPECT_GT(matches, 2000u);
}

// Every byte value at every place of a 40-byte text, the rest of it
// letters that never match: a record matches "Q" exactly when the byte is
// Q or q, and never when a zero byte comes before the one Q.
TEST(LocateScan, EveryByteAtEveryPlaceOfALongText) {
  constexpr int Length = 40;
  std::vector<std::vector<std::string>> rows;
  for (int at = 0; at < Length; ++at) {
    for (int byte = 0; byte < 256; ++byte) {
      std::string text(Length, 'x');
      text[at] = char(byte);
      rows.push_back({text});
      text[Length - 1 - at / 2] = 'q';  // a Q after the byte: found unless the byte is zero
      rows.push_back({text});
    }
  }
  TempDir dir;
  dir.Write("LONG.DBF", MakeTable({"T,C,40"}, rows));
  OpenedTable table(dir, "LONG.DBF");
  ASSERT_TRUE(table.Opened());
  SelectField(0);
  const uint32_t last = Structure.Header.recordCount;
  std::vector<uint32_t> expected, found;
  for (uint32_t n = 1; n <= last; ++n) {
    const std::string& text = rows[n - 1][0];
    std::string shown = text.substr(0, text.find('\0'));
    if (shown.find('q') != std::string::npos || shown.find('Q') != std::string::npos) expected.push_back(n);
  }
  ASSERT_TRUE(SetLocateValue(BrowseColumnTable[0], "q"));
  for (uint32_t n = ScanForMatch(BrowseColumnTable[0], 1, last, 7); n != 0;
       n = n < last ? ScanForMatch(BrowseColumnTable[0], n + 1, last, 7) : 0)
    found.push_back(n);
  EXPECT_EQ(found, expected);
  EXPECT_GT(expected.size(), size_t(Length * 256));
}

}  // namespace

namespace {

// Every byte value at every place of fields of 1 to 33 bytes, the shorter
// ones last in the record so that the last of them ends each record and
// the last record of each read-ahead window: a record matches "q" exactly
// when its text up to the first zero byte holds Q or q.  The counter's step
// is beyond the table, so no record is looked at through the counter's path.
TEST(LocateScan, EveryByteAtEveryPlaceOfShortFieldsAndAtTheRecordsEnd) {
  const int lengths[] = {16, 17, 31, 32, 33, 1, 2, 7, 15};
  std::vector<std::string> fields;
  for (int i = 0; i < 9; ++i) fields.push_back("F" + std::to_string(i) + ",C," + std::to_string(lengths[i]));
  std::vector<std::vector<std::string>> rows;
  for (int at = 0; at < 33; ++at) {
    for (int byte = 0; byte < 256; ++byte) {
      for (bool lastQ : {false, true}) {
        std::vector<std::string> row;
        for (int length : lengths) {
          std::string text(length, 'x');
          if (at < length) text[at] = char(byte);
          if (lastQ) text[length - 1] = 'q';  // found unless a zero byte comes first
          row.push_back(text);
        }
        rows.push_back(row);
      }
    }
  }
  TempDir dir;
  dir.Write("SHORT.DBF", MakeTable(fields, rows));
  OpenedTable table(dir, "SHORT.DBF");
  ASSERT_TRUE(table.Opened());
  const uint32_t last = Structure.Header.recordCount;
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(std::to_string(lengths[i]) + " bytes");
    ResetFieldSelection();  // one at a time: the selection's width is limited
    SelectField(i);
    std::vector<uint32_t> expected, found;
    for (uint32_t n = 1; n <= last; ++n) {
      const std::string& text = rows[n - 1][i];
      std::string shown = text.substr(0, text.find('\0'));
      if (shown.find_first_of("qQ") != std::string::npos) expected.push_back(n);
    }
    const BrowseColumn& column = BrowseColumnTable[0];
    ASSERT_TRUE(SetLocateValue(column, "q"));
    // Every poll real, then every poll quiet, where the records pass in
    // runs: each record looked at takes one quiet poll all the same.
    constexpr sig_atomic_t Quiet = 1 << 30;
    for (bool quiet : {false, true}) {
      std::vector<uint32_t> found;
      for (uint32_t from = 1; from <= last;) {
        TerminalQuietPolls = quiet ? Quiet : 0;
        uint32_t n = ScanForMatch(column, from, last, last + 1);
        const sig_atomic_t looked = sig_atomic_t((n != 0 ? n : last) - from + 1);
        ASSERT_EQ(TerminalQuietPolls, quiet ? Quiet - looked : 0) << from;
        if (n == 0) break;
        found.push_back(n);
        from = n + 1;
      }
      EXPECT_EQ(found, expected) << (quiet ? "quiet polls" : "real polls");
    }
    TerminalQuietPolls = 0;
    EXPECT_GT(expected.size(), size_t(lengths[i]) * 256);
  }
}

}  // namespace

namespace {

// While the key polls are quiet the records that cannot match pass in runs;
// a record of the counter is still looked at on its own and draws the
// number, which leaves the quiet polls to the following records.  Each
// record looked at takes a poll, and RecordBuffer holds the last of them.
TEST(LocateScan, QuietRunsStopAtTheCounter) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= 40; ++i) rows.push_back({i == 30 ? "SOMEONE ZZ" : "SOMEONE " + std::to_string(i)});
  TempDir dir;
  dir.Write("RUN.DBF", MakeTable({"T,C,30"}, rows));
  OpenedTable table(dir, "RUN.DBF");
  ASSERT_TRUE(table.Opened());
  SelectField(0);
  const BrowseColumn& column = BrowseColumnTable[0];
  ASSERT_TRUE(SetLocateValue(column, "z"));
  struct {
    uint32_t step, thru, found;
    const char* counter;      // at (12, 21) afterwards
    sig_atomic_t quietAfter;  // of 1000
  } cases[] = {{7, 40, 30, "28  ", 1000 - 30}, {100, 40, 30, "    ", 1000 - 30}, {100, 29, 0, "    ", 1000 - 29}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    WriteText(12, 21, 7, "    ");
    TerminalQuietPolls = 1000;
    EXPECT_EQ(ScanForMatch(column, 1, c.thru, c.step), c.found);
    EXPECT_EQ(TerminalQuietPolls, c.quietAfter);
    char shown[5] = {};
    ReadScreenText(12, 21, 4, shown);
    EXPECT_STREQ(shown, c.counter);
    std::string lastLooked = rows[(c.found != 0 ? c.found : c.thru) - 1][0];
    lastLooked.resize(30, ' ');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(RecordBuffer) + 1, 30), lastLooked);
  }
  TerminalQuietPolls = 0;
}

}  // namespace
