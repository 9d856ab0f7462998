// The validation report: the field checks, every header and record
// finding on small damaged tables, truncated files, and a key that stops
// the checks of one table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../support/harness.h"
#include "support/byterules.h"
#include "reports/validatereport.h"
#include "console/screen.h"
#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "records/selection.h"
#include "reports/output.h"
#include "tables/dbf.h"
#include "platform/kernels.h"
#include "tables/validate.h"

namespace {

const LocalTime TestClock = {2026, 12, 22, 14, 30, 5, 2};
const char* const TestTime = "Tue Dec 22 14:30:05 2026";

// The report line of one finding, made with printf from the line's format
// ("%-6.0lu" there shows a zero as 0, which is printf's "%-6lu").
std::string Finding(unsigned long record, char type, const char* tag, const std::string& data) {
  char line[512];
  std::snprintf(line, sizeof line,
                "     REC: [%-6lu]  TYPE: [%c]  FLD-NAME: [%-10.10s]  DATA: [%.*s]\n", record,
                type, tag, int(data.size()), data.c_str());
  return line;
}

std::string TableLine(const char* name) {
  char line[96];
  std::snprintf(line, sizeof line, "*>> [%-15.15s] Validated %s\n", name, TestTime);
  return line;
}

// Report text with CR LF turned back into "\n".
std::string Unix(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

void SetByte(std::string* bytes, size_t at, unsigned value) { (*bytes)[at] = char(value); }
void SetWord(std::string* bytes, size_t at, unsigned value, int size) {
  for (int i = 0; i < size; ++i) (*bytes)[at + i] = char((value >> (8 * i)) & 0xFF);
}

class ValidateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(oldDirectory_, sizeof oldDirectory_), nullptr);
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
    SetFixedClock(&TestClock);
    HeadlessSetKeys(nullptr, 0);
    ListKind = TableMode;
    CurrentRecordNumber = 0;
  }
  void TearDown() override {
    SetFixedClock(nullptr);
    ASSERT_EQ(chdir(oldDirectory_), 0);
  }
  // Loads the table as the report driver does and validates it.
  std::string Validate(const std::string& name) {
    std::memset(Structure.CurrentTableName, 0, TableNameSize);
    std::strncpy(Structure.CurrentTableName, name.c_str(), TableNameSize - 1);
    EXPECT_TRUE(LoadStructure());
    ReportStream = ReportOpen("OUT.TXT");
    EXPECT_GE(ReportStream, 0);
    ValidateTable();
    EXPECT_EQ(ReportClose(ReportStream), 0);
    ReportStream = -1;
    return Unix(dir_.Read("OUT.TXT"));
  }
  TempDir dir_;
  char oldDirectory_[4096];
};


// The logical check, for every byte value.
TEST(FieldChecks, LogicalAgreesWithTheByteRuleForEveryByte) {
  for (int byte = 0; byte < 256; ++byte)
    ASSERT_EQ(IsValidLogical(static_cast<unsigned char>(byte)), LogicalRule(static_cast<unsigned char>(byte)))
        << byte;
}

TEST(FieldChecks, LineWidensForLongRecordNumbersAndCutsTheTag) {
  char line[128];
  const unsigned char data[] = {'a', 'b', 0, 'c'};
  size_t n = FormatValidationLine(line, sizeof line, 12345678, 'N', "VERYLONGFIELDNAME", data, 4);
  EXPECT_EQ(std::string(line, n), Finding(12345678, 'N', "VERYLONGFIELDNAME", "ab"));
  n = FormatValidationLine(line, 20, 1, 'H', "X", data, 4);  // never past the buffer
  EXPECT_EQ(n, 19u);
}

