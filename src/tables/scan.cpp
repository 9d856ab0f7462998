// The record scan: runs read in place or one by one, cut into stretches at
// the counter's steps and at the ends of the stop tests' quiet budget.
#include "tables/scan.h"

#include <cstring>

#include "tables/dbf.h"

namespace {

// A scan under way: the settings and the counter's next record.
struct ScanState {
  RecordScan* scan;
  RecordRunStep step;
  void* job;
  uint64_t nextShown;  // the next record the counter shows
};

bool AsksToStop(const TableProgress* progress) { return progress != nullptr && progress->stop != nullptr; }

// Stop tests that surely say no from now on.
int64_t QuietTests(const TableProgress* progress) {
  if (!AsksToStop(progress)) return INT64_MAX;
  if (progress->quietTests == nullptr) return 0;
  int64_t quiet = progress->quietTests();
  return quiet > 0 ? quiet : 0;
}

// The count stop tests in a row after as many records; true when the last asks to end.
bool TestsAskToStop(const TableProgress* progress, int64_t count) {
  if (!AsksToStop(progress)) return false;
  int64_t quiet = QuietTests(progress);
  int64_t taken = quiet < count ? quiet : count;
  if (taken > 0) progress->takeQuietTests(taken);
  return taken < count && progress->stop();
}

// Takes the quiet stop tests between the records of a stretch that ends
// without the test after its last record: there are no more than the
// stretch's length allowed.
void TakeTestsBetween(const TableProgress* progress, int64_t count) {
  if (count > 0 && AsksToStop(progress) && progress->quietTests != nullptr) progress->takeQuietTests(count);
}

// The first multiple of step at or after record; never when step is 0.
uint64_t FirstShown(uint64_t record, uint32_t step) {
  if (step == 0) return UINT64_MAX;
  return (record + step - 1) / step * step;
}

// Shows record when it is the counter's next.
void ShowIfDue(ScanState* state, uint64_t record) {
  if (record != state->nextShown) return;
  ShowTableProgress(state->scan->progress, uint32_t(record));
  state->nextShown += state->scan->step;
}

// Records from number on (left of them in the run) that go together: no
// shown record but at the stretch's edge, and stop tests after all but the
// last of them that are quiet.
int64_t StretchLength(const ScanState& state, uint64_t number, int64_t left) {
  const RecordScan& scan = *state.scan;
  uint64_t toShown = state.nextShown - number + (scan.showing == ShowAfterRecord ? 1 : 0);
  int64_t most = toShown < uint64_t(left) ? int64_t(toShown) : left;
  int64_t quiet = QuietTests(scan.progress);
  return quiet < most - 1 ? quiet + 1 : most;
}

// Leaves the last record done in the caller's buffer.
void KeepRecord(const RecordScan& scan, const unsigned char* record) {
  if (scan.keepLast && record != scan.record) std::memcpy(scan.record, record, scan.recordLength);
}

// Gives the run to the operation a stretch at a time; a ScanResult.
int GoThroughRun(ScanState* state, const RecordRun& run) {
  RecordScan& scan = *state->scan;
  for (int64_t i = 0; i < run.count;) {
    const uint64_t number = uint64_t(run.first) + uint64_t(i);
    if (scan.showing == ShowBeforeRecord) ShowIfDue(state, number);
    const int64_t k = StretchLength(*state, number, run.count - i);
    const RecordRun part = {run.records + i * run.length, k, uint32_t(number), run.length, run.end, run.whole};
    int64_t done = k;
    const bool goOn = state->step(state->job, part, &done);
    scan.next = number + uint64_t(done);
    if (done > 0) KeepRecord(scan, part.records + (done - 1) * run.length);
    if (!goOn) {
      TakeTestsBetween(scan.progress, done - 1);
      return ScanEnded;
    }
    i += k;
    if (scan.showing == ShowAfterRecord) ShowIfDue(state, scan.next - 1);
    if (scan.next > scan.last && !scan.testAfterLast) {
      TakeTestsBetween(scan.progress, k - 1);
      return ScanDone;
    }
    if (TestsAskToStop(scan.progress, k)) return ScanStopped;
  }
  return ScanDone;
}

// The next run, in place or one record read alone; a ScanResult.
int ReadRun(RecordScan* scan, RecordRun* run) {
  uint64_t left = scan->last - scan->next + 1;
  uint32_t most = left < UINT32_MAX ? uint32_t(left) : UINT32_MAX;
  if (scan->runMost != 0 && scan->runMost < most) most = scan->runMost;
  const uint32_t length = scan->recordLength;
  if (scan->inPlace) {
    const unsigned char* records = nullptr;
    int64_t count = ReadRecordsInPlace(scan->handle, length, int64_t(scan->next), scan->headerLength, most, &records);
    if (count < 0 && !scan->zerosPastEnd) return ScanReadFailed;
    if (count > 0) {
      *run = {records, count, uint32_t(scan->next), length, records + count * length, true};
      return ScanDone;
    }
  }
  int64_t got = ReadRecord(scan->handle, length, int64_t(scan->next), scan->record, scan->headerLength);
  if (!scan->zerosPastEnd && got < 0) return ScanReadFailed;
  if (!scan->zerosPastEnd && got == 0) return ScanFileEnded;
  uint32_t kept = got > 0 ? uint32_t(got) : 0;
  if (kept < length) std::memset(scan->record + kept, 0, length - kept);
  *run = {scan->record, 1, uint32_t(scan->next), length, scan->record + length, kept == length};
  return ScanDone;
}

}  // namespace

// Bigger tables show their counter less often.
uint32_t ProgressInterval(uint32_t recordCount) {
  if (recordCount <= 1000) return 1;
  if (recordCount <= 5000) return 50;
  if (recordCount <= 10000) return 100;
  if (recordCount <= 50000) return 500;
  return 1000;
}

int RunRecordScan(RecordScan* scan, RecordRunStep step, void* job) {
  ScanState state = {scan, step, job, FirstShown(scan->first, scan->step)};
  scan->next = scan->first;
  if (scan->first > scan->last) return ScanDone;
  if (scan->testBeforeFirst && TestsAskToStop(scan->progress, 1)) return ScanStopped;
  while (scan->next <= scan->last) {
    RecordRun run;
    int rc = ReadRun(scan, &run);
    if (rc == ScanDone) rc = GoThroughRun(&state, run);
    if (rc != ScanDone) return rc;
  }
  return ScanDone;
}
