// Writing the edited structure into a table file: a new table, the header
// and descriptors rewritten in place, or the file cleared; the stored
// layout the W command compares with, and the layout rules every
// whole-file rewrite uses (backup name, free space, record length).
//
// A table file as this code writes it (little-endian):
//   OFFSET        SIZE  DESCRIPTION
//   0             32    header: id, date, record count, header and record length
//   32 + 32 * i   32    descriptor of field i
//   32 * (n + 1)  32    0Dh and 31 zero bytes (a new or cleared table)
#include "tables/writestructure.h"

#include <cstdio>
#include <cstring>

#include "platform/files.h"

StoredStructureRecord StoredStructure = {};

namespace {

constexpr int NameLimit = TableNameSize - 1;  // names are cut to 40 characters

// 83h when a field of the layout is a memo field.
unsigned char IdByteForFields() {
  for (int slot = 0; slot < CountLayoutFields(); ++slot)
    if (Structure.Descriptors[slot].type == 'M') return IdWithMemo;
  return IdWithoutMemo;
}

// True when the layout's descriptors are byte for byte the stored ones.
bool DescriptorsAsStored() {
  if (CountLayoutFields() != StoredStructure.FieldCount) return false;
  unsigned char edited[DescriptorSize], stored[DescriptorSize];
  for (int slot = 0; slot < StoredStructure.FieldCount; ++slot) {
    EncodeDescriptor(Structure.Descriptors[slot], edited);
    EncodeDescriptor(StoredStructure.Descriptors[slot], stored);
    if (std::memcmp(edited, stored, DescriptorSize) != 0) return false;
  }
  return true;
}

}  // namespace

// The platform's figure, or its failure to tell.
int FreeDiskBytes(uint64_t* bytes) { return QueryDiskFreeBytes(bytes) == 0 ? 0 : -1; }

// A dot in a directory part of the name never counts.
bool BackupName(const char* name, char* backup, int size) {
  backup[0] = '\0';
  char cut[TableNameSize];
  std::snprintf(cut, sizeof cut, "%.*s", NameLimit, name);
  const char* part = cut;
  for (const char* p = cut; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') part = p + 1;
  }
  const char* dot = std::strchr(part, '.');
  if (dot == nullptr) return false;
  int stem = static_cast<int>(dot - cut);
  if (stem + 5 > size) return false;
  std::snprintf(backup, size, "%.*s.OLD", stem, cut);
  return true;
}

bool RemoveBackupFile(const char* backup) {
  FileInfo info{};
  FileStatus(backup, &info);
  if (!info.exists) return true;
  return !info.isDirectory && FileDelete(backup) == 0;
}

// Descriptors from block 2 on, read as the loader reads them.  A failed
// read must not pass for the end of the file: the layout it left would
// restructure the records with the wrong lengths.
bool ReadStoredStructure(int handle) {
  bool read = ReadTableHeader(handle, &StoredStructure.Header) != ReadFailed;
  if (!read) std::memset(&StoredStructure.Header, 0, sizeof StoredStructure.Header);
  bool terminated = false;
  int fields = read ? ReadDescriptorList(handle, StoredStructure.Header, StoredStructure.Descriptors, &terminated) : -1;
  if (fields >= 0 && !terminated) fields = CountInUseRun(StoredStructure.Descriptors);
  StoredStructure.FieldCount = uint16_t(fields < 0 ? 0 : fields);
  return fields >= 0;
}

// Names do not count: a renamed field is written in place.  Both layouts
// count every descriptor up to their terminator, or without one the
// leading run of in-use slots.
bool IsLayoutChanged() {
  if (CountLayoutFields() != StoredStructure.FieldCount) return true;
  for (int slot = 0; slot < StoredStructure.FieldCount; ++slot) {
    const FieldDescriptor& stored = StoredStructure.Descriptors[slot];
    const FieldDescriptor& edited = Structure.Descriptors[slot];
    if (stored.type != edited.type || stored.length != edited.length ||
        stored.decimals != edited.decimals) {
      return true;
    }
  }
  return false;
}

// Summed in 32 bits, so a sum past 65,535 can be refused.
uint32_t FullRecordLength() {
  uint32_t length = 1;
  for (int slot = 0; slot < CountLayoutFields(); ++slot) length += FieldLength(Structure.Descriptors[slot]);
  return length;
}

// Only the plain id gains the memo bit; others may name a memo kind of their own.
unsigned char IdByteForLayout(unsigned char id) {
  return id == IdWithoutMemo ? IdByteForFields() : id;
}

