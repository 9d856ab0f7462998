// The table format and the one in-memory structure: loading header and
// descriptors from a file, writing them back, the two length rules, and the
// empty memo file that accompanies a table with memo fields.
//
// Table file (all numbers little-endian):
//   OFFSET        SIZE  DESCRIPTION
//   0             32    header (below)
//   32 + 32 * i   32    descriptor of field i, i = 0 .. n-1, n at most 1024
//   32 * (n + 1)  1     0Dh, the end of the descriptor list
//   header length       the records, record k at header length + (k - 1) * record length
// Header:
//   0  1  id byte: 03h plain, 83h with a memo file; the dialects of other
//         values and their layouts are in dialect.cpp
//   1  3  last update: years since 1900, month, day
//   4  4  record count
//   8  2  header length
//   10 2  record length, delete flag included
//   12 20 not interpreted, kept
// Descriptor:
//   0  11 name, zero padded (read as 11 bytes even though 10 is the most we enter)
//   11 1  type letter
//   12 4  kept
//   16 1  length byte
//   17 1  decimals byte (the high length byte for type C)
//   18 14 kept
// Reading is tolerant: a short header reads as zeros, unreadable descriptor
// blocks as empty slots, and a list without a 0Dh block as 1024 slots, of
// which only the leading run of in-use slots is kept and counts as fields.
#include <cstdio>
#include <cstring>
#include "platform/clock.h"
#include "platform/files.h"
#include "tables/dbf.h"
#include "tables/dialect.h"

StructureTable Structure;
int ListKind = TableMode;
int TableHandle = -1;
unsigned char RecordBuffer[MaxRecordLength + 1];
uint32_t CurrentRecordNumber;

namespace {

constexpr int MemoFileSize = 512;
constexpr unsigned char InUseNameByte = 0x41;  // a name from "A" on marks a slot in use
constexpr int MemoNameLimit = 40;

// A little-endian 16-bit value.
uint16_t Get16(const unsigned char* bytes) { return uint16_t(bytes[0] | bytes[1] << 8); }

// A little-endian 32-bit value.
uint32_t Get32(const unsigned char* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
         uint32_t(bytes[3]) << 24;
}

void Put16(unsigned char* bytes, uint16_t value) {
  bytes[0] = value & 0xFF;
  bytes[1] = value >> 8;
}

void Put32(unsigned char* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = (value >> (8 * i)) & 0xFF;
}

// Opens the current table: shared read-write, else read-only (a table the
// user may not write still shows its structure).
int OpenTableForLoading() {
  int handle = OpenShared(Structure.CurrentTableName, 1);
  if (handle < 0) handle = OpenForReading(Structure.CurrentTableName);
  return handle;
}


// Opens the current table for the writer, creating it when missing.
int OpenTableForWriting(bool* fresh) {
  int handle = OpenFile(Structure.CurrentTableName, OpenReadWrite);
  if (handle >= 0) return handle;
  handle = OpenFile(Structure.CurrentTableName, OpenCreate);
  if (handle < 0) return -1;
  if (CloseFile(handle) != 0) return -1;
  handle = OpenFile(Structure.CurrentTableName, OpenReadWrite);
  // Creating opens a file that is already there; only a file that is
  // really new has no record bytes after the 0Dh to keep.
  if (handle >= 0 && FileLength(handle) == 0) *fresh = true;
  return handle;
}

// The 0Dh block after n descriptors into block: a fresh one is 0Dh and 31
// zero bytes; otherwise the file's bytes after the 0Dh are kept, and the
// file grows by no zero bytes after its last record.  The bytes of the
// block to write.
int64_t ComposeTerminatorBlock(int handle, int n, bool fresh, unsigned char* block) {
  std::memset(block, 0, DescriptorSize);
  int64_t size = DescriptorSize;
  if (!fresh) size = ReadBlock(handle, DescriptorSize, n + 2, block);
  if (size < 1) {
    std::memset(block, 0, DescriptorSize);
    size = 1;
  }
  block[0] = DescriptorTerminator;
  return size;
}

// The memo name of the current table, when it has a memo file at all.
bool CurrentMemoName(char* memo, int size) {
  if (Structure.Header.idByte != IdWithMemo) return false;
  return MemoName(Structure.CurrentTableName, memo, size);
}

// Creates the empty memo file, which must be new: next free block 1, then
// 1Ah 1Ah, zeros.  A name already taken (by a file or a link that appeared
// since the name was seen free) is never written into.
bool CreateEmptyMemo(const char* memo) {
  int handle = OpenFile(memo, OpenCreateNew);
  if (handle < 0) return false;
  unsigned char block[MemoFileSize] = {};
  Put32(block, 1);
  block[4] = block[5] = 0x1A;
  bool written = WriteBlock(handle, MemoFileSize, 1, block) == MemoFileSize;
  written = FlushFile(handle) == 0 && written;
  if (CloseFile(handle) == 0 && written) return true;
  // Empty, or with a block cut short, it would pass for a memo file later.
  (void)FileDelete(memo);
  return false;
}

// Header, descriptors and the 0Dh block into the open table, flushed, and
// the handle closed; false when any of it failed.
bool WriteHeadInto(int handle, bool freshTerminator) {
  unsigned char blocks[DescriptorSize * (DescriptorSlotCount + 2)];
  int n = CountLayoutFields();
  EncodeHeader(Structure.Header, blocks);
  for (int i = 0; i < n; ++i)
    EncodeDescriptor(Structure.Descriptors[i], blocks + DescriptorSize * (i + 1));
  int64_t end = ComposeTerminatorBlock(handle, n, freshTerminator, blocks + DescriptorSize * (n + 1));
  // One write: when it fails, the old header and descriptors stay whole
  // together, never the new header over the old descriptors.
  int64_t size = int64_t{DescriptorSize} * (n + 1) + end;
  bool written = WriteRecord(handle, size, 1, blocks, 0) == size;
  written = written && FlushFile(handle) == 0;  // on the disk before the next key
  return CloseFile(handle) == 0 && written;
}

}  // namespace