// The line a sink taking finished lines gets is put without the plain
// line's steps: it must be the plain line with each line feed made CR LF,
// for every byte value at every place of the data (a zero byte ends it),
// names that fill all their bytes or hold line feeds, and record numbers of
// any width.
TEST(FieldChecks, FinishedLineIsThePlainLineWithCrLfForEveryByteAtEveryPlace) {
  auto crLf = [](const std::string& plain) {
    std::string out;
    for (char c : plain) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
  };
  auto check = [&](uint32_t record, char type, const char* tag, const std::string& data) {
    auto bytes = reinterpret_cast<const unsigned char*>(data.data());
    char plain[512], finished[1024];
    size_t n = FormatValidationLine(plain, sizeof plain, record, type, tag, bytes, data.size());
    size_t m = FormatFinishedValidationLine(finished, sizeof finished, record, type, tag, bytes, data.size());
    ASSERT_EQ(std::string(finished, m), crLf(std::string(plain, n)))
        << record << " [" << tag << "] [" << data << "] " << data.size();
  };
  const char fullName[11] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K'};  // no zero byte
  const char* const tags[] = {"AMOUNT", "", "Q\nY", "\n\n\n\n\n\n\n\n\n\n", fullName, "DEL-FLAG  "};
  const uint32_t records[] = {0, 7, 99999, 999999, 1000000, 12345678, 4294967295u};
  for (const char* tag : tags)
    for (uint32_t record : records) check(record, 'N', tag, "  123.45");
  for (size_t length : {1, 4, 7, 8, 10, 15, 16, 17, 40}) {
    const std::string text = std::string(length / 2, ' ') + std::string(length - length / 2, '7');
    for (int byte = 0; byte < 256; ++byte) {
      for (size_t at = 0; at < length; ++at) {
        std::string t = text;
        t[at] = char(byte);
        check(uint32_t(length * 1000 + at), 'D', "WHEN", t);
      }
    }
  }
  // Numbers in turn as findings give them: small steps carried across
  // digits and into a seventh column, up to the last number, steps too far
  // to count, the same number again and numbers going back.
  const uint32_t starts[] = {0, 95, 999899, 4294967195u};
  for (uint32_t start : starts) {
    for (uint32_t step : {0u, 1u, 7u, 10u, 99u, 100u, 12345u}) {
      for (uint32_t record = start, n = 0; n < 40 && record >= start; ++n, record += step)
        check(record, 'N', "AMOUNT", "  123.45");
    }
    for (uint32_t back = 0; back < 30; ++back) check(start + 30 - back, 'D', "BORN", "19991231");
  }
  check(1, 'N', "LONG", std::string(443, '\n'));
  char line[2048];
  const unsigned char wide[444] = {};
  EXPECT_EQ(FormatFinishedValidationLine(line, sizeof line, 1, 'N', "WIDE", wide, 444), 0u)
      << "a line the plain form would cut is left to it";
  EXPECT_EQ(FormatFinishedValidationLine(line, 87 + 2 * 10, 1, 'N', "N", wide, 10), 0u);
}

TEST_F(ValidateTest, CleanEmptyTableGivesOnlyTheTableLine) {
  dir_.Write("T.DBF", MakeTable({"NAME,C,10"}, {}, {}, 89, 11, 6));
  EXPECT_EQ(Validate("T.DBF"), TableLine("T.DBF"));
}

TEST_F(ValidateTest, HeaderFindings) {
  struct Case {
    const char* what;
    size_t at;
    unsigned value;
    int size;
    std::vector<std::string> findings;
  };
  const std::string idData = "DBF File Flag Not 03h or 83h";
  const std::string dateData = "DBF File Update Date Invalid";
  const Case cases[] = {
      {"id byte 05h", 0, 0x05, 1, {Finding(0, 'H', "VALID-FILE", idData)}},
      {"id byte 83h", 0, 0x83, 1, {}},
      {"month 13", 2, 13, 1, {Finding(0, 'H', "UPDATE-DAT", dateData)}},
      {"month 0", 2, 0, 1, {Finding(0, 'H', "UPDATE-DAT", dateData)}},
      {"day 32", 3, 32, 1, {Finding(0, 'H', "UPDATE-DAT", dateData)}},
      {"year 2027, after this year", 1, 127, 1, {Finding(0, 'H', "UPDATE-DAT", dateData)}},
      {"year 2026", 1, 126, 1, {}},
      {"year 1989", 1, 89, 1, {}},
      {"record count 1,500,001", 4, 1500001, 4,
       {Finding(0, 'H', "REC-COUNT ", "DBF Record Count Exceeds 1,500,000 Records"),
        Finding(0, 'H', "FILE-SIZE ", "DBF File Ends Before Its Last Record")}},
  };
  for (const Case& c : cases) {
    std::string bytes = MakeTable({"NAME,C,4"}, {{"ABCD"}}, {}, 100, 1, 1);
    SetWord(&bytes, c.at, c.value, c.size);
    dir_.Write("T.DBF", bytes);
    CurrentRecordNumber = 0;
    std::string expected = TableLine("T.DBF");
    for (const std::string& line : c.findings) expected += line;
    EXPECT_EQ(Validate("T.DBF"), expected) << c.what;
  }
}

