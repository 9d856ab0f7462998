// Memory-variable files: owns the loaded variables, their numbers, the
// changed and read-only flags and the value store allocated at start-up;
// reads a .MEM file into them and writes them back.
//
// Memory file (all numbers little-endian): entries one after the other,
// then one byte 1Ah. Entry:
//   OFFSET SIZE DESCRIPTION
//   0      11   name: up to 10 characters, a zero byte, zero padded
//   11     1    type: C3h character, C4h date, CCh logical, CEh numeric
//   12     4    zero when written, ignored when read
//   16     1    length: C low byte of text length + 1; N display width;
//               D 1 when written; L as found
//   17     1    decimals: C high byte of text length + 1; N places; else as found
//   18     14   zero when written, ignored when read
//   32     ..   the value: C the text and a zero byte (length + 1 bytes);
//               N and D an IEEE 754 double (D: its Julian day number);
//               L one byte, 0 false, any other value true (1 when written);
//               any other type byte: no value bytes
// MemStorage holds, in file order, each C value's length + 1 bytes, each
// date's day number as 4 bytes and each logical value's letter T or F.
#include "memfiles/memfile.h"

#include <cmath>
#include <cstring>

#include "platform/files.h"

constinit MemVariable MemVariableTable[MemVariableCapacity + 1] = {};
constinit int MemVariableCount = 0;
constinit double MemNumbers[MemVariableCapacity] = {};
constinit int MemModified = 0;
constinit int MemReadOnly = 0;
constinit unsigned char* MemStorage = nullptr;