// Header bytes into the header record.
void DecodeHeader(const unsigned char* bytes, DbfHeader* header) {
  header->idByte = bytes[0];
  header->updateYear = bytes[1];
  header->updateMonth = bytes[2];
  header->updateDay = bytes[3];
  header->recordCount = Get32(bytes + 4);
  header->headerLength = Get16(bytes + 8);
  header->recordLength = Get16(bytes + 10);
  std::memcpy(header->rest, bytes + 12, sizeof header->rest);
}

// The header record as its 32 bytes.
void EncodeHeader(const DbfHeader& header, unsigned char* bytes) {
  bytes[0] = header.idByte;
  bytes[1] = header.updateYear;
  bytes[2] = header.updateMonth;
  bytes[3] = header.updateDay;
  Put32(bytes + 4, header.recordCount);
  Put16(bytes + 8, header.headerLength);
  Put16(bytes + 10, header.recordLength);
  std::memcpy(bytes + 12, header.rest, sizeof header.rest);
}

// Descriptor bytes into a slot; the name's bytes past 11 stay zero.
void DecodeDescriptor(const unsigned char* bytes, FieldDescriptor* descriptor) {
  std::memset(descriptor->name, 0, sizeof descriptor->name);
  std::memcpy(descriptor->name, bytes, DescriptorNameSize);
  descriptor->type = char(bytes[11]);
  std::memcpy(descriptor->rest1, bytes + 12, sizeof descriptor->rest1);
  descriptor->length = bytes[16];
  descriptor->decimals = bytes[17];
  std::memcpy(descriptor->rest2, bytes + 18, sizeof descriptor->rest2);
}

// A slot as its 32 bytes.
void EncodeDescriptor(const FieldDescriptor& descriptor, unsigned char* bytes) {
  std::memcpy(bytes, descriptor.name, DescriptorNameSize);
  bytes[11] = static_cast<unsigned char>(descriptor.type);
  std::memcpy(bytes + 12, descriptor.rest1, sizeof descriptor.rest1);
  bytes[16] = descriptor.length;
  bytes[17] = descriptor.decimals;
  std::memcpy(bytes + 18, descriptor.rest2, sizeof descriptor.rest2);
}

// Type C keeps a high length byte in the decimals byte.
unsigned FieldLength(const FieldDescriptor& descriptor) {
  if (descriptor.type == 'C') return descriptor.decimals * 256u + descriptor.length;
  return descriptor.length;
}

// One descriptor of the dialect's layout into a slot: false when the read failed.
bool ReadDescriptor(int handle, const DialectLayout& layout, int slot, FieldDescriptor* descriptor) {
  unsigned char bytes[Dbase7DescriptorSize] = {};  // past the end: an empty slot
  int size = layout.descriptorSize;
  if (ReadRecord(handle, size, slot + 1, bytes, uint64_t(layout.headerSize)) < 0) return false;
  if (size == Dbase7DescriptorSize) DecodeWideDescriptor(bytes, descriptor);
  else if (size == Dbase2DescriptorSize) DecodeDbase2Descriptor(bytes, descriptor);
  else DecodeDescriptor(bytes, descriptor);
  return true;
}

