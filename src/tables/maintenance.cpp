// Pack, append blank, delete and zap on the current table.  Pack and
// append never leave a table claiming records it does not hold: every
// failure after the first change puts the original back, byte for byte,
// under the table's own name.
//
// A packed table as this code writes it:
//   OFFSET                      SIZE           DESCRIPTION
//   0                           32             the header, today's date, the count written
//   32                          hl - 32        the original's bytes up to its header length hl;
//                                              without a 0Dh after its n in-use descriptors,
//                                              0Dh at 32 * (n + 1) and zeros up to hl (other
//                                              dialects: 0Dh after their n, the rest kept)
//   hl + rl * (k - 1)           rl             live record k, as read from the backup
//                                              (a cut last record padded with blanks)
// An appended record is rl bytes of 20h (flag and every field blank).
#include "tables/maintenance.h"

#include <cstring>

#include "platform/files.h"
#include "tables/dbf.h"
#include "tables/dialect.h"
#include "tables/fieldtypes.h"
#include "tables/restructure.h"
#include "tables/scan.h"
#include "tables/tablefit.h"
#include "tables/writestructure.h"

namespace {

constexpr int RecordBufferSize = MaxRecordLength + 1;
constexpr uint64_t RegionLimit = MaxRecordLength;  // one transfer moves at most this
constexpr unsigned char DeletedFlag = '*';
constexpr unsigned char Blank = ' ';

// One record at a time, and a header region or a table's tail bytes:
// nothing is allocated, whatever the table's size.
unsigned char Record[RecordBufferSize];
unsigned char Region[RecordBufferSize];
FieldValueLayout Layout;  // the table's fields, for the blanks of an append

const char* TableName() { return Structure.CurrentTableName; }

// The table must be a file the user may write; refreshes CurrentFileSize.
int CheckTable() {
  FileInfo info{};
  FileStatus(TableName(), &info);
  if (!info.exists || info.isDirectory) return TableNotFound;
  Structure.CurrentFileSize = info.size;
  return info.readOnly ? TableReadOnly : MaintenanceDone;
}

// dBASE II's header is another layout than the one written here, and
// dBASE 7's descriptors and binary fields are not made anew: a pack, which
// copies the header's bytes as they are, may still go on for dBASE 7.
int CheckDialectKept(bool makesStructure) {
  int dialect = CurrentDialect();
  if (dialect == DialectDbase2) return DialectNotWritten;
  if (makesStructure && !LayoutOfDialect(dialect).written) return DialectNotWritten;
  return MaintenanceDone;
}

// A file under the backup name goes only when the caller agreed.
int ClearBackupName(const char* backup, bool replaceBackup) {
  FileInfo info{};
  FileStatus(backup, &info);
  if (!info.exists) return MaintenanceDone;
  if (!replaceBackup) return BackupExists;
  return RemoveBackupFile(backup) ? MaintenanceDone : BackupNotDeleted;
}

// Shows the record when its number is a multiple of the interval, and
// asks whether to go on.  False to stop.
bool GoOn(const TableProgress* progress, uint32_t record, uint32_t interval) {
  if (record % interval == 0) ShowTableProgress(progress, record);
  return !TableStopRequested(progress);
}

// The header as its 32 bytes at the start of an open file.
bool WriteHeaderBlock(int handle, const DbfHeader& header) {
  unsigned char bytes[DbfHeaderSize];
  EncodeHeader(header, bytes);
  return WriteBlock(handle, DbfHeaderSize, 1, bytes) == DbfHeaderSize;
}

// The partial new table goes and the backup takes the table's name again.
int PutOriginalBack(const char* backup, int code) {
  FileInfo info{};
  FileStatus(TableName(), &info);
  bool cleared = !info.exists || FileDelete(TableName()) == 0;
  if (cleared && FileRename(backup, TableName()) == 0) return code;
  return code | DataOnlyInBackup;
}

// A list that ended in no 0Dh gets one after its leading run of in-use
// descriptors: the bytes that stood there were no descriptors.  In the
// layout every command writes, zero bytes follow it up to the first
// record, as a new table has; a dialect that keeps header bytes of its own
// after the 0Dh (a backlink, field properties) keeps them as read.  A
// header length that leaves no room for it before the records keeps the
// bytes as read.
void TerminateDescriptors(uint16_t headerLength) {
  const DialectLayout& layout = LayoutOfDialect(CurrentDialect());
  uint32_t end = uint32_t(layout.headerSize) + uint32_t(layout.descriptorSize) * uint32_t(CountLayoutFields());
  if (end >= headerLength) return;
  Region[end] = DescriptorTerminator;
  bool plain = layout.headerSize == DbfHeaderSize && layout.backlinkSize == 0;
  if (plain) std::memset(Region + end + 1, 0, headerLength - end - 1);
}

// The backup's bytes up to the header length, claiming no records yet.
bool WriteHeaderRegion(int source, int target, uint16_t headerLength) {
  if (ReadBlock(source, headerLength, 1, Region) < 0) return false;
  DbfHeader header = Structure.Header;
  header.recordCount = 0;
  EncodeHeader(header, Region);
  if (Structure.Unterminated) TerminateDescriptors(headerLength);
  return WriteBlock(target, headerLength, 1, Region) == headerLength;
}

// A pack under way: where the live records go and how many went.
struct PackJob {
  int target;             // the new table
  uint64_t headerLength;  // bytes before its first record
  uint32_t written;       // live records written so far
  const TableFit* fit;    // how the old file holds its records
};

// The scan's step: writes the live records of the run; false when a write failed.
bool CopyLiveRun(void* context, const RecordRun& run, int64_t* done) {
  PackJob* job = static_cast<PackJob*>(context);
  if (!run.whole) BlankPastData(*job->fit, run.first, Record, run.length);  // read alone into Record
  for (int64_t k = 0; k < run.count; ++k) {
    const unsigned char* record = run.records + k * run.length;
    if (record[0] == DeletedFlag) continue;
    if (WriteRecord(job->target, run.length, job->written + 1, record, job->headerLength) != run.length) {
      *done = k;
      return false;
    }
    ++job->written;
  }
  *done = run.count;
  return true;
}

// Copies every live record the backup holds; the count in *written.  A
// record the file does not hold is not there to copy (the end-of-file
// mark is none); the cut last one is copied with its missing bytes blank.
// Records the file holds whole are copied from the read-ahead window in place.
int CopyLiveRecords(int source, int target, const TableFit& fit, const TableProgress* progress,
                    uint32_t* written) {
  const DbfHeader& header = Structure.Header;
  PackJob job = {target, header.headerLength, 0, &fit};
  RecordScan scan = {source, header.headerLength, header.recordLength, 1, RecordsToCopy(fit), 0, true, false,
                     false, true, ShowAfterRecord, ProgressInterval(header.recordCount), Record, progress, 1};
  int rc = RunRecordScan(&scan, CopyLiveRun, &job);
  *written = job.written;
  if (rc == ScanStopped) return MaintenanceStopped;
  return rc == ScanDone || rc == ScanFileEnded ? MaintenanceDone : PackFailed;
}

// Region, records and final header into the new table, flushed to the disk.
int FillNewTable(int source, int target, const TableFit& fit, const TableProgress* progress) {
  if (!WriteHeaderRegion(source, target, Structure.Header.headerLength)) return PackFailed;
  uint32_t written = 0;
  int rc = CopyLiveRecords(source, target, fit, progress, &written);
  if (rc != MaintenanceDone) return rc;
  DbfHeader header = Structure.Header;
  header.recordCount = written;
  StampHeaderToday(&header);
  if (!WriteHeaderBlock(target, header) || FlushFile(target) != 0) return PackFailed;
  Structure.Header = header;
  return MaintenanceDone;
}

// Opens both files and copies; on any failure the original goes back.
int CopyIntoNewTable(const char* backup, const TableFit& fit, const TableProgress* progress) {
  int source = OpenForReading(backup);
  if (source < 0) return PutOriginalBack(backup, SourceNotOpened);
  // The name was just freed: a file or link that took it since is never written into.
  int target = OpenFile(TableName(), OpenCreateNew);
  if (target < 0) {
    (void)CloseFile(source);
    return PutOriginalBack(backup, DestinationNotOpened);
  }
  DbfHeader loaded = Structure.Header;
  int rc = FillNewTable(source, target, fit, progress);
  if (CloseFile(target) != 0 && rc == MaintenanceDone) rc = PackFailed;
  (void)CloseFile(source);
  if (rc == MaintenanceDone) return rc;
  Structure.Header = loaded;
  return PutOriginalBack(backup, rc);
}

// The autoincrement fields of appended record i (from 1) take the next
// values of their descriptors, a step apart.
void NumberBlankRecord(uint32_t i) {
  for (int slot = 0; slot < Layout.fieldCount; ++slot) {
    const FieldDescriptor& field = Structure.Descriptors[slot];
    const FieldPlace& place = Layout.places[slot];
    if (!IsAutoIncrementField(field, Layout.dialect) || place.offset + 4 > Structure.Header.recordLength)
      continue;
    uint32_t value = NextAutoIncrement(field) + AutoIncrementStep(field) * (i - 1);
    for (int k = 0; k < 4; ++k) Record[place.offset + k] = static_cast<unsigned char>(value >> (8 * k));
  }
}

// Each autoincrement descriptor's next value after count records more (or,
// with count 0, as loaded) written into the file; false when a write failed.
bool WriteNextAutoIncrements(int handle, uint32_t count) {
  bool written = true;
  for (int slot = 0; slot < Layout.fieldCount; ++slot) {
    const FieldDescriptor& field = Structure.Descriptors[slot];
    if (!IsAutoIncrementField(field, Layout.dialect)) continue;
    uint32_t next = NextAutoIncrement(field) + AutoIncrementStep(field) * count;
    unsigned char bytes[4] = {};
    for (int k = 0; k < 4; ++k) bytes[k] = static_cast<unsigned char>(next >> (8 * k));
    uint64_t at = DbfHeaderSize + uint64_t{DescriptorSize} * slot + AutoIncrementOffset;
    written = WriteRecord(handle, 4, 1, bytes, at) == 4 && written;
  }
  return written;
}

// The advanced next values into the structure in memory.
void AdvanceAutoIncrements(uint32_t count) {
  for (int slot = 0; slot < Layout.fieldCount; ++slot) {
    FieldDescriptor& field = Structure.Descriptors[slot];
    if (IsAutoIncrementField(field, Layout.dialect))
      SetNextAutoIncrement(&field, NextAutoIncrement(field) + AutoIncrementStep(field) * count);
  }
}

// What an append overwrites and must be able to put back: the header, and
// the bytes from where the first new record goes to the end of the file.
struct AppendUndo {
  unsigned char header[DbfHeaderSize];  // the file's first 32 bytes
  uint64_t size;                        // bytes: the file's length before
  uint64_t tailStart;                   // bytes: where the first new record goes
  uint64_t tailLength;                  // bytes of Region saved from tailStart
};

// Notes the header and the tail; false when they cannot be read or the
// tail (bytes after the records the header counts) is too long to keep.
bool NoteAppendUndo(int handle, AppendUndo* undo) {
  const DbfHeader& header = Structure.Header;
  undo->size = Structure.CurrentFileSize;
  undo->tailStart = header.headerLength + uint64_t{header.recordCount} * header.recordLength;
  undo->tailLength = undo->tailStart < undo->size ? undo->size - undo->tailStart : 0;
  if (ReadBlock(handle, DbfHeaderSize, 1, undo->header) != DbfHeaderSize) return false;
  if (undo->tailLength == 0) return true;
  if (undo->tailLength > RegionLimit) return false;
  int64_t length = static_cast<int64_t>(undo->tailLength);
  return ReadRecord(handle, length, 1, Region, undo->tailStart) == length;
}

// Sets the file back as NoteAppendUndo found it: the old header and the
// autoincrement values as loaded first, and the old tail and length only
// once they are on the disk, so that a failure on the way back never
// leaves a header counting records the file no longer holds.
void UndoAppend(int handle, const AppendUndo& undo) {
  (void)FlushFile(handle);  // records held back go (or their failure is told) before the header's own write
  bool head = WriteBlock(handle, DbfHeaderSize, 1, undo.header) == DbfHeaderSize;
  head = WriteNextAutoIncrements(handle, 0) && head;
  if (!head || FlushFile(handle) != 0) return;
  if (undo.tailLength > 0) {
    (void)WriteRecord(handle, static_cast<int64_t>(undo.tailLength), 1, Region, undo.tailStart);
  }
  (void)SetFileLength(handle, undo.size);
  (void)FlushFile(handle);
}

// Writes the blank records from the one after the last counted, each
// blank in its types' own way.
int WriteBlankRecords(int handle, uint32_t count, const TableProgress* progress) {
  const DbfHeader& header = Structure.Header;
  BuildValueLayout(&Layout);
  MakeBlankRecord(Layout, Record, header.recordLength);
  uint32_t interval = ProgressInterval(count);
  for (uint32_t i = 1; i <= count; ++i) {
    NumberBlankRecord(i);
    if (WriteRecord(handle, header.recordLength, int64_t{header.recordCount} + i, Record,
                    header.headerLength) != header.recordLength) {
      return ExtendFailed;
    }
    if (!GoOn(progress, i, interval)) return MaintenanceStopped;
  }
  return MaintenanceDone;
}

// Length, records, header and flush; the new header only after all of them.
int ExtendOpenTable(int handle, uint32_t count, const TableProgress* progress) {
  const DbfHeader& loaded = Structure.Header;
  if (SetFileLength(handle, Structure.CurrentFileSize + uint64_t{count} * loaded.recordLength) != 0)
    return ExtendFailed;
  int rc = WriteBlankRecords(handle, count, progress);
  if (rc != MaintenanceDone) return rc;
  DbfHeader header = loaded;
  header.recordCount += count;
  StampHeaderToday(&header);
  if (!WriteHeaderBlock(handle, header) || !WriteNextAutoIncrements(handle, count) || FlushFile(handle) != 0)
    return ExtendFailed;
  Structure.Header = header;
  AdvanceAutoIncrements(count);
  return MaintenanceDone;
}

// Nothing to append to, or a count the header cannot hold.
bool CannotExtend(uint32_t count) {
  const DbfHeader& header = Structure.Header;
  return header.recordLength == 0 || count > UINT32_MAX - header.recordCount;
}

// Opens, extends, and on any failure sets the file back.
int ExtendTable(uint32_t count, const TableProgress* progress) {
  int handle = OpenFile(TableName(), OpenReadWrite);
  if (handle < 0) return TableNotOpened;
  AppendUndo undo{};
  DbfHeader loaded = Structure.Header;
  if (!NoteAppendUndo(handle, &undo)) {
    (void)CloseFile(handle);
    return ExtendFailed;
  }
  int rc = ExtendOpenTable(handle, count, progress);
  if (rc != MaintenanceDone) UndoAppend(handle, undo);
  if (CloseFile(handle) != 0 && rc == MaintenanceDone) {
    rc = ExtendFailed;
    handle = OpenFile(TableName(), OpenReadWrite);  // the records may not all be there
    if (handle >= 0) UndoAppend(handle, undo);
    if (handle >= 0) (void)CloseFile(handle);
  }
  if (rc != MaintenanceDone) {
    Structure.Header = loaded;
    return rc;
  }
  Structure.CurrentFileSize = undo.size + uint64_t{count} * loaded.recordLength;
  return rc;
}

// Deletes the table; TableNotDeleted when it stays.
int DeleteTableFile() {
  FileInfo info{};
  FileStatus(TableName(), &info);
  if (info.isDirectory) return TableNotDeleted;
  return FileDelete(TableName()) == 0 ? MaintenanceDone : TableNotDeleted;
}

}  // namespace

