// The record reports from the browse window's P key: the single-record dump
// to LPT1 and the multiple-record listing over a range, their exact texts,
// page breaks, cut lines, and every way of cancelling them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../support/harness.h"
#include "reports/recordreport.h"
#include "reports_support.h"

namespace {

// Selects the first field, browses and prints; then the given keys.
const char* const SelectAllPeople = "BS{DOWN}S{DOWN}S{DOWN}S{DOWN}SB";

TEST(RecordReport, AsksForTheReportType) {
  TempDir dir;
  dir.CopyFixture("PEOPLE.DBF");
  RunResult run = RunTalvorScript(dir.Path(), "BSBP{SNAP}{ESC}{SNAP}", DevicesToFiles(dir));
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  EXPECT_EQ(run.shots[0].Text(3, 22, 50), "Print <S>ingle or <M>ultiple Record Report? (S/M) ");
  EXPECT_NE(run.shots[0].Row(21).find(" REPORT TYPE "), std::string::npos) << run.shots[0].Dump();
  EXPECT_FALSE(ScreenShows(run.shots[1], " REPORT TYPE "));
  EXPECT_FALSE(Exists(dir.File("lpt1.out")));
}

TEST(RecordReport, SingleRecordDumpPagesEveryFieldToLpt1) {
  TempDir dir;
  dir.CopyFixture("FIELDS60.DBF");
  RunTalvorScript(dir.Path(), "B{DOWN}SBPS", DevicesToFiles(dir));
  EXPECT_EQ(dir.Read("lpt1.out"), Expected("SINGLE_FIELDS60.TXT"));
}

TEST(RecordReport, SingleRecordLinesAreCutAndWideFieldsKeepTheirOffsets) {
  TempDir dir;
  std::string big(2000, 'b');
  big[0] = 'A';
  dir.Write("BIG.DBF", MakeTable({"BIG,C,2000", "N1,N,3"}, {{big, "7"}}));
  RunTalvorScript(dir.Path(), "B{DOWN}SBPs", DevicesToFiles(dir));
  std::string text = dir.Read("lpt1.out");
  EXPECT_NE(text.find("\r\n  1 BIG       :A" + std::string(64, 'b') + "\r\n  2 N1        :  7\r\n\f"),
            std::string::npos)
      << text;
}

// The first printer cannot be opened: the report says so as the device
// window does, and a key returns to the browse window.
TEST(RecordReport, SingleRecordWithoutAPrinterSaysSo) {
  TempDir dir;
  dir.CopyFixture("PEOPLE.DBF");
  RunOptions options;
  options.environment = {{"TALVOR_LPT1", dir.File("no/such/dir")}};
  RunResult run = RunTalvorScript(dir.Path(), "BSBPS{SNAP}x{SNAP}", options);
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  EXPECT_TRUE(ScreenShows(run.shots[0], " PRINTER ERROR ")) << run.shots[0].Dump();
  EXPECT_TRUE(ScreenShows(run.shots[0], "Selected Printer (LPT1) Not Available!"));
  EXPECT_FALSE(ScreenShows(run.shots[1], "PRINTER ERROR")) << run.shots[1].Dump();
  EXPECT_TRUE(ScreenShows(run.shots[1], " BROWSE "));
}

TEST(RecordReport, MultipleRecordListingExactText) {
  struct Case { const char* what; unsigned width, page; std::string keys; const char* expected; };
  const Case cases[] = {
      {"every field, 40 records, page length 32, lines cut at 80", 80, 32,
       std::string(SelectAllPeople) + "PM{ENTER}40{ENTER}YD{ENTER}{ENTER}", "MULTIPLE_PEOPLE.TXT"},
      {"two narrow fields from the cursor record, width 100", 100, 58,
       "B{DOWN}S{DOWN}{DOWN}SB{DOWN}PM{ENTER}4{ENTER}yD{ENTER}{ENTER}",
       "MULTIPLE_PEOPLE_NARROW.TXT"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.CopyFixture("PEOPLE.DBF");
    dir.Write("TALVOR.CLR", ReportColourFile(c.width, c.page));
    RunTalvorScript(dir.Path(), c.keys);
    EXPECT_EQ(dir.Read("TALVOR.TXT"), Expected(c.expected)) << c.what;
  }
}

// A header claiming more records than the file holds: the listing stops at
// the last record the file holds whole, whatever range is asked, as goto
// and the single-record report do; a table cut short lists like its copy
// cut at that record, and the same bytes made whole by zeros list to the end.
TEST(RecordReport, ListingGotoAndSingleReportStopAtTheLastWholeRecord) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 300; ++i)
    rows.push_back({"NAME" + std::to_string(i), std::to_string(i * 3), "19891225", i % 2 ? "T" : "F"});
  std::string table = WithRecordCount(MakeTable({"NAME,C,12", "QTY,N,5", "BORN,D,8", "OK,L,1"}, rows, {}), 310);
  table[table.size() - 700] = 0;  // a zero byte inside a record the file holds whole
  const std::string cut = table.substr(0, table.size() - 9);
  const std::string zeroFilled = cut + std::string(9 + 10 * 27, '\0');
  const std::string list = "BS{DOWN}S{DOWN}S{DOWN}SBPM{ENTER}310{ENTER}YD{ENTER}{ENTER}";
  std::string listed[2];
  for (int i = 0; i < 2; ++i) {
    TempDir dir;
    dir.Write("CUT.DBF", i == 0 ? cut : zeroFilled);
    RunTalvorScript(dir.Path(), list);
    listed[i] = dir.Read("TALVOR.TXT");
  }
  EXPECT_NE(listed[0].find("\r\n    299 N NAME298        894 12/25/89 F "), std::string::npos) << listed[0];
  EXPECT_EQ(listed[0].find("\r\n    300 "), std::string::npos);
  EXPECT_NE(listed[1].find("\r\n    310 N                                "), std::string::npos);

