// One loop over the records of a table for the long operations
// (validation, locate, the record listing, restructure and pack).  The scan
// reads runs of whole records, in place where they lie in the file
// access's read-ahead window and one by one into the caller's buffer
// elsewhere, counts them, shows the counter at the operation's steps, makes
// the stop test between records (taking the polls the caller's budget says
// are quiet together), and leaves the last record done in the caller's
// buffer.  What an operation does with the records is one callback on a
// run of them and a struct of its own.
#pragma once
#include <cstdint>

#include "tables/progress.h"

// Whole records given to an operation, numbered from first.
struct RecordRun {
  const unsigned char* records;  // the first record; the others length bytes apart
  int64_t count;                 // records, at least 1
  uint32_t first;                // number of the first, from 1
  uint32_t length;               // bytes of a record
  const unsigned char* end;      // bytes up to here may be read, past the run's records too
  bool whole;                    // every record came whole from the file (else zeros stand for the rest)
};

// What an operation does with a run.  *done is set to the records gone
// through; false ends the scan after them (a match found, a write failed).
typedef bool (*RecordRunStep)(void* job, const RecordRun& run, int64_t* done);

// Whether the counter shows a record before or after the operation does it.
enum ScanShowing : unsigned char { ShowBeforeRecord, ShowAfterRecord };

enum ScanResult : int {
  ScanDone = 0,    // every record was done
  ScanStopped,     // the stop test asked to end
  ScanEnded,       // the operation ended the scan
  ScanReadFailed,  // a read failed: no record was given from it
  ScanFileEnded,   // the file holds no more of the records (or refused one)
};

struct RecordScan {
  int handle;                     // the table, open
  uint64_t headerLength;          // bytes before record 1
  uint32_t recordLength;          // bytes of a record, at least 1
  uint32_t first;                 // the first record to do, from 1
  uint32_t last;                  // the last one (no record is done when below first)
  uint32_t runMost;               // records of a run at most; 0 for any number
  bool inPlace;                   // runs may be given where they lie in the window
  bool zerosPastEnd;              // a record the file does not hold whole is given, zeros for the rest
  bool testBeforeFirst;           // the stop test comes before the first record too
  bool testAfterLast;             // and after the last
  ScanShowing showing;            // when the counter shows a record
  uint32_t step;                  // the counter shows the multiples of step; 0 never
  unsigned char* record;          // the caller's, recordLength bytes: a record read alone, the last done
  const TableProgress* progress;  // the counter and the stop test; may be null
  uint64_t next;                  // set by the scan: the record after the last one done
  bool keepLast = true;           // the last record done is copied into record
};

// The counter's step for a table of recordCount records, the same for
// every long operation: a record number shown is a multiple of it.
uint32_t ProgressInterval(uint32_t recordCount);

// Goes through the records first..last with step, one run after another;
// a ScanResult.
[[nodiscard]] int RunRecordScan(RecordScan* scan, RecordRunStep step, void* job);
