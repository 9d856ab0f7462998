// Memo compaction: the records and the memos they point at are copied into
// two new files (the table's name with ".$DB" and ".$MT"), each memo once
// however many fields point at it; then the old files take their backup
// names and the new ones the old names.  Until the first rename nothing of
// the old files has changed; a failed rename puts back what was renamed.
#include "tables/memocompact.h"
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include "platform/files.h"
#include "platform/process.h"
#include "tables/dbf.h"
#include "tables/memo.h"

namespace {

constexpr int NameSize = TableNameSize + 8;
constexpr int MaxMemoFields = 64;    // memo fields of a record that are followed
constexpr uint32_t NoEntry = 0;
constexpr uint32_t ProgressStep = 4096;
constexpr uint32_t ReadWindowBytes = 1 << 20;

// Old block number to new, by open addressing; block 0 is never a key.
struct BlockMap {
  uint32_t* keys;
  uint32_t* values;
  uint32_t mask;  // capacity - 1, a power of two less one
};

// A memo field: where it lies in a record and how wide it is.
struct MemoSlot {
  int slot;
  uint32_t offset;
  uint32_t width;
};

// The state of one compaction.
struct Compaction {
  MemoFile oldMemo, newMemo;
  int oldTable, newTable;
  MemoSlot fields[MaxMemoFields];
  int fieldCount;
  uint32_t nextBlock;  // of the new memo file
  BlockMap map;
  CompactReport* report;
  unsigned char* record;  // one record (AllocateMemory)
  MemoWindow window;      // of the old memo file (AllocateMemory)
  bool madeTable, madeMemo, closeFailed;
  char memo[NameSize], newTableName[NameSize], newMemoName[NameSize];
  char tableBackup[NameSize], memoBackup[NameSize];
};

bool SwapExtension(const char* name, const char* extension, char* out, int size) {
  if (!MemoName(name, out, size)) return false;  // the name with ".DBT"
  size_t n = std::strlen(out);
  std::memcpy(out + n - 3, extension, 3);
  return true;
}

uint32_t Hash(uint32_t key) { return key * 2654435761u; }

bool MakeMap(BlockMap* map, uint64_t entries) {
  uint64_t capacity = 16;
  while (capacity < entries * 2 && capacity < (uint64_t(1) << 31)) capacity *= 2;
  map->keys = static_cast<uint32_t*>(AllocateMemory(size_t(capacity) * 4));
  map->values = static_cast<uint32_t*>(AllocateMemory(size_t(capacity) * 4));
  map->mask = uint32_t(capacity - 1);
  return map->keys != nullptr && map->values != nullptr;
}

void FreeMap(BlockMap* map) {
  if (map->keys != nullptr) ReleaseMemory(map->keys);
  if (map->values != nullptr) ReleaseMemory(map->values);
  *map = BlockMap{};
}

// The slot of key: the one holding it, or the empty one it would go in.
uint32_t* FindSlot(const BlockMap& map, uint32_t key, uint32_t** value) {
  uint32_t i = Hash(key) & map.mask;
  while (map.keys[i] != NoEntry && map.keys[i] != key) i = (i + 1) & map.mask;
  *value = &map.values[i];
  return &map.keys[i];
}

int FindMemoFields(Compaction* job) {
  uint32_t offset = 1;
  int fields = CountLayoutFields();
  job->fieldCount = 0;
  for (int slot = 0; slot < fields && job->fieldCount < MaxMemoFields; ++slot) {
    const FieldDescriptor& field = Structure.Descriptors[slot];
    uint32_t width = FieldLength(field);
    if (IsMemoType(field.type) && offset + width <= Structure.Header.recordLength)
      job->fields[job->fieldCount++] = {slot, offset, width};
    offset += width;
  }
  return job->fieldCount > 0 ? CompactDone : CompactNoMemoFields;
}

// The names of the new files and the backups; a backup name that is taken
// goes only when the caller agreed.
int PrepareNames(Compaction* job, bool replaceBackups) {
  const char* table = Structure.CurrentTableName;
  if (!MemoFileName(table, Structure.Header.idByte, job->memo, NameSize) ||
      !SwapExtension(table, "$DB", job->newTableName, NameSize) ||
      !SwapExtension(table, "$MT", job->newMemoName, NameSize) ||
      !SwapExtension(table, "OLD", job->tableBackup, NameSize) ||
      !MemoBackupName(job->memo, job->memoBackup, NameSize))
    return CompactWriteFailed;
  for (const char* backup : {job->tableBackup, job->memoBackup}) {
    FileInfo info{};
    FileStatus(backup, &info);
    if (!info.exists) continue;
    if (!replaceBackups) return CompactBackupExists;
    if (FileDelete(backup) != 0) return CompactBackupNotDeleted;
  }
  return CompactDone;
}

// The new memo file: the old one's header blocks, and its kind and size.
int StartNewMemo(Compaction* job) {
  const MemoFile& old = job->oldMemo;
  uint32_t firstData = (512 + old.blockSize - 1) / old.blockSize;
  uint64_t headerBytes = uint64_t(firstData) * old.blockSize;
  auto* header = static_cast<unsigned char*>(AllocateMemory(size_t(headerBytes)));
  if (header == nullptr) return CompactWriteFailed;
  bool read = ReadMemoBytes(old, 0, header, uint32_t(headerBytes < old.size ? headerBytes : old.size));
  job->newMemo = old;
  job->newMemo.window = nullptr;
  job->newMemo.handle = OpenFile(job->newMemoName, OpenCreateNew);
  job->madeMemo = job->newMemo.handle >= 0;
  job->newMemo.size = headerBytes;
  bool written = job->newMemo.handle >= 0 && WriteMemoBytes(job->newMemo, 0, header, headerBytes);
  ReleaseMemory(header);
  job->nextBlock = firstData;
  if (!read) return CompactReadFailed;
  return written ? CompactDone : CompactWriteFailed;
}

// Copies the memo of old block into the new file; its new block in *block.
int CopyMemo(Compaction* job, uint32_t oldBlock, uint32_t* block, int* memoResult) {
  uint64_t offset = 0;
  uint32_t length = 0, type = 1;
  *memoResult = LocateTypedMemo(job->oldMemo, oldBlock, &offset, &length, &type);
  if (*memoResult != MemoFound) return CompactDamagedPointer;
  auto* bytes = static_cast<unsigned char*>(AllocateMemory(length > 0 ? length : 1));
  if (bytes == nullptr) return CompactWriteFailed;
  int result = ReadMemoBytes(job->oldMemo, offset, bytes, length) ? CompactDone : CompactReadFailed;
  uint32_t count = 0;
  unsigned char* blocks =
      result == CompactDone ? MemoBlocksFor(job->newMemo, bytes, length, type, &count) : nullptr;
  if (result == CompactDone && blocks == nullptr) result = CompactWriteFailed;
  uint64_t at = uint64_t(job->nextBlock) * job->newMemo.blockSize;
  if (blocks != nullptr &&
      !WriteMemoBytes(job->newMemo, at, blocks, uint64_t(count) * job->newMemo.blockSize))
    result = CompactWriteFailed;
  if (blocks != nullptr) ReleaseMemory(blocks);
  ReleaseMemory(bytes);
  if (result != CompactDone) return result;
  *block = job->nextBlock;
  job->nextBlock += count;
  job->report->memos++;
  return CompactDone;
}

// Points each memo field of the record at its memo's new block.
int RenumberRecord(Compaction* job, unsigned char* record, uint32_t n) {
  for (int f = 0; f < job->fieldCount; ++f) {
    const MemoSlot& field = job->fields[f];
    uint32_t oldBlock = 0, *value = nullptr;
    int pointer = MemoBlockOfField(record + field.offset, field.width, &oldBlock);
    if (pointer == MemoNone) continue;
    int memoResult = pointer;
    int result = pointer == MemoFound ? CompactDone : CompactDamagedPointer;
    uint32_t* key = result == CompactDone ? FindSlot(job->map, oldBlock, &value) : nullptr;
    if (key != nullptr && *key == NoEntry) {
      result = CopyMemo(job, oldBlock, value, &memoResult);
      if (result == CompactDone) *key = oldBlock;
    }
    if (result != CompactDone) {
      *job->report = {n, field.slot, memoResult, job->report->memos, 0, 0};
      return result;
    }
    PutMemoPointer(record + field.offset, field.width, *value);
  }
  return CompactDone;
}

int CopyRecords(Compaction* job, const TableProgress* progress) {
  const DbfHeader& header = Structure.Header;
  unsigned char* record = job->record;
  uint32_t count = RecordsStartingInFile(header, Structure.CurrentFileSize);
  for (uint32_t n = 1; n <= count; ++n) {
    if (ReadRecord(job->oldTable, header.recordLength, n, record, header.headerLength) < 0)
      return CompactReadFailed;
    int result = RenumberRecord(job, record, n);
    if (result != CompactDone) return result;
    if (WriteRecord(job->newTable, header.recordLength, n, record, header.headerLength) !=
        header.recordLength)
      return CompactWriteFailed;
    if (progress != nullptr && n % ProgressStep == 0) {
      if (progress->show != nullptr) progress->show(n);
      if (progress->stop != nullptr && progress->stop()) return CompactStopped;
    }
  }
  return CompactDone;
}

// The table's bytes before its first record, then every record renumbered
// and the end-of-file byte; both new files flushed.
int WriteNewFiles(Compaction* job, const TableProgress* progress) {
  const DbfHeader& header = Structure.Header;
  unsigned char head[65536];
  if (ReadBlock(job->oldTable, header.headerLength, 1, head) < 0) return CompactReadFailed;
  job->newTable = OpenFile(job->newTableName, OpenCreateNew);
  job->madeTable = job->newTable >= 0;
  if (job->newTable < 0) return CompactWriteFailed;
  if (WriteBlock(job->newTable, header.headerLength, 1, head) != header.headerLength)
    return CompactWriteFailed;
  int result = CopyRecords(job, progress);
  if (result != CompactDone) return result;
  uint32_t count = RecordsStartingInFile(header, Structure.CurrentFileSize);
  if (count != header.recordCount) {  // the new table holds what the file held
    DbfHeader copy = header;
    copy.recordCount = count;
    EncodeHeader(copy, head);
    if (WriteBlock(job->newTable, DbfHeaderSize, 1, head) != DbfHeaderSize) return CompactWriteFailed;
  }
  unsigned char end = 0x1A;
  uint64_t tail = header.headerLength + uint64_t(header.recordLength) * count;
  if (WriteBlock(job->newTable, 1, int64_t(tail) + 1, &end) != 1) return CompactWriteFailed;
  if (WriteNextFreeBlock(job->newMemo, job->nextBlock) != MemoFound) return CompactWriteFailed;
  if (FlushFile(job->newTable) != 0) return CompactWriteFailed;
  job->report->sizeAfter = uint64_t(job->nextBlock) * job->newMemo.blockSize;
  return CompactDone;
}

void CloseAll(Compaction* job) {
  if (job->oldTable >= 0) (void)CloseFile(job->oldTable);
  if (job->newTable >= 0 && CloseFile(job->newTable) != 0) job->closeFailed = true;
  CloseMemoFile(&job->oldMemo);
  if (job->newMemo.handle >= 0 && CloseFile(job->newMemo.handle) != 0) job->closeFailed = true;
  job->oldTable = job->newTable = job->newMemo.handle = -1;
  FreeMap(&job->map);
  if (job->record != nullptr) ReleaseMemory(job->record);
  job->record = nullptr;
  if (job->window.bytes != nullptr) ReleaseMemory(job->window.bytes);
  job->window.bytes = nullptr;
}

// The four renames; a failure puts back the ones done.
int SwapInNewFiles(Compaction* job) {
  const char* table = Structure.CurrentTableName;
  const char* from[] = {table, job->memo, job->newTableName, job->newMemoName};
  const char* to[] = {job->tableBackup, job->memoBackup, table, job->memo};
  for (int i = 0; i < 4; ++i) {
    if (FileRename(from[i], to[i]) == 0) continue;
    bool back = true;
    for (int k = i - 1; k >= 0; --k) back = FileRename(to[k], from[k]) == 0 && back;
    return back ? CompactRenameFailed : CompactPutBackFailed;
  }
  return CompactDone;
}

int OpenOldFiles(Compaction* job) {
  int result = OpenMemoFile(job->memo, Structure.Header.idByte, &job->oldMemo);
  if (result == MemoFileMissing) return CompactMemoMissing;
  if (result != MemoFound) return CompactReadFailed;
  job->report->sizeBefore = job->oldMemo.size;
  job->window.bytes = static_cast<unsigned char*>(AllocateMemory(ReadWindowBytes));
  job->window.capacity = ReadWindowBytes;
  job->window.length = 0;
  if (job->window.bytes != nullptr) job->oldMemo.window = &job->window;
  job->oldTable = OpenForReading(Structure.CurrentTableName);
  if (job->oldTable < 0) return CompactReadFailed;
  job->record = static_cast<unsigned char*>(AllocateMemory(Structure.Header.recordLength + 1u));
  if (job->record == nullptr) return CompactWriteFailed;
  uint64_t pointers = uint64_t(Structure.Header.recordCount) * uint64_t(job->fieldCount);
  uint64_t blocks = job->oldMemo.size / job->oldMemo.blockSize + 1;
  return MakeMap(&job->map, pointers < blocks ? pointers : blocks) ? CompactDone : CompactWriteFailed;
}

}  // namespace