// The later dialects' types, each by its own rule under its own type
// letter; the id bytes of known dialects are no finding.  VFPTYPES.DBF's
// records are 44 bytes from 520: flag, NAME C 10, COUNT I 4, PRICE Y 8,
// STAMP T 8 (at 23), RATIO B 8 (at 31), NOTE M 4, _NULLFLAGS 1 (at 43,
// bits 0-5 in use).
TEST_F(ValidateTest, LaterDialectsTypesHaveTheirOwnRules) {
  dir_.CopyFixture("dialects/VFPTYPES.DBF", "VFPTYPES.DBF");
  dir_.CopyFixture("dialects/dbase_8c.dbf", "dbase_8c.dbf");
  // 8Ch says a memo file goes with the table; the fixture comes without one.
  EXPECT_EQ(Validate("dbase_8c.dbf"),
            TableLine("dbase_8c.dbf") +
                "     REC: [0     ]  TYPE: [H]  FLD-NAME: [MEMO-FILE ]  DATA: [DBF Memo File Missing]\n");
  EXPECT_EQ(Validate("VFPTYPES.DBF"), TableLine("VFPTYPES.DBF"));
  std::string bytes = dir_.Read("VFPTYPES.DBF");
  const size_t first = 520, length = 44;
  SetWord(&bytes, first + 27, 86400000, 4);               // record 1: STAMP's milliseconds a whole day
  SetWord(&bytes, first + length + 23, 1721425, 4);       // record 2: STAMP on 12/31/0000
  SetWord(&bytes, first + length + 31, 0, 4);             // record 2: RATIO a NaN
  SetWord(&bytes, first + length + 35, 0x7FF80000, 4);
  SetByte(&bytes, first + 3 * length + 43, 0x40);         // record 4: a bit past the six in use
  dir_.Write("VFPTYPES.DBF", bytes);
  // A finding's data is the field's bytes up to the first zero byte.
  auto data = [&](size_t at, size_t count) {
    std::string field = bytes.substr(at, count);
    return field.substr(0, field.find('\0'));
  };
  EXPECT_EQ(Validate("VFPTYPES.DBF"),
            TableLine("VFPTYPES.DBF") + Finding(1, 'T', "STAMP", data(first + 23, 8)) +
                Finding(2, 'T', "STAMP", data(first + length + 23, 8)) +
                Finding(2, 'B', "RATIO", data(first + length + 31, 8)) +
                Finding(4, '0', "_NULLFLAGS", "@"));
}

TEST_F(ValidateTest, FirstRecordOffsetOutOfRangeStopsBeforeTheRecords) {
  for (unsigned length : {63u, 32801u}) {
    std::string bytes = MakeTable({"AMOUNT,N,4"}, {{"bad!"}, {"bad!"}}, {}, 89, 11, 6);
    SetWord(&bytes, 8, length, 2);
    bytes[0] = 0x05;  // no dialect's id byte
    dir_.Write("T.DBF", bytes);
    EXPECT_EQ(Validate("T.DBF"),
              TableLine("T.DBF") + Finding(0, 'H', "VALID-FILE", "DBF File Flag Not 03h or 83h") +
                  Finding(0, 'H', "1st-RECPOS", "Offset Of 1st Data Record < 64 or > 32800"))
        << length;
  }
}

TEST_F(ValidateTest, RecordFindings) {
  std::string bytes = MakeTable({"WHEN,D,8", "OK,L,1", "AMOUNT,N,4"},
                                {{"19891225", "y", "  12"},   // valid
                                 {"        ", "?", "    "},   // valid: blanks
                                 {"1989-1-2", "X", "12  "},   // three field findings
                                 {"19891225", "T", "1,23"},   // comma
                                 {"19891225", "T", "  12"},   // flag 1Ah
                                 {"", "", ""}},               // flag and fields zero
                                {}, 89, 11, 6);
  const size_t header = 32 * 4 + 1, length = 14;
  SetByte(&bytes, header + 4 * length, 0x1A);
  std::fill(bytes.begin() + header + 5 * length, bytes.begin() + header + 6 * length, '\0');
  dir_.Write("T.DBF", bytes);
  std::string expected = TableLine("T.DBF") + Finding(3, 'D', "WHEN", "1989-1-2") +
                         Finding(3, 'L', "OK", "X") + Finding(3, 'N', "AMOUNT", "12  ") +
                         Finding(4, 'N', "AMOUNT", "1,23") + Finding(5, 'X', "DEL-FLAG  ", "0x1A") +
                         Finding(6, 'X', "DEL-FLAG  ", "") + Finding(6, 'D', "WHEN", "") +
                         Finding(6, 'L', "OK", "") + Finding(6, 'N', "AMOUNT", "");
  EXPECT_EQ(Validate("T.DBF"), expected);
  EXPECT_EQ(CurrentRecordNumber, 7u);
}