// The loader and the stored layout of W read the list the same way, so an
// unedited table always compares equal to its file.  The descriptor after
// a full list is read too: a 0Dh there ends the list as well.
int ReadDescriptorList(int handle, const DbfHeader& header, FieldDescriptor* slots, bool* terminated) {
  const DialectLayout& layout = LayoutOfDialect(DialectOf(header));
  int slot = 0;
  for (; slot <= layout.descriptorCapacity; ++slot) {
    if (!ReadDescriptor(handle, layout, slot, &slots[slot])) return -1;
    if (static_cast<unsigned char>(slots[slot].name[0]) == DescriptorTerminator) break;
  }
  *terminated = slot <= layout.descriptorCapacity;
  if (*terminated) {
    slots[slot] = FieldDescriptor{};
    return slot;
  }
  // Past the run of in-use slots lie whatever bytes follow the descriptors.
  for (slot = CountInUseRun(slots); slot <= DescriptorSlotCount; ++slot) slots[slot] = FieldDescriptor{};
  return layout.descriptorCapacity;
}

int CountInUseRun(const FieldDescriptor* slots) {
  int run = 0;
  while (run < DescriptorSlotCount && static_cast<unsigned char>(slots[run].name[0]) >= InUseNameByte) ++run;
  return run;
}

// A record length of 0 holds not even a delete flag: no record is there.
uint32_t RecordsStartingInFile(const DbfHeader& header, uint64_t size) {
  if (header.recordLength == 0 || size <= header.headerLength) return 0;
  uint64_t started = (size - header.headerLength + header.recordLength - 1) / header.recordLength;
  return started < header.recordCount ? uint32_t(started) : header.recordCount;
}

int CountLayoutFields() {
  if (Structure.Unterminated) return CountInUseRun(Structure.Descriptors);
  int named = DescriptorSlotCount;
  while (named > 0 && Structure.Descriptors[named - 1].name[0] == '\0') --named;
  int counted = Structure.FieldCount < DescriptorSlotCount ? Structure.FieldCount : DescriptorSlotCount;
  return counted > named ? counted : named;
}

namespace {

constexpr int LastEditedSlot = DescriptorSlotCount - 1;  // the editor's moves stay below the spare

// Slot i loaded as the file's descriptor i, for the first count slots.
void NoteLoadedSlots(int count) {
  ForgetLoadedSlots();
  for (int slot = 0; slot < count; ++slot) Structure.LoadedAs[slot] = uint16_t(slot + 1);
}

}  // namespace

void InsertEmptySlot(int slot) {
  if (slot < LastEditedSlot) {
    int moved = LastEditedSlot - slot;
    std::memmove(&Structure.Descriptors[slot + 1], &Structure.Descriptors[slot], sizeof(FieldDescriptor) * moved);
    std::memmove(&Structure.LoadedAs[slot + 1], &Structure.LoadedAs[slot], sizeof(uint16_t) * moved);
  }
  Structure.Descriptors[slot] = FieldDescriptor{};
  Structure.LoadedAs[slot] = 0;
}

void RemoveSlot(int slot) {
  if (slot < LastEditedSlot) {
    int moved = LastEditedSlot - slot;
    std::memmove(&Structure.Descriptors[slot], &Structure.Descriptors[slot + 1], sizeof(FieldDescriptor) * moved);
    std::memmove(&Structure.LoadedAs[slot], &Structure.LoadedAs[slot + 1], sizeof(uint16_t) * moved);
  }
  Structure.Descriptors[LastEditedSlot] = FieldDescriptor{};
  Structure.LoadedAs[LastEditedSlot] = 0;
}

void ForgetLoadedSlots() { std::memset(Structure.LoadedAs, 0, sizeof Structure.LoadedAs); }

// Fills the structure from the current table (memory files load elsewhere).
bool LoadStructure(bool* exists) {
  if (exists != nullptr) *exists = false;
  Structure.Unterminated = false;
  if (ListKind == MemFileMode) return false;
  Structure.FieldCount = 0;
  std::memset(Structure.Descriptors, 0, sizeof(FieldDescriptor) * DescriptorSlotCount);
  ForgetLoadedSlots();
  FileInfo info{};
  FileStatus(Structure.CurrentTableName, &info);
  if (!info.exists) return false;
  Structure.CurrentFileSize = info.size;
  if (exists != nullptr) *exists = true;
  // A directory named like a table is listed with size 0 and shows it,
  // but holds no structure.
  if (info.isDirectory) return false;
  int handle = OpenTableForLoading();
  if (handle < 0) return false;
  // A file too short for its header loads as far as it goes; a read that
  // fails loads nothing, so no command works on a structure made of zeros.
  bool read = ReadTableHeader(handle, &Structure.Header) != ReadFailed;
  bool terminated = false;
  int fields = read ? ReadDescriptorList(handle, Structure.Header, Structure.Descriptors, &terminated) : -1;
  if (handle > 4) (void)CloseFile(handle);  // only read
  if (fields < 0) {
    std::memset(Structure.Descriptors, 0, sizeof(FieldDescriptor) * DescriptorSlotCount);
    return false;
  }
  Structure.FieldCount = uint16_t(fields);
  Structure.Unterminated = !terminated;
  NoteLoadedSlots(fields);
  return true;
}

