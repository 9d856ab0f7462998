// The record scan against a record-by-record walk: the same records, the
// same counter steps and the same stop tests, wherever runs are cut, the
// counter shows, the operation ends or the stop test stops it, whether the
// records lie in the window or are read one by one.
#include "tables/scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/harness.h"
#include "tables/dbf.h"

namespace {

// What a scan did, in order: "R7" record 7 given, "S50" the counter at 50,
// "T12" a stop test asked after record 12 (T0: before the first); and the
// quiet tests left at the end.
struct ScanTrace {
  std::string events;
  int64_t quietLeft = 0;
};

struct TraceState {
  ScanTrace trace;
  uint64_t lastRecord = 0;  // the last record given
  int64_t quiet = 0;        // the budget
  int64_t granted = 0;      // what a real stop test grants
  uint64_t stopAt = 0;      // the stop test says yes from this record on; 0 never
  uint64_t endAt = 0;       // the operation ends at this record; 0 never
  std::string table;        // the file's bytes, to check the records given
  size_t headerLength = 0, recordLength = 0;
};
TraceState State;

const TableProgress Progress = {
    [](uint32_t record) { State.trace.events += "S" + std::to_string(record) + " "; },
    [] {
      State.trace.events += "T" + std::to_string(State.lastRecord) + " ";
      State.quiet = State.granted;
      return State.stopAt != 0 && State.lastRecord >= State.stopAt;
    },
    [] { return State.quiet; }, [](int64_t count) { State.quiet -= count; }};

// The scan's step: each record given is checked against the file's bytes.
bool RecordStep(void*, const RecordRun& run, int64_t* done) {
  for (int64_t i = 0; i < run.count; ++i) {
    const uint64_t n = run.first + uint64_t(i);
    State.trace.events += "R" + std::to_string(n) + " ";
    State.lastRecord = n;
    const std::string expected = State.table.substr(State.headerLength + (n - 1) * State.recordLength,
                                                    State.recordLength);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(run.records + i * run.length), run.length), expected) << n;
    if (n == State.endAt) {
      *done = i + 1;
      return false;
    }
  }
  *done = run.count;
  return true;
}

// One stop test as the reference makes it: a quiet one, or a real one.
bool ReferenceTest() {
  if (State.quiet > 0) {
    --State.quiet;
    return false;
  }
  return Progress.stop();
}

// The record-by-record walk the scan must equal.
void WalkRecords(const RecordScan& scan) {
  if (scan.first > scan.last) return;
  if (scan.testBeforeFirst && ReferenceTest()) return;
  for (uint64_t n = scan.first; n <= scan.last; ++n) {
    const bool shown = scan.step != 0 && n % scan.step == 0;
    if (shown && scan.showing == ShowBeforeRecord) Progress.show(uint32_t(n));
    State.trace.events += "R" + std::to_string(n) + " ";
    State.lastRecord = n;
    if (n == State.endAt) return;
    if (shown && scan.showing == ShowAfterRecord) Progress.show(uint32_t(n));
    if ((n < scan.last || scan.testAfterLast) && ReferenceTest()) return;
  }
}

class RecordScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= Records; ++i) rows.push_back({"R" + std::to_string(i), std::to_string(i * 7)});
    State.table = MakeTable({"NAME,C,9", "QTY,N,5"}, rows);
    State.headerLength = 3 * 32 + 1;
    State.recordLength = 1 + 9 + 5;
    dir_.Write("T.DBF", State.table);
    handle_ = OpenForReading(dir_.File("T.DBF").c_str());
    ASSERT_GE(handle_, 0);
  }
  void TearDown() override { EXPECT_EQ(CloseFile(handle_), 0); }

  // The trace of the scan and of the walk, with the same settings.
  void Compare(RecordScan scan, const std::string& what) {
    SCOPED_TRACE(what);
    const int64_t granted = State.granted;
    State.trace = {};
    State.quiet = granted;
    State.lastRecord = 0;
    WalkRecords(scan);
    ScanTrace walked = State.trace;
    walked.quietLeft = State.quiet;
    State.trace = {};
    State.quiet = granted;
    State.lastRecord = 0;
    (void)RunRecordScan(&scan, RecordStep, nullptr);
    State.trace.quietLeft = State.quiet;
    ASSERT_EQ(State.trace.events, walked.events);
    ASSERT_EQ(State.trace.quietLeft, walked.quietLeft);
  }

  static constexpr int Records = 60;
  TempDir dir_;
  int handle_ = -1;
  unsigned char record_[64] = {};
};