  TempDir dir;
  dir.Write("CUT.DBF", WithRecordCount(table.substr(0, table.size() - 27 * 290), 4000000000u) + "\x1A");
  RunResult run = RunTalvorScript(dir.Path(), "BSBG11{ENTER}{SNAP}G10{ENTER}{SNAP}B{SNAP}PS{SNAP}", DevicesToFiles(dir));
  ASSERT_EQ(run.shots.size(), 4u) << run.Describe();
  auto current = [](const ScreenShot& shot) { return shot.Text(2, 23, 30); };
  EXPECT_EQ(current(run.shots[0]), "Current Record Number : 1     ") << run.shots[0].Dump();
  EXPECT_EQ(current(run.shots[1]), "Current Record Number : 10    ") << run.shots[1].Dump();
  EXPECT_EQ(run.shots[3].Text(2, 23, 33), "Record Lies Past The End Of File.") << run.shots[3].Dump();
  EXPECT_FALSE(Exists(dir.File("lpt1.out")));
}

// A record without zero bytes and line feeds has its line built from a
// plan of the columns; any other goes column by column.  The same records
// twice, the second time with a zero byte in a field left out of the
// listing, list the same lines; a line feed in a field goes out as CR LF,
// as every line feed of the report does.
TEST(RecordReport, MultipleRecordLinesAreTheSameWhicheverWayTheyAreBuilt) {
  const std::vector<std::string> fields = {"ID,C,3", "LONGNAME,C,2", "WHEN,D,8", "QTY,N,7,2", "OK,L,1",
                                           "NOTE,M,10", "RAW,I,4", "TEXT,C,40", "Z,C,1"};
  const std::vector<std::vector<std::string>> rows = {
      {"a01", "xy", "19891225", "12.50", "T", "        12", "\x01\x02\x03\x04", "plain text", " "},
      {"*a2", "x", "2026023x", "abc", "?", "", "1234", "deleted, with \x1a and \xff\xfe", " "},
      {"a03", "", "ABCDEFGH", "-0.01", "f", "9999999999", "\t\t\t\t", "a tab\there, a CR\rthere", " "},
      {"", "zz", "", "", "", "", "wxyz", std::string(40, 'W'), " "},
      {"a05", "\n", "19991231", "1", "Y", "1", "abcd", "line\none", " "},
  };
  std::vector<std::vector<std::string>> twice = rows;
  for (std::vector<std::string> row : rows) {
    row.back() = std::string(1, '\0');
    twice.push_back(row);
  }
  const std::string table = MakeTable(fields, twice);
  std::string select = "BS";  // every field but Z
  for (size_t i = 2; i < fields.size(); ++i) select += "{DOWN}S";
  select += "B";
  const size_t count = rows.size();
  for (unsigned width : {80u, 132u}) {
    SCOPED_TRACE(width);
    TempDir dir;
    dir.Write("T.DBF", table);
    dir.Write("TALVOR.CLR", ReportColourFile(width, 58));
    RunTalvorScript(dir.Path(), select + "PM{ENTER}" + std::to_string(2 * count) + "{ENTER}YD{ENTER}{ENTER}");
    const std::string text = dir.Read("TALVOR.TXT");
    // Where the line of each record begins, and where the last one ends.
    std::vector<size_t> starts;
    for (size_t n = 1, at = 0; n <= 2 * count; ++n) {
      char number[32];
      std::snprintf(number, sizeof number, "\r\n%7zu ", n);
      at = text.find(number, at);
      ASSERT_NE(at, std::string::npos) << "no line for record " << n << "\n" << text;
      starts.push_back(at + 2);
    }
    starts.push_back(text.rfind("\r\n") + 2);
    ASSERT_GT(starts.back(), starts[2 * count - 1]);
    auto line = [&](size_t n) { return text.substr(starts[n - 1] + 7, starts[n] - starts[n - 1] - 7); };
    for (size_t n = 1; n <= count; ++n) EXPECT_EQ(line(n), line(n + count)) << "record " << n;
    EXPECT_NE(line(5).find("line\r\none"), std::string::npos) << line(5);
    // Each column as wide as its field or its name, and one blank; RAW shows nothing.
    const std::string first = " N " + std::string("a01 ") + "xy       " + "12/25/89 " + "  12.50 " + "T  " +
                              "        12 " + "plain text" + std::string(31, ' ');
    ASSERT_EQ(7 + first.size(), 95u);
    EXPECT_EQ(line(1), first.substr(0, std::min(width, 95u) - 7) + "\r\n");
  }
}