// Dates are checked against the calendar (eight zeros count as empty), and
// an F field is checked as a number, its findings typed F.
TEST_F(ValidateTest, CalendarDatesAndFloatFields) {
  std::string bytes = MakeTable({"WHEN,D,8", "RATE,F,6,2"},
                                {{"20280229", "  1.50"}, {"20270229", "-1.5"}, {"00000000", "1e3"},
                                 {"20991345", "      "}, {"20260431", "12,5"}},
                                {}, 89, 11, 6);
  dir_.Write("T.DBF", bytes);
  EXPECT_EQ(Validate("T.DBF"), TableLine("T.DBF") + Finding(2, 'D', "WHEN", "20270229") +
                                   Finding(4, 'D', "WHEN", "20991345") + Finding(5, 'D', "WHEN", "20260431") +
                                   Finding(5, 'F', "RATE", "  12,5"));
}

// An F field may hold its number in exponent form (one E or e after the
// mantissa, an optional sign, digits), as the programs that write F fields
// put it; an N field may not.  Each layout puts the field where another
// way of checking takes it: side by side as two words, in sixteen bytes
// ending at its end, byte by byte, and as a seventh check of the record.
TEST_F(ValidateTest, FloatFieldsMayHoldTheExponentFormNumericFieldsMayNot) {
  const struct {
    const char* text;
    bool validAsF;
  } cases[] = {
      {"1.5E+3", true},  {"1.5e-07", true}, {"-1.5E+03", true}, {".5E1", true},    {"1E5", true},
      {"12.5", true},    {"1.5E", false},   {"1.5E+", false},   {"E5", false},     {"1.5EE3", false},
      {"1.5E3x", false}, {"1.5E3 ", false}, {"1.5E+0 3", false}, {"1 5E3", false}, {"+1.5E3", false},
      {"1.42948681360561E+03", true},  // as a real table's LENGTH field holds it
  };
  const std::string sixLogicals = "A,L,1|B,L,1|C,L,1|D,L,1|E,L,1|G,L,1|";
  const struct {
    std::string fields;  // "|"-separated, the field checked last
    char type;
    size_t width;
  } layouts[] = {{"X,F,12", 'F', 12}, {"P,C,9|X,F,12", 'F', 12}, {"X,F,20", 'F', 20},
                 {sixLogicals + "X,F,12", 'F', 12}, {"X,N,12", 'N', 12}};
  for (const auto& layout : layouts) {
    std::vector<std::string> fields;
    for (size_t at = 0, bar; at < layout.fields.size(); at = bar + 1) {
      bar = layout.fields.find('|', at);
      if (bar == std::string::npos) bar = layout.fields.size();
      fields.push_back(layout.fields.substr(at, bar - at));
    }
    for (const auto& c : cases) {
      if (std::strlen(c.text) > layout.width) continue;
      const std::string text = std::string(layout.width - std::strlen(c.text), ' ') + c.text;
      std::vector<std::string> record(fields.size(), "T");
      if (fields.size() == 2) record[0] = "pad";
      record.back() = text;
      dir_.Write("T.DBF", MakeTable(fields, {record}, {}, 89, 11, 6));
      const bool valid = layout.type == 'F' ? c.validAsF : std::strpbrk(c.text, "Ee") == nullptr && c.validAsF;
      EXPECT_EQ(Validate("T.DBF"), TableLine("T.DBF") + (valid ? "" : Finding(1, layout.type, "X", text)))
          << layout.fields << " [" << text << "]";
    }
  }
}

TEST_F(ValidateTest, NumericFieldAfterAWideCharacterFieldIsCheckedAtItsOffset) {
  // The C field of 300 bytes holds text that would fail a numeric check.
  std::string text(300, 'x');
  std::string bytes = MakeTable({"NOTE,C,300", "AMOUNT,N,3"}, {{text, "1 2"}}, {}, 89, 11, 6);
  dir_.Write("T.DBF", bytes);
  EXPECT_EQ(Validate("T.DBF"), TableLine("T.DBF") + Finding(1, 'N', "AMOUNT", "1 2"));
}

TEST_F(ValidateTest, TruncatedTableIsReportedAndItsMissingRecordsAreNotChecked) {
  // Record 3 is cut in the middle of its bad numeric field; record 2 is whole.
  std::string bytes = MakeTable({"AMOUNT,N,6"}, {{"1"}, {"x"}, {"y"}, {"z"}}, {}, 89, 11, 6);
  bytes.resize(bytes.size() - 7 - 3);
  dir_.Write("T.DBF", bytes);
  CurrentRecordNumber = 9;  // header findings show the number left by the last user
  EXPECT_EQ(Validate("T.DBF"),
            TableLine("T.DBF") + Finding(9, 'H', "FILE-SIZE ", "DBF File Ends Before Its Last Record") +
                Finding(2, 'N', "AMOUNT", "     x"));
  EXPECT_EQ(CurrentRecordNumber, 3u);
}