int CheckFreeSpace(uint64_t needed) {
  uint64_t free = 0;
  if (FreeDiskBytes(&free) != 0) return FreeSpaceUnknown;
  return needed <= free ? MaintenanceDone : NotEnoughDiskSpace;
}

int PackTableFile(bool replaceBackup, const TableProgress* progress) {
  char backup[BackupNameSize];
  if (!BackupName(TableName(), backup, sizeof backup)) return NoBackupName;
  int rc = CheckDialectKept(false);
  if (rc == MaintenanceDone) rc = CheckTable();
  if (rc == MaintenanceDone) rc = ClearBackupName(backup, replaceBackup);
  if (rc == MaintenanceDone) rc = CheckFreeSpace(Structure.CurrentFileSize);
  if (rc != MaintenanceDone) return rc;
  // Records at an offset inside the header would overwrite it.
  if (Structure.Header.headerLength < DbfHeaderSize) return PackFailed;
  TableFit fit = CheckTableFit(TableName(), Structure.Header, Structure.Descriptors, Structure.FieldCount);
  if (FileRename(TableName(), backup) != 0) return RenameFailed;
  rc = CopyIntoNewTable(backup, fit, progress);
  if (rc == MaintenanceDone) (void)EnsureMemoFile();
  return rc;
}