// Every byte value at every place of a record, one record each: every line
// of the listing, whichever way it was built, is what a plain rule written
// byte by byte makes of its record.  The columns cross sixteen-byte
// boundaries, one is wider than its field for its name, the last ends
// where the record does and is cut at width 80; the record numbers count
// past 9, 99, 999 and 9999, and the report is several output blocks long.
TEST(RecordReport, ListedLinesFollowThePlainRuleForEveryByteAtEveryPlace) {
  struct Field { const char* layout; size_t length; size_t shown; bool date; };
  const Field fields[] = {{"NAME,C,17", 17, 17, false}, {"QUANTITY,N,3", 3, 8, false},
                          {"WHEN,D,8", 8, 8, true},     {"OK,L,1", 1, 2, false},
                          {"NOTE,C,27", 27, 27, false}, {"TAIL,C,5", 5, 5, false}};
  std::vector<std::string> layouts;
  std::string select = "B";
  for (const Field& field : fields) {
    layouts.push_back(field.layout);
    select += select.size() == 1 ? "S" : "{DOWN}S";
  }
  select += "B";
  const std::vector<std::string> base = {"abcdefghijklmnopq", "12", "19991231", "T",
                                         "the quick brown fox jumps o", "tail!"};
  const std::string one = MakeTable(layouts, {base});
  const size_t recordLength = 62, headerLength = one.size() - recordLength;
  ASSERT_EQ(one[headerLength], ' ');
  std::string table = WithRecordCount(one.substr(0, headerLength), uint32_t(256 * recordLength));
  std::vector<std::string> records;
  for (size_t at = 0; at < recordLength; ++at) {
    for (int byte = 0; byte < 256; ++byte) {
      std::string record = one.substr(headerLength, recordLength);
      record[at] = char(byte);
      records.push_back(record);
      table += record;
    }
  }
  // The rule: "%7u", the deletion mark, each field up to a zero byte and
  // padded to its column, a date as MM/DD/YY; cut to the width, line feeds CR LF.
  auto plainLine = [&](size_t n, const std::string& record, unsigned width) {
    char number[24];
    std::snprintf(number, sizeof number, "%7zu", n);
    std::string line = std::string(number) + (record[0] == '*' ? " Y " : " N ");
    size_t offset = 1;
    for (const Field& field : fields) {
      std::string data = record.substr(offset, field.length);
      if (field.date) data = data.substr(4, 2) + "/" + data.substr(6, 2) + "/" + data.substr(2, 2);
      data = data.substr(0, data.find('\0'));
      line += data + std::string(field.shown - data.size(), ' ') + " ";
      offset += field.length;
    }
    line = line.substr(0, width);
    std::string converted;
    for (char c : line) converted += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return converted + "\r\n";
  };
  for (unsigned width : {80u, 132u}) {
    SCOPED_TRACE(width);
    TempDir dir;
    dir.Write("T.DBF", table);
    dir.Write("TALVOR.CLR", ReportColourFile(width, 58));
    RunTalvorScript(dir.Path(), select + "PM{ENTER}" + std::to_string(records.size()) + "{ENTER}YD{ENTER}{ENTER}");
    const std::string text = dir.Read("TALVOR.TXT");
    ASSERT_GT(text.size(), 4u * 256 * 1024);
    size_t at = text.find("\r\n      1 ") + 2;
    ASSERT_NE(at, std::string::npos + 2);
    for (size_t n = 1; n <= records.size(); ++n) {
      const std::string expected = plainLine(n, records[n - 1], width);
      ASSERT_EQ(text.compare(at, expected.size(), expected), 0)
          << "record " << n << "\n" << expected << text.substr(at, expected.size());
      at += expected.size();
      // Between two lines only a page break: a form feed, then the heading
      // up to the end of its dashes.
      if (n < records.size() && text[at] == '\f') {
        size_t dashes = text.find("\r\n------- - ", at);
        ASSERT_NE(dashes, std::string::npos);
        at = text.find("\r\n", dashes + 2) + 2;
      }
    }
    EXPECT_EQ(text.substr(at), "\f");
  }
}