TEST_F(ValidateTest, ZeroRecordLengthHoldsNoRecord) {
  // Not even a delete flag fits in such a record: the file holds none of
  // the records the header claims, however many that is.
  struct Case { uint32_t count; std::vector<std::string> findings; };
  const std::string sizeFinding = Finding(0, 'H', "FILE-SIZE ", "DBF File Ends Before Its Last Record");
  const Case cases[] = {
      {0, {}},
      {3, {sizeFinding}},
      {0xFFFFFFFFu,
       {Finding(0, 'H', "REC-COUNT ", "DBF Record Count Exceeds 1,500,000 Records"), sizeFinding}},
  };
  for (const Case& c : cases) {
    std::string bytes = MakeTable({"AMOUNT,N,2", "OK,L,1"}, {{"x", "X"}}, {}, 89, 11, 6);
    SetWord(&bytes, 4, c.count, 4);
    SetWord(&bytes, 10, 0, 2);
    dir_.Write("T.DBF", bytes);
    CurrentRecordNumber = 0;
    std::string expected = TableLine("T.DBF");
    for (const std::string& line : c.findings) expected += line;
    EXPECT_EQ(Validate("T.DBF"), expected) << c.count;
  }
}

TEST_F(ValidateTest, FieldsPastTheRecordEndReadAsZeroBytesNotStaleOnes) {
  // The record length says 3 bytes, the fields need 5: the bytes past the
  // record are the next record's, which a reader must not take for them.
  std::string bytes = MakeTable({"A,N,2", "B,N,2"}, {{"12", "34"}, {"56", "78"}}, {}, 89, 11, 6);
  SetWord(&bytes, 10, 3, 2);
  dir_.Write("T.DBF", bytes);
  std::memset(RecordBuffer, '9', 16);
  std::string report = Validate("T.DBF");
  EXPECT_NE(report.find(Finding(1, 'N', "B", "")), std::string::npos) << report;
  EXPECT_EQ(report.find("DATA: [9"), std::string::npos) << report;
}

TEST_F(ValidateTest, UnopenableTableGetsNoLine) {
  dir_.Write("T.DBF", MakeTable({"NAME,C,4"}, {{"ABCD"}}));
  std::memset(Structure.CurrentTableName, 0, TableNameSize);
  std::strcpy(Structure.CurrentTableName, "T.DBF");
  ASSERT_TRUE(LoadStructure());
  std::strcpy(Structure.CurrentTableName, "GONE.DBF");
  ReportStream = ReportOpen("OUT.TXT");
  ValidateTable();
  EXPECT_EQ(ReportClose(ReportStream), 0);
  ReportStream = -1;
  EXPECT_EQ(dir_.Read("OUT.TXT"), "");
}

// A record that cannot be read ends the checks of its table and is shown:
// no finding may come from bytes the read did not fill.
TEST_F(ValidateTest, ARecordThatCannotBeReadEndsTheChecksAndIsShown) {
  dir_.Write("T.DBF", MakeTable({"AMOUNT,N,2"}, {{"x"}, {"y"}}));
  std::memset(Structure.CurrentTableName, 0, TableNameSize);
  std::strcpy(Structure.CurrentTableName, "T.DBF");
  ASSERT_TRUE(LoadStructure());
  const KeyPress dismiss = {' ', 57};
  HeadlessSetKeys(&dismiss, 1);
  ReportStream = ReportOpen("OUT.TXT");
  FilesFailNth(FileOpRead, 1);
  ValidateTable();
  FilesFailNth(FileOpRead, 0);
  EXPECT_EQ(ReportClose(ReportStream), 0);
  ReportStream = -1;
  EXPECT_EQ(Unix(dir_.Read("OUT.TXT")), TableLine("T.DBF"));
  EXPECT_EQ(KeyWaiting(), 0) << "no box took the key";
}

TEST_F(ValidateTest, TableRefusingReadAndWriteIsStillChecked) {
  dir_.Write("T.DBF", MakeTable({"AMOUNT,N,2"}, {{"x"}}, {}, 89, 11, 6));
  std::memset(Structure.CurrentTableName, 0, TableNameSize);
  std::strcpy(Structure.CurrentTableName, "T.DBF");
  ASSERT_TRUE(LoadStructure());
  ReportStream = ReportOpen("OUT.TXT");
  FilesFailNth(FileOpOpen, 1);  // the shared read-and-write open
  ValidateTable();
  FilesFailNth(FileOpOpen, 0);
  EXPECT_EQ(ReportClose(ReportStream), 0);
  ReportStream = -1;
  EXPECT_EQ(Unix(dir_.Read("OUT.TXT")), TableLine("T.DBF") + Finding(1, 'N', "AMOUNT", " x"));
}