bool MemoBackupName(const char* memo, char* backup, int size) {
  if (std::snprintf(backup, size_t(size), "%s", memo) >= size) return false;
  char* dot = std::strrchr(backup, '.');
  if (dot == nullptr || std::strlen(dot) != 4) return false;
  std::memcpy(dot + 1, "OLT", 3);
  return true;
}

int CompactMemoFile(bool replaceBackups, const TableProgress* progress, CompactReport* report) {
  Compaction job{};
  job.oldTable = job.newTable = -1;
  job.oldMemo.handle = job.newMemo.handle = -1;
  *report = CompactReport{};
  job.report = report;
  int result = FindMemoFields(&job);
  if (result == CompactDone) result = PrepareNames(&job, replaceBackups);
  if (result == CompactDone) result = OpenOldFiles(&job);
  if (result == CompactDone) result = StartNewMemo(&job);
  if (result == CompactDone) result = WriteNewFiles(&job, progress);
  CloseAll(&job);
  if (result == CompactDone && job.closeFailed) result = CompactWriteFailed;
  if (result == CompactDone) result = SwapInNewFiles(&job);
  if (result == CompactDone || result == CompactPutBackFailed) return result;
  // Only files this compaction made go: a name that was taken stays.
  if (job.madeTable) (void)FileDelete(job.newTableName);
  if (job.madeMemo) (void)FileDelete(job.newMemoName);
  return result;
}