// The record numbers of copied lines are counted up from one line to the
// next: across a carry through all seven columns, and past the last
// number seven columns hold, where the column widens.
TEST(RecordReport, ListedRecordNumbersCarryAndWiden) {
  const std::string one = MakeTable({"C,C,1"}, {{"x"}});
  const size_t headerLength = one.size() - 2;
  const uint32_t count = 10000010;
  std::string table = WithRecordCount(one.substr(0, headerLength), count);
  table.reserve(headerLength + 2 * size_t(count));
  for (uint32_t i = 0; i < count; ++i) table += " x";
  TempDir dir;
  dir.Write("T.DBF", table);
  for (uint32_t from : {999990u, 9999990u}) {
    SCOPED_TRACE(from);
    std::remove(dir.File("TALVOR.TXT").c_str());
    // From the last record, whose number the range shows in eight places:
    // eight digits type over it.
    char range[40];
    std::snprintf(range, sizeof range, "%08u{ENTER}%08u{ENTER}", from, from + 20);
    RunTalvorScript(dir.Path(), "BSBBPM" + std::string(range) + "YD{ENTER}{ENTER}");
    const std::string text = dir.Read("TALVOR.TXT");
    size_t at = 0;
    for (uint32_t n = from; n <= from + 20; ++n) {
      char line[32];
      std::snprintf(line, sizeof line, "\r\n%7u N x \r\n", n);
      at = text.find(line, at);
      ASSERT_NE(at, std::string::npos) << line << text;
      at += 2;
    }
  }
}