TEST_F(ValidateTest, WaitingKeyStopsTheChecksAndStaysWaiting) {
  dir_.Write("T.DBF", MakeTable({"AMOUNT,N,2"}, {{"x"}, {"y"}, {"z"}}, {}, 89, 11, 6));
  const KeyPress key = {'a', 30};
  HeadlessSetKeys(&key, 1);
  EXPECT_EQ(Validate("T.DBF"), TableLine("T.DBF") + Finding(1, 'N', "AMOUNT", " x"));
  EXPECT_EQ(CurrentRecordNumber, 1u);
  EXPECT_TRUE(TerminalKeyWaiting());
  HeadlessSetKeys(nullptr, 0);
}

// Records are checked in place in the read-ahead window; with a second
// handle open on the table the file access buffers nothing and every record
// is read on its own.  Both must give the same report, on tables whose
// records straddle the window's end, on files that end inside a record, on
// headers claiming more records than there are, on fields that reach past
// the record, on findings in many fields, and on the real tables.
TEST_F(ValidateTest, InPlaceChecksReportAsRecordByRecordReads) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 700; ++i)
    rows.push_back({i % 7 == 0 ? "x" + std::to_string(i) : std::to_string(i),
                    i % 11 == 0 ? "2026023" + std::to_string(i % 10) : "20261224", i % 13 == 0 ? "Q" : "T",
                    std::string(i % 3, 'a')});
  const std::vector<std::string> fields = {"AMOUNT,N,9,2", "WHEN,D,8", "OK,L,1", "NOTE,C,5000"};
  std::string whole = MakeTable(fields, rows, {}, 89, 11, 6);
  const size_t headerLength = uint8_t(whole[8]) | uint8_t(whole[9]) << 8;
  const size_t recordLength = uint8_t(whole[10]) | uint8_t(whole[11]) << 8;
  ASSERT_EQ(recordLength, 1u + 9 + 8 + 1 + 5000);
  ASSERT_EQ(whole.size(), headerLength + rows.size() * recordLength);
  for (size_t i = 0; i < rows.size(); i += 17) whole[headerLength + i * recordLength] = char(0x1A);
  std::string fieldsPastRecord = whole;
  SetWord(&fieldsPastRecord, 10, 12, 2);  // WHEN and OK reach past the record
  // Nine checked fields, each with findings of its own, the last ones too.
  std::vector<std::string> nine;
  std::vector<std::vector<std::string>> nineRows(700);
  for (int f = 0; f < 9; ++f) {
    nine.push_back(std::string(1, char('A' + f)) + (f % 3 == 2 ? ",D,8" : ",N,4"));
    for (int i = 0; i < 700; ++i)
      nineRows[size_t(i)].push_back(f % 3 == 2 ? (i % (f + 2) == 0 ? "20261232" : "20261231")
                                               : (i % (f + 2) == 0 ? "1 2" : "12"));
  }
  struct Case { std::string what; std::string bytes; };
  std::vector<Case> cases = {
      {"whole", whole},
      {"nine checked fields", MakeTable(nine, nineRows, {}, 89, 11, 6)},
      {"ends inside the last record", whole.substr(0, whole.size() - 100)},
      {"header claims more records", WithRecordCount(whole, 900)},
      {"fields past the record", fieldsPastRecord},
      {"header claims fewer records", WithRecordCount(whole, 333)},
  };
  const size_t damaged = cases.size();
  for (const char* name : {"SIDS.DBF", "CO45_D90.DBF", "KIRITIMA.DBF", "LUX.DBF", "NATURALE.DBF",
                           "STORMS_X.DBF", "FIELDS60.DBF", "PEOPLE.DBF"}) {
    TempDir corpus;
    corpus.CopyFixture(name);
    cases.push_back({name, corpus.Read(name)});
  }
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.what);
    dir_.Write("T.DBF", c.bytes);
    CurrentRecordNumber = 0;  // header findings show it as the checks find it
    std::string inPlace = Validate("T.DBF");
    uint32_t inPlaceLast = CurrentRecordNumber;
    int other = OpenForReading("T.DBF");
    ASSERT_GE(other, 0);
    CurrentRecordNumber = 0;
    std::string oneByOne = Validate("T.DBF");
    EXPECT_EQ(CloseFile(other), 0);
    EXPECT_EQ(inPlace, oneByOne);
    EXPECT_EQ(inPlaceLast, CurrentRecordNumber);
    if (k < damaged) {
      EXPECT_GT(std::count(inPlace.begin(), inPlace.end(), '\n'), 100);
    }
  }
}