namespace {

constexpr unsigned char TypeCharacter = 0xC3;
constexpr unsigned char TypeDate = 0xC4;
constexpr unsigned char TypeLogical = 0xCC;
constexpr unsigned char TypeNumeric = 0xCE;
constexpr int TypeOffset = 11;
constexpr int LengthOffset = 16;
constexpr int DecimalsOffset = 17;
constexpr int DoubleSize = 8;
constexpr int DayNumberSize = 4;

// The file as it is read: where the next byte comes from, and how far it goes.
struct MemReader {
  int handle;
  uint64_t offset;  // bytes consumed
  uint64_t size;    // bytes in the file
  bool failed;      // a read reported an error
};

// The store as it fills: the next free byte.
struct MemFill {
  uint32_t used;  // bytes of MemStorage taken
  bool ended;     // the file or the store ran out inside an entry
};

// Up to count bytes from the file; the rest of the buffer stays as it was.
int64_t ReadBytes(MemReader& reader, void* buffer, uint64_t count) {
  if (reader.offset >= reader.size) return 0;
  if (count > reader.size - reader.offset) count = reader.size - reader.offset;
  int64_t got = FileReadAt(reader.handle, reader.offset, buffer, count);
  if (got < 0) {
    reader.failed = true;
    reader.size = reader.offset;  // nothing more is read
    got = 0;
  }
  reader.offset += uint64_t(got);
  return got;
}

uint32_t StorageLeft(const MemFill& fill) { return uint32_t(MemStorageSize) - fill.used; }

// C: the text and its zero byte, or what of it the file and the store hold.
void ReadTextValue(MemReader& reader, MemFill& fill, MemVariable& variable, uint32_t declared) {
  variable.value = fill.used;
  if (declared == 0) {  // no room declared: an empty text all the same
    MemStorage[fill.used++] = 0;
    variable.length = 0;
    return;
  }
  uint32_t room = declared < StorageLeft(fill) ? declared : StorageLeft(fill);
  uint32_t got = uint32_t(ReadBytes(reader, MemStorage + fill.used, room));
  if (got == declared) {
    fill.used += got;
    variable.length = uint16_t(got - 1);
    return;
  }
  fill.ended = true;  // the text is cut: keep what came, with a zero after it
  if (got == room) --got;
  MemStorage[fill.used + got] = 0;
  fill.used += got + 1;
  variable.length = uint16_t(got);
}

// N and D: the double, its missing bytes zero when the file ends inside it.
double ReadDoubleValue(MemReader& reader, MemFill& fill) {
  unsigned char bytes[DoubleSize] = {};
  if (ReadBytes(reader, bytes, DoubleSize) != DoubleSize) fill.ended = true;
  double value = 0.0;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// One entry's value by its type byte; false when the store has no room.
bool ReadValue(MemReader& reader, MemFill& fill, int slot, const unsigned char* header) {
  MemVariable& variable = MemVariableTable[slot];
  switch (header[TypeOffset]) {
    case TypeCharacter:
      if (StorageLeft(fill) < 1) return false;
      variable.type = 'C';
      variable.decimals = 0;  // its byte is the high byte of the length
      ReadTextValue(reader, fill, variable, header[DecimalsOffset] * 256u + header[LengthOffset]);
      return true;
    case TypeDate:
      if (StorageLeft(fill) < DayNumberSize) return false;
      variable.type = 'D';
      variable.length = MemDateWidth;
      MemNumbers[slot] = ReadDoubleValue(reader, fill);
      variable.value = fill.used;
      fill.used += DayNumberSize;
      SetMemDayNumber(variable, DayNumberOfDouble(MemNumbers[slot]));
      return true;
    case TypeLogical: {
      if (StorageLeft(fill) < 1) return false;
      variable.type = 'L';
      unsigned char byte = 0;
      if (ReadBytes(reader, &byte, 1) != 1) fill.ended = true;
      variable.value = fill.used;
      MemStorage[fill.used++] = byte == 0 ? 'F' : 'T';
      return true;
    }
    case TypeNumeric:
      variable.type = 'N';
      MemNumbers[slot] = ReadDoubleValue(reader, fill);
      return true;
    default:
      return true;  // unknown: the next entry follows the header
  }
}

// One entry into a slot; false when the load ends before it.
bool ReadEntry(MemReader& reader, MemFill& fill, int slot) {
  unsigned char header[MemEntrySize] = {};
  if (ReadBytes(reader, header, MemNameSize) != MemNameSize || header[0] == MemFileEnd) return false;
  if (ReadBytes(reader, header + MemNameSize, MemEntrySize - MemNameSize) != MemEntrySize - MemNameSize)
    fill.ended = true;
  MemVariable saved = MemVariableTable[slot];
  MemVariable& variable = MemVariableTable[slot];
  std::memcpy(variable.name, header, MemNameSize);
  variable.length = header[LengthOffset];
  variable.decimals = header[DecimalsOffset];
  if (ReadValue(reader, fill, slot, header)) return true;
  variable = saved;
  return false;
}

void Put(unsigned char* bytes, const void* from, size_t count) { std::memcpy(bytes, from, count); }

// The entry header of a variable as written.
void EncodeEntry(const MemVariable& variable, unsigned char* header) {
  std::memset(header, 0, MemEntrySize);
  Put(header, variable.name, MemNameSize);
  unsigned length = variable.length;
  unsigned decimals = variable.decimals;
  switch (variable.type) {
    case 'C': header[TypeOffset] = TypeCharacter; ++length; decimals = length >> 8; break;
    case 'D': header[TypeOffset] = TypeDate; length = 1; break;
    case 'L': header[TypeOffset] = TypeLogical; break;
    case 'N': header[TypeOffset] = TypeNumeric; break;
    default: break;
  }
  header[LengthOffset] = static_cast<unsigned char>(length & 0xFF);
  header[DecimalsOffset] = static_cast<unsigned char>(decimals & 0xFF);
}

// The new file as it is written: where the next byte goes, and whether
// every write so far succeeded.
struct MemWriter {
  int handle;
  uint64_t offset;
  bool failed;
};

void WriteBytes(MemWriter& writer, const void* bytes, uint64_t count) {
  if (writer.failed || count == 0) return;
  if (FileWriteAt(writer.handle, writer.offset, bytes, count) != int64_t(count)) writer.failed = true;
  writer.offset += count;
}

void WriteDouble(MemWriter& writer, double value) {
  unsigned char bytes[DoubleSize];
  std::memcpy(bytes, &value, sizeof bytes);
  WriteBytes(writer, bytes, sizeof bytes);
}

// One variable: its header, then its value.
void WriteEntry(MemWriter& writer, int slot) {
  const MemVariable& variable = MemVariableTable[slot];
  unsigned char header[MemEntrySize];
  EncodeEntry(variable, header);
  WriteBytes(writer, header, sizeof header);
  switch (variable.type) {
    case 'C': WriteBytes(writer, MemStorage + variable.value, variable.length + 1u); break;
    case 'D':
      MemNumbers[slot] = double(MemDayNumber(variable));
      WriteDouble(writer, MemNumbers[slot]);
      break;
    case 'L': {
      unsigned char byte = MemStorage[variable.value] == 'F' ? 0 : 1;  // any other letter is true
      WriteBytes(writer, &byte, 1);
      break;
    }
    case 'N': WriteDouble(writer, MemNumbers[slot]); break;
    default: break;
  }
}

// Every variable and the end byte into the open new file, flushed to disk.
bool WriteAllEntries(int handle) {
  MemWriter writer = {handle, 0, false};
  for (int slot = 0; slot < MemVariableCount; ++slot) WriteEntry(writer, slot);
  WriteBytes(writer, &MemFileEnd, 1);
  return !writer.failed && FileSync(handle) == 0;
}

// Creates the new file and opens it for writing; a MemResult and the
// handle.  The name was just given up to the backup: a file or link that
// took it since is never written into.
int OpenNewFile(const char* path, int* handle) {
  *handle = FileCreateNew(path);
  if (*handle < 0) return MemCreateFailed;
  if (FileClose(*handle) != 0) return MemCreateFailed;
  *handle = FileOpen(path, FileReadWrite);
  return *handle < 0 ? MemOpenFailed : MemDone;
}

// Takes the new file away and gives the backup the file's name again;
// false when the backup keeps its own name.
bool PutBackup(const char* path, const char* backup) {
  FileInfo info = {};
  FileStatus(path, &info);
  if (info.exists && FileDelete(path) != 0) return false;
  return FileRename(backup, path) == 0;
}

// The bytes of an entry's value, by its type byte.
uint64_t ValueSize(const unsigned char* header) {
  switch (header[TypeOffset]) {
    case TypeCharacter: return header[DecimalsOffset] * 256u + header[LengthOffset];
    case TypeDate: case TypeNumeric: return DoubleSize;
    case TypeLogical: return 1;
    default: return 0;
  }
}

// Walks the entry headers of an open file of size bytes up to the end byte.
bool EntriesEndWhole(int handle, uint64_t size) {
  uint64_t offset = 0;
  for (int entry = 0; entry < MemVariableCapacity; ++entry) {
    unsigned char header[MemEntrySize] = {};
    int64_t got = offset < size ? FileReadAt(handle, offset, header, MemEntrySize) : 0;
    if (got >= 1 && header[0] == MemFileEnd) return true;
    if (got != MemEntrySize) return false;
    offset += MemEntrySize + ValueSize(header);
    if (offset > size) return false;
  }
  return true;
}

}  // namespace

void ClearMemVariables() {
  MemModified = 0;
  MemReadOnly = 0;
  MemVariableCount = 0;
  std::memset(MemVariableTable, 0, sizeof MemVariableTable);
  for (double& number : MemNumbers) number = 0.0;
}

// Every entry up to the end byte, the end of the file or the 2048th.
bool ReadMemVariables(int handle, uint64_t size) {
  MemReader reader = {handle, 0, size, false};
  MemFill fill = {0, false};
  int slot = 0;
  while (slot < MemVariableCapacity && MemStorage != nullptr && !fill.ended && ReadEntry(reader, fill, slot))
    ++slot;
  MemVariableCount = slot;
  MemVariableTable[slot] = MemVariable{};
  return !reader.failed;
}

// A file that will not open for writing still loads, marked read-only.
int LoadMemFile(const char* path, uint64_t* size) {
  ClearMemVariables();
  FileInfo info = {};
  FileStatus(path, &info);
  if (!info.exists || info.isDirectory) return MemMissing;
  *size = info.size;
  if (info.size > MemFileSizeLimit) return MemTooLarge;
  int handle = info.readOnly ? -1 : FileOpen(path, FileReadWrite);
  if (handle < 0) {
    handle = FileOpen(path, FileReadOnly);
    if (handle < 0) return MemNotOpened;
    MemReadOnly = 1;
  }
  bool read = ReadMemVariables(handle, info.size);
  (void)FileClose(handle);  // opened for reading only: nothing is lost if the close fails
  if (read) return MemDone;
  // Part of the variables could be edited and written back without the rest.
  ClearMemVariables();
  return MemReadFailed;
}

// Backup first; the new file must be whole on the disk, or the backup
// becomes the file again.
int WriteMemFile(const char* path, const char* backup) {
  if (MemReadOnly != 0) return MemIsReadOnly;
  if (FileRename(path, backup) != 0) return MemRenameFailed;
  int handle = -1;
  int result = OpenNewFile(path, &handle);
  if (result == MemDone) {
    bool written = WriteAllEntries(handle);
    if (FileClose(handle) != 0 || !written) result = MemWriteFailed;
  }
  if (result != MemDone && !PutBackup(path, backup)) result |= MemOriginalInBackup;
  return result;
}

bool MemFileIsWhole(const char* path) {
  FileInfo info = {};
  FileStatus(path, &info);
  if (!info.exists || info.isDirectory) return false;
  int handle = FileOpen(path, FileReadOnly);
  if (handle < 0) return false;
  bool whole = EntriesEndWhole(handle, info.size);
  (void)FileClose(handle);  // only read
  return whole;
}

int32_t DayNumberOfDouble(double value) {
  if (!std::isfinite(value)) return 0;
  double whole = std::trunc(value);
  if (whole < double(INT32_MIN) || whole > double(INT32_MAX)) return 0;
  return static_cast<int32_t>(whole);
}

char* MemText(const MemVariable& variable) {
  return reinterpret_cast<char*>(MemStorage + variable.value);
}

int32_t MemDayNumber(const MemVariable& variable) {
  int32_t dayNumber = 0;
  std::memcpy(&dayNumber, MemStorage + variable.value, sizeof dayNumber);
  return dayNumber;
}

void SetMemDayNumber(const MemVariable& variable, int32_t dayNumber) {
  std::memcpy(MemStorage + variable.value, &dayNumber, sizeof dayNumber);
}