// A descriptor is a field whatever its type and name bytes hold, as the
// left pane counts it: a zero type byte in the middle descriptor, or a zero
// first name byte in the first, ends neither the selection, the browse row,
// the single-record dump nor the listing; the fields after it are all there.
// A zero type shows as any unknown type does: its name heads an empty column.
TEST(RecordReport, ZeroTypeOrNameBytesEndNoFieldLoop) {
  struct Case { const char* what; size_t at; const char* dump; const char* heading; const char* listed; };
  const Case cases[] = {
      {"second field's type byte zero", 2 * 32 + 11,
       "  1 A         :abc\r\n  2 B         :wxyz\r\n  3 C         :12\r\n",
       "D A   B    C ", "Record# D A   B    C  \r\n"},
      {"first field's name zero", 32,
       "  1           :abc\r\n  2 B         :wxyz\r\n  3 C         :12\r\n",
       "D     B    C ", "Record# D     B    C  \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string table = MakeTable({"A,C,3", "B,C,4", "C,N,2"}, {{"abc", "wxyz", "12"}});
    table[c.at] = 0;
    TempDir dir;
    dir.Write("ZERO.DBF", table);
    RunResult run = RunTalvorScript(
        dir.Path(), "BS{DOWN}S{DOWN}SB{SNAP}PSPM{ENTER}1{ENTER}YD{ENTER}{ENTER}", DevicesToFiles(dir));
    ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
    EXPECT_EQ(run.shots[0].Text(1, 6, 13), c.heading) << run.shots[0].Dump();
    bool zeroType = c.at % 32 == 11;
    EXPECT_EQ(run.shots[0].Text(1, 8, 15), zeroType ? "N abc      12  " : "N abc wxyz 12  ");
    std::string dump = dir.Read("lpt1.out");
    EXPECT_NE(dump.find(std::string("\r\n") + c.dump + "\f"), std::string::npos) << dump;
    std::string listing = dir.Read("TALVOR.TXT");
    EXPECT_NE(listing.find(c.listed), std::string::npos) << listing;
    const char* line = zeroType ? "\r\n      1 N abc 12 \r\n" : "\r\n      1 N abc wxyz 12 \r\n";
    EXPECT_NE(listing.find(line), std::string::npos) << listing;
    EXPECT_EQ(dir.Read("ZERO.DBF"), table);
  }
}

TEST(RecordReport, MultipleRecordCancelledPrintsNothing) {
  const char* scripts[] = {
      "BSBPM{ENTER}{ENTER}QD{ENTER}{ENTER}",   // range answered Q
      "BSBPM0{ENTER}D{ENTER}{ENTER}",          // from 0
      "BSBPM{ENTER}{ENTER}Y{ESC}",             // device window
      "BSBPM{ENTER}{ENTER}YQ{ENTER}",          // QUIT
      "BSBPX{ENTER}",                          // neither S nor M
  };
  for (const char* keys : scripts) {
    TempDir dir;
    dir.CopyFixture("PEOPLE.DBF");
    RunTalvorScript(dir.Path(), keys, DevicesToFiles(dir));
    EXPECT_FALSE(Exists(dir.File("TALVOR.TXT"))) << keys;
    EXPECT_FALSE(Exists(dir.File("lpt1.out"))) << keys;
  }
}

TEST(RecordReport, EscapeStopsTheListingWhichStillEndsWithAFormFeed) {
  TempDir dir;
  dir.CopyFixture("PEOPLE.DBF");
  RunTalvorScript(dir.Path(), "BSBPM{ENTER}40{ENTER}YD{ENTER}{ENTER}{ESC}");
  std::string text = dir.Read("TALVOR.TXT");
  EXPECT_EQ(Count(text, "Selected Record Dump of PEOPLE.DBF"), 1);
  EXPECT_EQ(text.find("      1 N "), std::string::npos) << text;
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\f');
}

TEST(RecordReport, FullDiskWhileListingLeavesTheTableAlone) {
  TempDir dir;
  dir.CopyFixture("PEOPLE.DBF");
  std::string before = dir.Read("PEOPLE.DBF");
  RunOptions options;
  options.environment = {{"TALVOR_COM1", "/dev/full"}};
  RunResult run = RunTalvorScript(dir.Path(), "BSBPM{ENTER}40{ENTER}YC{ENTER}{SNAP}", options);
  EXPECT_EQ(run.shots.size(), 1u) << run.Describe();
  EXPECT_EQ(dir.Read("PEOPLE.DBF"), before);
}

}  // namespace