// A report of many blocks: each block is lent to the report stream while
// the next one fills, and every line still comes once, in order.
TEST_F(ValidateTest, AReportOfManyBlocksKeepsEveryLineInOrder) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 16000; ++i) rows.push_back({i % 5 == 0 ? "12" : "1," + std::to_string(i % 97)});
  dir_.Write("T.DBF", MakeTable({"AMOUNT,N,6,0"}, rows, {}, 89, 11, 6));
  std::string expected;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i % 5 == 0) continue;
    std::string data = std::string(6 - rows[i][0].size(), ' ') + rows[i][0];
    char line[512];
    size_t n = FormatValidationLine(line, sizeof line, uint32_t(i + 1), 'N', "AMOUNT",
                                    reinterpret_cast<const unsigned char*>(data.data()), data.size());
    expected.append(line, n);
  }
  ASSERT_GT(expected.size(), 3u * 256 * 1024);
  const std::string report = Validate("T.DBF");
  const size_t first = report.find('\n') + 1;
  EXPECT_EQ(report.substr(first), expected);
}

// A checked field alone in a table, after some unchecked bytes, with texts
// it holds validly.
struct CheckedField {
  const char* layout;
  char type;
  size_t length;
  size_t before;  // unchecked bytes before the field
  std::vector<std::string> valid;
};

// The records of a table checked in place are first marked field by field,
// by a loop for each kind and place of field; a record they leave unmarked
// gets no finding.  One record for every byte value at every place of the
// delete flag, the field and the byte after it must give the findings of
// the byte rules.  Each field is alone in its table, between unchecked
// bytes, so that no other field's finding hides a record left unmarked.
TEST_F(ValidateTest, EveryByteAtEveryPlaceOfAFieldGivesTheFindingsOfTheByteRules) {
  const CheckedField fields[] = {
      {"F,N,10,2", 'N', 10, 0, {"   1234.50", "1234567.50"}},   // read as two words
      {"F,N,10,2", 'N', 10, 10, {"    -12.75", "-1234567.5"}},  // in the sixteen bytes ending with it
      {"F,F,5,1", 'F', 5, 49, {" -1.5", "12345"}},
      {"F,N,5", 'N', 5, 0, {"  -15", "12345"}},
      {"F,N,20,2", 'N', 20, 3, {"        123456789.25", "12345678901234567.25"}},
      {"F,D,8", 'D', 8, 0, {"20000229", "19991231", "        ", "00010101", "00100101"}},
      {"F,D,8", 'D', 8, 20, {"20280229", "00000000", "20281015"}},
      {"F,L,1", 'L', 1, 5, {"T", "?"}},
  };
  for (const CheckedField& f : fields) {
    for (const std::string& value : f.valid) {
      SCOPED_TRACE(std::string(f.layout) + " after " + std::to_string(f.before) + " [" + value + "]");
      std::vector<std::string> layout = {f.layout, "TAIL,C,1"};
      if (f.before != 0) layout.insert(layout.begin(), "PAD,C," + std::to_string(f.before));
      const std::string valid = " " + std::string(f.before, 'p') + value + "7";
      std::string table = MakeTable(layout, {}, {}, 89, 11, 6);
      std::string expected = TableLine("T.DBF");
      uint32_t record = 0;
      for (int byte = 0; byte < 256; ++byte) {
        for (size_t at = 0; at < valid.size(); ++at) {
          if (at != 0 && at <= f.before) continue;  // not the unchecked bytes
          std::string bytes = valid;
          bytes[at] = char(byte);
          table += bytes;
          ++record;
          auto data = [&](size_t from, size_t length) {
            return std::string(bytes.c_str() + from, strnlen(bytes.c_str() + from, length));
          };
          if (bytes[0] != ' ' && bytes[0] != '*')
            expected += Finding(record, 'X', "DEL-FLAG  ", byte == 0x1A ? "0x1A" : data(0, 1));
          auto text = reinterpret_cast<const unsigned char*>(bytes.data()) + 1 + f.before;
          bool ok = f.type == 'D'   ? DateRule(text)
                    : f.type == 'L' ? LogicalRule(text[0])
                                    : NumberRuleOf(f.type, text, f.length);
          if (!ok) expected += Finding(record, f.type, "F", data(1 + f.before, f.length));
        }
      }
      SetWord(&table, 4, record, 4);
      dir_.Write("T.DBF", table);
      EXPECT_EQ(Validate("T.DBF"), expected);
      EXPECT_EQ(CurrentRecordNumber, record + 1);
    }
  }
}

