// The format's long operations without a screen: restructure and
// validation report through their progress interface (and validation to
// a report stream), return their result codes, and never draw a cell or
// read a key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "console/screen.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "tables/restructure_support.h"
#include "tables/progress.h"
#include "tables/validate.h"
#include "tables/validation_support.h"

namespace {

using namespace structures_test;
using validation_test::ValidateToReport;

std::vector<uint32_t> Shown;  // the records the progress display was given
uint32_t StopAfter = 0;       // the stop test says yes once this record was shown; 0 never
std::string Report;           // what the report stream received

void NoteShown(uint32_t record) { Shown.push_back(record); }
bool StopWhenReached() { return StopAfter != 0 && !Shown.empty() && Shown.back() >= StopAfter; }

constexpr TableProgress Noting = {NoteShown, StopWhenReached};

std::vector<std::vector<std::string>> Rows(int count, const std::string& value) {
  return std::vector<std::vector<std::string>>(size_t(count), {value});
}

class FormatProgressTest : public TableDirTest {
 protected:
  void SetUp() override {
    TableDirTest::SetUp();
    Shown.clear();
    Report.clear();
    StopAfter = 0;
    HeadlessSetKeys(nullptr, 0);
    std::memset(ScreenBuffer, 0, sizeof ScreenBuffer);
  }
  // True when no cell of the screen was written since SetUp.
  static bool ScreenUntouched() {
    for (const ScreenCell& cell : ScreenBuffer)
      if (cell.character != 0 || cell.attribute != 0) return false;
    return true;
  }
  static void ClearFaults() {
    for (int op = 0; op < FileOpCount; ++op) FilesFailNth(FileOperation(op), 0);
    FilesSetFreeBytes(-1);
    FilesFailFreeBytes(false);
    FilesFailNthCall(0, false);
  }
  void Load(const std::string& name, const std::string& bytes) {
    dir_.Write(name, bytes);
    LoadAsStored(name.c_str());
  }
};

TEST_F(FormatProgressTest, RestructureShowsEachIntervalAndDrawsNothing) {
  Load("T.DBF", MakeTable({"NAME,C,1"}, Rows(1234, "A")));
  SetLayout({"NAME,C,3"});
  BuildFieldMap();
  ASSERT_EQ(RestructureTableFile(&Noting), RestructureDone);
  std::vector<uint32_t> expected;
  for (uint32_t n = 50; n <= 1234; n += 50) expected.push_back(n);
  EXPECT_EQ(Shown, expected);
  EXPECT_EQ(SplitTable(dir_.Read("T.DBF")).records.size(), 1234u);
  EXPECT_TRUE(ScreenUntouched());
}

// Every refusal before the rename leaves both names as they were; a copy
// that fails says so, with the data whole in the backup.
TEST_F(FormatProgressTest, RestructureResultCodes) {
  const std::string original = MakeTable({"NAME,C,4"}, {{"AAAA"}, {"BBBB"}});
  struct Case { const char* what; int rc; bool renamed; };
  const Case cases[] = {
      {"backup name taken", RestructureBackupExists, false},
      {"free space unknown", RestructureFreeSpaceUnknown, false},
      {"too little space", RestructureNoDiskSpace, false},
      {"rename refused", RestructureRenameFailed, false},
      {"the new file's flush fails", RestructureCopyFailed, false},  // the original is put back
      {"the put-back fails too", RestructureCopyFailed | RestructureDataOnlyInBackup, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir_.File("T.OLD"));
    Load("T.DBF", original);
    if (c.rc == RestructureBackupExists) dir_.Write("T.OLD", "kept");
    FilesFailFreeBytes(c.rc == RestructureFreeSpaceUnknown);
    FilesSetFreeBytes(c.rc == RestructureNoDiskSpace ? 10 : -1);
    if (c.rc == RestructureRenameFailed) FilesFailNth(FileOpRename, 1);
    if ((c.rc & ~RestructureDataOnlyInBackup) == RestructureCopyFailed) FilesFailNth(FileOpSync, 1);
    if (c.rc & RestructureDataOnlyInBackup) FilesFailNth(FileOpRename, 2);
    SetLayout({"NAME,C,8"});
    BuildFieldMap();
    EXPECT_EQ(RestructureTableFile(nullptr), c.rc);
    ClearFaults();
    EXPECT_EQ(dir_.Read(c.renamed ? "T.OLD" : "T.DBF"), original);
    if (c.rc == RestructureBackupExists) {
      EXPECT_EQ(dir_.Read("T.OLD"), "kept");
    }
    EXPECT_TRUE(ScreenUntouched());
  }
}

TEST_F(FormatProgressTest, ValidationWritesToTheReportAndStopsWhenAsked) {
  std::vector<std::vector<std::string>> rows = Rows(120, "12");
  rows[9][0] = "x1";
  rows[109][0] = "y2";
  Load("T.DBF", MakeTable({"QTY,N,2"}, rows));
  StopAfter = 100;
  ASSERT_EQ(ValidateToReport("Tue Dec 22 14:30:05 2026\n", &Noting, &Report), ValidationDone);
  EXPECT_EQ(Shown, (std::vector<uint32_t>{50, 100}));
  EXPECT_EQ(Report,
            "*>> [T.DBF          ] Validated Tue Dec 22 14:30:05 2026\r\n"
            "     REC: [10    ]  TYPE: [N]  FLD-NAME: [QTY       ]  DATA: [x1]\r\n");
  EXPECT_TRUE(ScreenUntouched());
}

// The findings go into the report stream's blocks in place, over many
// blocks: wherever the blocks are cut (the report starting at other places
// in the stream), they are the same bytes, with plain lines, line feeds
// and zero bytes inside data and delete flags, field names with a line
// feed or of all eleven bytes, and the time.
TEST_F(FormatProgressTest, FindingsAreTheSameWhereverTheStreamsBlocksAreCut) {
  std::vector<std::vector<std::string>> rows(3000, {"1.5", "x", "20261224", "  1.5\n7"});
  for (size_t i = 0; i < rows.size(); i += 2) rows[i][0] = "a\nb";
  for (size_t i = 1; i < rows.size(); i += 3) rows[i][2] = std::string("2026\0" "224", 8);
  std::string table = MakeTable({"QTY,N,3", "BAD,N,1", "WHEN,D,8", "ELEVENBYTES,N,8"}, rows);
  table[32 + 2] = '\n';  // the first field's name is Q LF Y; the last one's has no zero byte
  const size_t header = 5 * 32 + 1, length = 1 + 3 + 1 + 8 + 8;
  for (size_t i = 0; i < rows.size(); i += 5) table[header + i * length] = "\n\0\x1A?"[i / 5 % 4];
  Load("T.DBF", table);
  for (const char* when : {"Tue Dec 22 14:30:05 2026\n", "a\nb\n"}) {
    std::string first;
    ASSERT_EQ(ValidateToReport(when, &Noting, &first), ValidationDone);
    EXPECT_GT(first.size(), 2 * ReportBlockBytes);
    EXPECT_NE(first.find("DATA: [a\r\nb]"), std::string::npos);
    for (size_t at = first.find('\n'); at != std::string::npos; at = first.find('\n', at + 1))
      ASSERT_TRUE(at > 0 && first[at - 1] == '\r') << "a bare line feed at " << at;
    for (size_t skip : {size_t(1), size_t(87), ReportRoomBytes, ReportBlockBytes - 1, ReportBlockBytes + 3}) {
      std::string again;
      ASSERT_EQ(ValidateToReport(when, &Noting, &again, skip), ValidationDone);
      EXPECT_EQ(again, first) << skip << " bytes before";
    }
  }
}

// What a validation did: its report, the records at which the counter was
// shown and the stop test asked, where it ended and the record buffer.
struct ValidationTrace {
  std::string report;
  std::vector<uint32_t> shown, asked;
  uint32_t last = 0;
  std::string buffer;
  bool operator==(const ValidationTrace&) const = default;
};
ValidationTrace Trace;
uint32_t StopAt = 0;   // the stop test says yes at this record; 0 never
int QuietGranted = 0;  // quiet polls the stop test grants, as the terminal does

// Records checked in place are marked a field at a time, then gone through
// in order; with a second handle open they are read and checked one by one.
// Both must do the same wherever they stop (the first record, the last,
// either side of a multiple of the counter's step or of the marked parts),
// with findings at both ends of runs and parts, with and without quiet
// polls standing in for stop tests, and with no stop test at all.
TEST_F(FormatProgressTest, MarkedRunsDoAsRecordByRecordChecksWhereverTheyStop) {
  std::vector<std::vector<std::string>> rows;
  const int count = 5000;
  for (int r = 1; r <= count; ++r) {
    bool dense = (r >= 1015 && r <= 1035) || (r >= 2040 && r <= 2060) || r <= 3 || r >= count - 2;
    bool bad = dense || r % 37 == 0 || (r > 2500 && r % 3 == 0);
    rows.push_back({bad && r % 2 == 0 ? "1 2" : "12", bad && r % 3 != 1 ? "20270229" : "20280229",
                    bad && r % 5 == 0 ? "x" : "T", bad && r % 3 == 0 ? "  12.5 " : "  1234.50"});
  }
  std::string table = MakeTable({"QTY,N,3", "WHEN,D,8", "OK,L,1", "RATE,N,9,2"}, rows);
  const size_t header = 5 * 32 + 1, length = 1 + 3 + 8 + 1 + 9;
  for (int r = 1; r <= count; r += 101) table[header + size_t(r - 1) * length] = '#';
  Load("T.DBF", table);
  const TableProgress progress[] = {
      {[](uint32_t record) { Trace.shown.push_back(record); },
       [] {
         Trace.asked.push_back(CurrentRecordNumber);
         TerminalQuietPolls = QuietGranted;
         return StopAt != 0 && CurrentRecordNumber >= StopAt;
       }},
      {}};
  const TableProgress quiet = {progress[0].show, progress[0].stop, QuietKeyPolls, TakeQuietKeyPolls};
  auto validate = [&](const TableProgress* with) {
    Trace = {};
    std::string report;
    EXPECT_EQ(ValidateToReport("now\n", with, &report), ValidationDone);
    Trace.report = report;
    Trace.last = CurrentRecordNumber;
    Trace.buffer.assign(reinterpret_cast<const char*>(RecordBuffer), length);
    return Trace;
  };
  // -1: no progress at all, so no stop test.
  for (int granted : {0, 3, 40, -1}) {
    QuietGranted = granted;
    for (uint32_t stop : {0u, 1u, 2u, 49u, 50u, 51u, 1023u, 1024u, 1025u, 2048u, 3001u, 4999u, 5000u}) {
      if (granted < 0 && stop != 0) continue;
      SCOPED_TRACE(std::to_string(granted) + " quiet polls, stop at " + std::to_string(stop));
      StopAt = stop;
      const TableProgress* with = granted < 0 ? nullptr : granted != 0 ? &quiet : &progress[0];
      TerminalQuietPolls = 0;
      ValidationTrace inPlace = validate(with);
      int other = OpenForReading("T.DBF");
      ASSERT_GE(other, 0);
      TerminalQuietPolls = 0;
      ValidationTrace oneByOne = validate(with);
      EXPECT_EQ(CloseFile(other), 0);
      EXPECT_EQ(inPlace.report, oneByOne.report);
      EXPECT_EQ(inPlace, oneByOne);
      // Records 1, 2 + granted, 3 + 2 * granted... are asked about.
      const uint32_t every = uint32_t(granted + 1);
      const uint32_t asked = stop == 0 ? UINT32_MAX : stop + (every - (stop - 1) % every) % every;
      EXPECT_EQ(inPlace.last, asked <= uint32_t(count) ? asked : uint32_t(count + 1));
      EXPECT_GT(std::count(inPlace.report.begin(), inPlace.report.end(), '\n'), stop == 0 ? 300 : 1);
    }
  }
  TerminalQuietPolls = 0;
}

TEST_F(FormatProgressTest, ValidationOfATableThatDoesNotOpenWritesNothing) {
  Load("T.DBF", MakeTable({"QTY,N,2"}, Rows(3, "x")));
  const int stream = ReportOpen("VALID.TXT");
  ASSERT_GE(stream, 0);
  FilesFailNthCall(1, true);  // both opens fail, as on a disk that has gone
  EXPECT_EQ(ValidateTableFile("now\n", &Noting, stream), ValidationNotOpened);
  ClearFaults();
  EXPECT_EQ(ReportClose(stream), 0);
  EXPECT_EQ(dir_.Read("VALID.TXT"), "");
  EXPECT_TRUE(Shown.empty());
}

// A quiet poll the terminal granted stands in for a stop test only when
// that test is a key poll; any other stop test is always asked.
TEST(TableStop, AQuietPollStandsInOnlyForAKeyPoll) {
  static int asked = 0;
  asked = 0;
  const TableProgress keys = {nullptr, [] { return ++asked > 0; }, QuietKeyPolls, TakeQuietKeyPolls};
  const TableProgress other = {nullptr, [] { return ++asked > 0; }};
  TerminalQuietPolls = 1;
  EXPECT_TRUE(TableStopRequested(&other));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(TerminalQuietPolls, 1);
  EXPECT_FALSE(TableStopRequested(&keys));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(TableStopRequested(&keys));
  EXPECT_EQ(asked, 2);
  TerminalQuietPolls = 0;
}

}  // namespace
