// Compacting a memo file: a new memo file that holds only the memos the
// table's records point at, in record order, with the records pointing at
// their new blocks.  All or nothing: the old table and memo file are kept
// under backup names (.OLD and .OLT), and on any failure both stay as they
// were under their own names.
#pragma once
#include <cstdint>
#include "tables/progress.h"

enum CompactResult : int {
  CompactDone = 0,
  CompactNoMemoFields,       // the table has no memo field
  CompactMemoMissing,        // no memo file beside it
  CompactDamagedPointer,     // a record points at no readable memo (see the report)
  CompactBackupExists,       // a file holds a backup name; not replaced unasked
  CompactBackupNotDeleted,
  CompactReadFailed,
  CompactWriteFailed,        // the new files were not written whole; nothing changed
  CompactRenameFailed,       // a rename failed; everything was put back
  CompactPutBackFailed,      // a rename failed and so did putting back: see the backups
  CompactStopped,
};

// What a compaction found and did.
struct CompactReport {
  uint32_t record;      // for CompactDamagedPointer: the record, from 1
  int slot;             // ... its field's slot
  int memoResult;       // ... and the MemoResult of its pointer
  uint32_t memos;       // memos written
  uint64_t sizeBefore;  // bytes of the memo file before and after
  uint64_t sizeAfter;
};

/* tables/memocompact.cpp */
// The name of the memo file's backup: ".OLT" in place of the extension.
bool MemoBackupName(const char* memo, char* backup, int size);
// Compacts the memo file of the current table (its structure loaded).
// Backups already there are replaced only when replaceBackups is set.
[[nodiscard]] int CompactMemoFile(bool replaceBackups, const TableProgress* progress,
                                  CompactReport* report);