// The marking loops check the fields of several records side by side in
// one vector (two or four dates, four numbers), with the wider vectors or
// the baseline ones, and the records past the last whole group of a run
// one by one.  Each text, every byte value at every place of a valid one
// and, for dates, every month and day of a common and a leap year and of
// year 0, comes once in every lane of such a group, next to other texts:
// both widths must give the findings of the byte rules.
TEST_F(ValidateTest, FieldsOfRecordsSideBySideGiveTheFindingsOfTheByteRulesInEveryLane) {
  const CheckedField fields[] = {
      {"F,D,8", 'D', 8, 5, {"19991231", "        ", "20000229", "20261115"}},
      {"F,N,10,2", 'N', 10, 10, {"   1234.50", "-1234567.5"}},  // the sixteen bytes begin before it
      {"F,N,16", 'N', 16, 0, {"    123456789.25", "1234567890123456"}},  // and at its first byte
      {"F,N,5", 'N', 5, 10, {"  -15"}},
      {"F,F,1", 'F', 1, 15, {"7"}},
  };
  for (const CheckedField& f : fields) {
    std::vector<std::string> texts;
    for (const std::string& value : f.valid)
      for (int byte = 0; byte < 256; ++byte)
        for (size_t at = 0; at < f.length; ++at) {
          texts.push_back(value);
          texts.back()[at] = char(byte);
        }
    if (f.type == 'D')
      for (const char* year : {"2026", "2000", "0000"})
        for (int monthDay = 0; monthDay < 10000; ++monthDay) {
          char text[9];
          std::snprintf(text, sizeof text, "%s%04d", year, monthDay);
          texts.push_back(text);
        }
    // Sixteen records hold four texts, each once at every place mod 4: a
    // run of records may begin anywhere, and still each text meets every
    // lane unless its sixteen records straddle two runs.
    while (texts.size() % 4 != 0) texts.push_back(f.valid[0]);
    std::vector<std::string> records;
    for (size_t block = 0; block < texts.size(); block += 4)
      for (size_t row = 0; row < 4; ++row)
        for (size_t lane = 0; lane < 4; ++lane) records.push_back(texts[block + (lane + row) % 4]);
    records.insert(records.end(), {texts[0], f.valid[0], texts[texts.size() / 2]});
    std::vector<std::string> layout = {f.layout, "TAIL,C,1"};
    if (f.before != 0) layout.insert(layout.begin(), "PAD,C," + std::to_string(f.before));
    std::string table = MakeTable(layout, {}, {}, 89, 11, 6);
    std::string expected = TableLine("T.DBF");
    for (size_t r = 0; r < records.size(); ++r) {
      const std::string& text = records[r];
      table += " " + std::string(f.before, '9') + text + "7";  // pad digits next to a number
      auto bytes = reinterpret_cast<const unsigned char*>(text.data());
      bool ok = f.type == 'D' ? DateRule(bytes) : NumberRuleOf(f.type, bytes, f.length);
      if (!ok) expected += Finding(r + 1, f.type, "F", std::string(text.c_str(), strnlen(text.c_str(), f.length)));
    }
    SetWord(&table, 4, unsigned(records.size()), 4);
    dir_.Write("T.DBF", table);
    // The first line that differs, so that a fault shows without the whole report.
    auto firstDifference = [&expected](const std::string& report) {
      size_t at = std::mismatch(report.begin(), report.end(), expected.begin(), expected.end()).first -
                  report.begin();
      if (at == report.size() && at == expected.size()) return std::string();
      size_t start = report.rfind('\n', at == 0 ? 0 : at - 1);
      start = start == std::string::npos || at == 0 ? 0 : start + 1;
      return "got [" + report.substr(start, report.find('\n', at) - start) + "] expected [" +
             expected.substr(start, expected.find('\n', at) - start) + "]";
    };
    for (bool baseline : {false, true}) {
      SCOPED_TRACE(std::string(f.layout) + (baseline ? ", baseline vectors" : ", widest vectors"));
      UseKernelWidth(baseline ? KernelsSixteen : KernelsWidest);
      EXPECT_EQ(firstDifference(Validate("T.DBF")), "");
      EXPECT_EQ(CurrentRecordNumber, records.size() + 1);
    }
    UseKernelWidth(KernelsWidest);
  }
}

TEST_F(ValidateTest, CounterShowsEveryFiftiethRecord) {
  std::vector<std::vector<std::string>> records(120, std::vector<std::string>{"1"});
  dir_.Write("T.DBF", MakeTable({"AMOUNT,N,2"}, records, {}, 89, 11, 6));
  for (int column = 19; column < 25; ++column) ScreenBuffer[22 * 80 + column].character = '#';
  Validate("T.DBF");
  std::string shown;
  for (int column = 19; column < 25; ++column) shown += char(ScreenBuffer[22 * 80 + column].character);
  EXPECT_EQ(shown, "100   ");
}

}  // namespace