int AppendBlankRecords(int32_t count, const TableProgress* progress) {
  if (count < 1) return MaintenanceDone;
  int rc = CheckDialectKept(true);
  if (rc == MaintenanceDone) rc = CheckTable();
  uint32_t records = static_cast<uint32_t>(count);
  // The table grows in place: only the new records take room on the disk.
  if (rc == MaintenanceDone) rc = CheckFreeSpace(uint64_t{records} * Structure.Header.recordLength);
  if (rc != MaintenanceDone) return rc;
  if (CannotExtend(records)) return ExtendFailed;
  return ExtendTable(records, progress);
}

int DeleteTableFiles() {
  FileInfo info{};
  FileStatus(TableName(), &info);
  if (info.exists && info.readOnly) return TableReadOnly;
  if (DeleteTableFile() != MaintenanceDone) return TableNotDeleted;
  return DeleteMemoFile() ? MaintenanceDone : MemoNotDeleted;
}

int ZapTableFile() {
  if (CheckDialectKept(true) != MaintenanceDone) return DialectNotWritten;
  int rc = DeleteTableFiles();
  if (rc == TableReadOnly || rc == TableNotDeleted) return rc;
  Structure.Header.recordCount = 0;
  StampHeaderToday(&Structure.Header);
  // Tried once, so that a failure is said; a memo file that could not be
  // deleted is kept, any other must be made anew.
  bool memo = rc == MemoNotDeleted ? EnsureMemoFile() : CreateNewMemoFile();
  if (!WriteNewTableHead()) return TableNotCreated;
  return memo ? rc : MemoNotCreated;
}