// A new, empty table: header, descriptors, 0Dh and 31 zero bytes.
bool CreateTableFile() {
  StampHeaderToday(&Structure.Header);
  Structure.Header.recordCount = 0;
  Structure.Header.idByte = IdByteForFields();
  Structure.Header.headerLength = ComputeHeaderLength();
  Structure.Header.recordLength = ComputeRecordLength();
  // A table of memo fields without its memo file opens in no reader.
  return EnsureMemoFile() && WriteNewTableHead();
}

namespace {

// What a clear writes over and must be able to put back: the file's first
// bytes as far as the new head reaches, and the file's length.
struct ClearUndo {
  unsigned char head[DescriptorSize * (DescriptorSlotCount + 2)];  // the file's first bytes
  int64_t headLength;  // bytes of head read: the new head's size, or the whole of a shorter file
  int64_t size;        // bytes: the file's length before
};
ClearUndo Undo;

// Notes the bytes the new head of the layout will cover; false when they
// cannot be read.
bool NoteClearUndo(int handle) {
  Undo.size = FileLength(handle);
  if (Undo.size < 0) return false;
  int64_t head = int64_t{DescriptorSize} * (CountLayoutFields() + 2);
  Undo.headLength = ReadRecord(handle, head, 1, Undo.head, 0);
  return Undo.headLength >= 0;
}

// Writes the noted bytes back over a head that did not go on the disk
// whole, and the old length; true when the file is as it was, flushed.
bool PutClearedHeadBack() {
  int handle = OpenFile(Structure.CurrentTableName, OpenReadWrite);
  if (handle < 0) return false;
  bool back = Undo.headLength == 0 || WriteRecord(handle, Undo.headLength, 1, Undo.head, 0) == Undo.headLength;
  back = back && SetFileLength(handle, uint64_t(Undo.size)) == 0;
  back = back && FlushFile(handle) == 0;
  return CloseFile(handle) == 0 && back;
}

}  // namespace

// Cuts the file after the header, descriptors and 0Dh block of an empty
// table, and flushes it; false when that failed.
bool CutAfterHeader() {
  int handle = OpenFile(Structure.CurrentTableName, OpenReadWrite);
  if (handle < 0) return false;
  uint64_t length = uint64_t{DescriptorSize} * (CountLayoutFields() + 2);
  bool cut = SetFileLength(handle, length) == 0;
  cut = FlushFile(handle) == 0 && cut;
  return CloseFile(handle) == 0 && cut;
}

// The file written again as a new table of the edited layout.
int ClearTable() {
  int handle = OpenFile(Structure.CurrentTableName, OpenReadWrite);
  if (handle < 0) return ClearNotWritten;
  (void)ReadTableHeader(handle, &StoredStructure.Header);
  bool noted = NoteClearUndo(handle);
  (void)CloseFile(handle);  // only read
  if (!noted) return ClearNotWritten;
  StampHeaderToday(&Structure.Header);
  Structure.Header.headerLength = ComputeHeaderLength();
  Structure.Header.recordLength = ComputeRecordLength();
  Structure.Header.recordCount = 0;
  Structure.Header.idByte = IdByteForLayout(Structure.Header.idByte);
  // The memo file of an 83h table first: without it the table stays as it was.
  if (!EnsureMemoFile()) return ClearNotWritten;
  // A head that failed may be on the disk in part or whole, over the old
  // header and the first records: the noted bytes go back over it.
  if (!WriteTableHead(true)) return PutClearedHeadBack() ? ClearNotWritten : ClearHeadRewritten;
  return CutAfterHeader() ? ClearDone : ClearNotCut;
}

// The file's header replaces the one in memory; then header and
// descriptors are written back in place.
bool RewriteHeaderInPlace() {
  int handle = OpenFile(Structure.CurrentTableName, OpenReadWrite);
  if (handle < 0) return false;
  unsigned char bytes[DbfHeaderSize] = {};
  int64_t got = ReadBlock(handle, DbfHeaderSize, 1, bytes);
  (void)CloseFile(handle);  // only read
  if (got < 0) return false;
  if (got != DbfHeaderSize) return true;  // a file too short for a header keeps what it has
  DecodeHeader(bytes, &Structure.Header);
  // Unedited, a damaged list is left exactly as it is, terminator and all.
  if (DescriptorsAsStored()) return true;
  return WriteHeaderAndDescriptors(false);
}

// A field with no type letter (a name typed, then ESC; a slot opened with
// F3 and left blank) cannot be converted, and readers refuse it.
bool HasTypelessField() {
  for (int slot = 0; slot < CountLayoutFields(); ++slot)
    if (Structure.Descriptors[slot].type == '\0') return true;
  return false;
}

// A table that does not open has no layout to compare with.
bool LoadStoredStructure() {
  int handle = OpenFile(Structure.CurrentTableName, OpenReadWrite);
  if (handle < 0) return false;
  bool read = ReadStoredStructure(handle);
  (void)CloseFile(handle);  // only read
  return read;
}