// Block 1 into the header; zeros and -1 unless all 32 bytes came back.
int ReadTableHeader(int handle, DbfHeader* header) {
  if (handle <= 3) return -1;
  unsigned char bytes[DbfHeaderSize] = {};
  int64_t got = ReadBlock(handle, DbfHeaderSize, 1, bytes);
  if (got != DbfHeaderSize) std::memset(bytes, 0, sizeof bytes);
  if (RecogniseDialect(bytes) == DialectDbase2) DecodeDbase2Header(bytes, header);
  else DecodeHeader(bytes, header);
  if (got < 0) return ReadFailed;
  return got == DbfHeaderSize ? 0 : -1;
}

bool WriteHeaderAndDescriptors(bool freshTerminator) {
  if (ListKind == MemFileMode) return false;
  (void)EnsureMemoFile();
  return WriteTableHead(freshTerminator);
}

// Writes header, the descriptors of the layout and the 0Dh block and
// flushes them to the disk; false when the file cannot be opened or
// created, or the write or the flush fails.
bool WriteTableHead(bool freshTerminator) {
  if (ListKind == MemFileMode) return false;
  int handle = OpenTableForWriting(&freshTerminator);
  if (handle < 0) return false;
  return WriteHeadInto(handle, freshTerminator);
}

bool WriteNewTableHead() {
  if (ListKind == MemFileMode) return false;
  int handle = OpenFile(Structure.CurrentTableName, OpenCreateNew);
  if (handle < 0) return false;
  if (WriteHeadInto(handle, true)) return true;
  // New a moment ago and not whole: no reader could open it.
  (void)FileDelete(Structure.CurrentTableName);
  return false;
}

// One for the delete flag plus every field of the layout, in 16 bits.
uint16_t ComputeRecordLength() {
  if (ListKind == MemFileMode) return 0;
  uint16_t length = 1;
  int n = CountLayoutFields();
  for (int i = 0; i < n; ++i) length = uint16_t(length + FieldLength(Structure.Descriptors[i]));
  return length;
}

// Header, one block per field, the 0Dh byte.
uint16_t ComputeHeaderLength() {
  if (ListKind == MemFileMode) return 0;
  return uint16_t(DescriptorSize * (CountLayoutFields() + 1) + 1);
}

// The table name (cut to 40 characters) with ".DBT" from the first "." of
// its last path part on; a dot in a directory name never counts, so the
// memo of DATA.V2\SIDS.DBF is never DATA.DBT.
bool MemoName(const char* tableName, char* memo, int size) {
  char name[MemoNameLimit + 1];
  std::strncpy(name, tableName, MemoNameLimit);
  name[MemoNameLimit] = 0;
  char* part = name;
  for (char* p = name; *p != 0; ++p)
    if (*p == '\\' || *p == '/') part = p + 1;
  char* dot = std::strchr(part, '.');
  if (dot == nullptr) return false;
  *dot = 0;
  return std::snprintf(memo, size_t(size), "%s.DBT", name) < size;
}

// Creates the empty memo file of a table with id byte 83h when it is missing.
bool EnsureMemoFile() {
  if (Structure.Header.idByte != IdWithMemo) return true;
  char memo[MemoNameLimit + 8];
  if (!CurrentMemoName(memo, sizeof memo)) return false;
  int handle = OpenFile(memo, OpenReadWrite);
  if (handle >= 0) return CloseFile(handle) == 0;
  return CreateEmptyMemo(memo);
}

bool CreateNewMemoFile() {
  if (Structure.Header.idByte != IdWithMemo) return true;
  char memo[MemoNameLimit + 8];
  if (!CurrentMemoName(memo, sizeof memo)) return false;
  return CreateEmptyMemo(memo);
}

// Deletes the memo file of a table with id byte 83h, when there is one.
bool DeleteMemoFile() {
  char memo[MemoNameLimit + 8];
  if (!CurrentMemoName(memo, sizeof memo)) return true;
  FileInfo info{};
  FileStatus(memo, &info);
  if (!info.exists) return true;
  return !info.isDirectory && FileDelete(memo) == 0;
}

// Today as the header's last-update bytes: years since 1900, month, day.
void StampHeaderToday(DbfHeader* header) {
  LocalTime now{};
  GetLocalTime(&now);
  header->updateYear = static_cast<unsigned char>((now.year - 1900) & 0xFF);
  header->updateMonth = static_cast<unsigned char>(now.month);
  header->updateDay = static_cast<unsigned char>(now.day);
}
