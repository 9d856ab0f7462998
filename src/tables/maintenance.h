// Whole-table maintenance: pack (drop the records marked deleted, keeping
// the old file under its backup name), zap (empty the table), delete (the
// table and its memo file) and append blank records.  Each works on the
// current table of the StructureTable as loaded, asks nothing and shows
// nothing: it returns a MaintenanceResult for its command to put into words.
#pragma once
#include <cstdint>
#include "tables/progress.h"


enum MaintenanceResult : int {
  MaintenanceDone = 0,
  TableNotFound,          // no file of the table's name
  TableReadOnly,          // the user may not write the table: left alone
  FreeSpaceUnknown,       // the free-space query failed
  NotEnoughDiskSpace,     // the new file would not fit
  NoBackupName,           // pack: the name has no "." to put ".OLD" at
  BackupExists,           // pack: a file holds the backup name; not replaced unasked
  BackupNotDeleted,       // pack: that file could not be deleted
  RenameFailed,           // pack: the table could not take its backup name; unchanged
  SourceNotOpened,        // pack: the backup did not open after the rename
  DestinationNotOpened,   // pack: the new table could not be created or opened
  PackFailed,             // pack: a read, write or flush failed during the copy
  MaintenanceStopped,     // the progress stop test ended the operation
  TableNotOpened,         // append: the table did not open for writing
  ExtendFailed,           // append: the records or the header were not written
  TableNotDeleted,        // delete, zap: the table file is still there
  MemoNotDeleted,         // delete, zap: the memo file is still there
  TableNotCreated,        // zap: the empty table could not be written
  MemoNotCreated,         // zap: the fresh memo file of a table with memo fields was not made
  DialectNotWritten,      // pack, append, zap: the table's dialect is not written so; left alone
};
// Added to a pack's result when the original could not be put back under
// the table's name: its data is then whole in the backup only.
constexpr int DataOnlyInBackup = 0x100;

/* tables/maintenance.cpp */
// Removes the records whose flag is "*" by copying the others, in order,
// into a new file under the table's name; the original becomes its
// BackupName.  A file already holding that name is deleted only when
// replaceBackup is set (else BackupExists).  Whatever fails after the
// rename, the original goes back under its own name.  Pack and append
// show progress for record numbers that are multiples of ProgressInterval
// and stop, leaving the table as it was, when the stop test says so.
[[nodiscard]] int PackTableFile(bool replaceBackup, const TableProgress* progress);
// Zap and append refuse dBASE 7 and dBASE II tables, pack dBASE II ones.
// Adds count records of the format's empty value (every byte a blank) at
// the end of the current table; a failure sets the file back as it was.
[[nodiscard]] int AppendBlankRecords(int32_t count, const TableProgress* progress);
// Deletes the table, then its memo file (id byte 83h only).  No backup.
[[nodiscard]] int DeleteTableFiles();
// Deletes the table and its memo file and writes the table again with no
// records, the same fields and a fresh memo file when it has memo fields.
[[nodiscard]] int ZapTableFile();
// The free space must hold needed bytes: MaintenanceDone, FreeSpaceUnknown
// or NotEnoughDiskSpace.
[[nodiscard]] int CheckFreeSpace(uint64_t needed);