TEST_F(RecordScanTest, RunsGiveWhatARecordByRecordWalkGives) {
  const ScanShowing showings[] = {ShowBeforeRecord, ShowAfterRecord};
  for (bool inPlace : {true, false}) {
    for (ScanShowing showing : showings) {
      for (int64_t granted : {0, 1, 4, 100}) {
        for (uint32_t runMost : {0u, 1u, 2u, 7u, 16u}) {
          for (uint64_t stopAt : {0, 1, 2, 9, 10, 11, 59, 60}) {
            for (uint64_t endAt : {0, 1, 10, 33, 60}) {
              for (int ends = 0; ends < 4; ++ends) {
                State.granted = granted;
                State.stopAt = stopAt;
                State.endAt = endAt;
                RecordScan scan = {handle_, State.headerLength, uint32_t(State.recordLength), 1, Records,
                                   runMost, inPlace, false, (ends & 1) != 0, (ends & 2) != 0, showing, 10,
                                   record_, &Progress, 1};
                Compare(scan, std::to_string(inPlace) + " shows " + std::to_string(showing) + " granted " +
                                  std::to_string(granted) + " run " + std::to_string(runMost) + " stop " +
                                  std::to_string(stopAt) + " end " + std::to_string(endAt) + " ends " +
                                  std::to_string(ends));
              }
            }
          }
        }
      }
    }
  }
}

// Part of the table, from every first record, and the last record done in
// the caller's buffer.
TEST_F(RecordScanTest, APartOfTheTableFromEveryPlaceLeavesItsLastRecordInTheBuffer) {
  State.granted = 3;
  State.stopAt = 0;
  for (uint32_t first = 1; first <= Records; ++first) {
    for (uint64_t endAt : {uint64_t(0), uint64_t(first), uint64_t(Records)}) {
      State.endAt = endAt;
      RecordScan scan = {handle_, State.headerLength, uint32_t(State.recordLength), first, Records - 3, 0,
                         true, false, true, false, ShowBeforeRecord, 7, record_, &Progress, first};
      Compare(scan, "from " + std::to_string(first) + " end " + std::to_string(endAt));
      if (first > Records - 3) continue;
      const uint64_t last = endAt != 0 && endAt <= Records - 3 ? endAt : Records - 3;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(record_), State.recordLength),
                State.table.substr(State.headerLength + (last - 1) * State.recordLength, State.recordLength));
    }
  }
}

// Records the file does not hold: zeros for their bytes, or the end of the scan.
TEST_F(RecordScanTest, RecordsPastTheEndAreZerosOrEndTheScan) {
  State.granted = 0;
  State.stopAt = 0;
  State.endAt = 0;
  const TableProgress none = {nullptr, nullptr};
  for (bool zeros : {false, true}) {
    int given = 0;
    RecordScan scan = {handle_, State.headerLength, uint32_t(State.recordLength), Records - 1, Records + 2, 0,
                       true, zeros, false, false, ShowBeforeRecord, 0, record_, &none, 1};
    auto count = [](void* context, const RecordRun& run, int64_t* done) {
      for (int64_t i = 0; i < run.count; ++i) {
        const bool past = run.first + i > Records;
        EXPECT_EQ(run.whole, !past);
        if (past) {
          EXPECT_EQ(std::string(reinterpret_cast<const char*>(run.records), run.length), std::string(run.length, '\0'));
        }
      }
      *static_cast<int*>(context) += int(run.count);
      *done = run.count;
      return true;
    };
    EXPECT_EQ(RunRecordScan(&scan, count, &given), zeros ? ScanDone : ScanFileEnded);
    EXPECT_EQ(given, zeros ? 4 : 2);
  }
}

}  // namespace
