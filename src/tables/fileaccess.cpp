// Positioned file access: open in four modes, read and write the n-th block
// of a file or the n-th record of a table, with read-ahead and write-behind
// for runs of consecutive transfers.
//
// Each handle opened here gets one slot of a small fixed table, with one
// buffer of BufferBytes allocated with the program. A slot's buffer is in
// one of three states:
//   empty        nothing buffered
//   read-ahead   the file's bytes [start, start + length) as last read,
//                patched by every later write through the handle
//   write-behind bytes for [start, start + length) not yet written
// Reads use a window only when they continue the previous read on the
// handle, and windows grow from ReadAheadFirst while the run goes on, so a
// random read costs one small system call and always reaches the disk.
// Writes are held back only when they continue the previous write, and
// never on a shared open (the record commands' handle): a record the user
// changes is on the disk before the next key is read, whatever he changed
// just before it. A read first writes what its handle holds back. Two handles on
// one file are not buffered at all, and every open writes everything held
// back, so no handle reads stale bytes.
#include <cstring>
#include "platform/directory.h"
#include "platform/files.h"
#include "platform/process.h"
#include "tables/dbf.h"

namespace {

constexpr int BufferSlotCount = 6;
constexpr uint64_t BufferBytes = 256 * 1024;
constexpr uint64_t ReadAheadFirst = 4096;
constexpr int IdentitySize = 512;
constexpr uint64_t MaxTransfer = 0xFFFF;
constexpr uint64_t WriteBackBytes = 8u << 20;  // a run's write-back starts every 8 MiB
constexpr uint64_t MaxOffset = (uint64_t(1) << 62);  // far below what pread refuses

enum BufferState : int { BufferEmpty, BufferReadAhead, BufferWriteBehind };
enum AccessKind : int { AccessNone, AccessRead, AccessWrite };

struct HandleBuffer {
  int handle;                   // -1 when the slot is free
  bool unbuffered;              // another handle reaches the same file
  bool readOnly;                // opened for reading: writes fail at once, never later
  bool writeThrough;            // shared open: every write reaches the disk at once
  bool failed;                  // a held-back write failed, not yet reported
  bool windowAtEnd;             // the read-ahead window reached the end of the file
  int state;                    // BufferState
  int lastAccess;               // AccessKind of the previous transfer
  uint64_t start;               // bytes: file offset of the buffer's first byte
  uint64_t length;              // bytes of the buffer in use
  uint64_t lastEnd;             // bytes: offset just after the previous transfer
  uint64_t readAhead;           // bytes the next window fetches
  uint64_t unsentFrom;          // bytes: first written byte whose write-back has not begun
  uint64_t unsent;              // bytes written since then
  char identity[IdentitySize];  // the file's full resolved name
};

HandleBuffer Slots[BufferSlotCount];
unsigned char SlotData[BufferSlotCount][BufferBytes];
bool SlotsReady = false;
bool EndHookRegistered = false;

// Marks every slot free, once.
void PrepareSlots() {
  if (SlotsReady) return;
  for (HandleBuffer& slot : Slots) slot.handle = -1;
  SlotsReady = true;
}

// The slot of a handle, or nullptr when the handle is not buffered.
HandleBuffer* FindSlot(int handle) {
  PrepareSlots();
  if (handle < 0) return nullptr;
  for (HandleBuffer& slot : Slots)
    if (slot.handle == handle) return &slot;
  return nullptr;
}

unsigned char* DataOf(const HandleBuffer* slot) { return SlotData[slot - Slots]; }

// A long run of held-back writes has the disk start on every few MiB of it,
// so that the flush at its end (a restructure's, a pack's) waits for little.
void StartWriteBack(HandleBuffer* slot) {
  if (slot->unsent == 0 || slot->unsentFrom + slot->unsent != slot->start) {
    slot->unsentFrom = slot->start;
    slot->unsent = 0;
  }
  slot->unsent += slot->length;
  if (slot->unsent < WriteBackBytes) return;
  FileStartWriteBack(slot->handle, slot->unsentFrom, slot->unsent);
  slot->unsentFrom += slot->unsent;
  slot->unsent = 0;
}

// Writes the bytes a slot holds back; a failure is remembered for the next report.
int WriteHeldBack(HandleBuffer* slot) {
  int rc = 0;
  if (slot->state == BufferWriteBehind && slot->length > 0) {
    int64_t written = FileWriteAt(slot->handle, slot->start, DataOf(slot), slot->length);
    if (written < 0 || uint64_t(written) != slot->length) {
      slot->failed = true;
      rc = -1;
    } else {
      StartWriteBack(slot);
    }
  }
  if (slot->state == BufferWriteBehind) {
    slot->state = BufferEmpty;
    slot->length = 0;
  }
  return rc;
}

// Forgets a slot's read-ahead window (its bytes may no longer be the file's).
void DropWindow(HandleBuffer* slot) {
  if (slot->state != BufferReadAhead) return;
  slot->state = BufferEmpty;
  slot->length = 0;
}

// Writes held-back bytes of every slot before the program ends.
void FlushAtEnd() { FlushAllFiles(); }

// Drops "." parts, empty parts and each ".." with the part before it, so
// that two spellings of one absolute name compare equal.
void NormalizePath(char* path) {
  char* out = path;
  for (const char* part = path; *part != 0;) {
    while (*part == '/') ++part;
    const char* end = part;
    while (*end != 0 && *end != '/') ++end;
    size_t length = size_t(end - part);
    if (length == 2 && part[0] == '.' && part[1] == '.') {
      while (out > path && *--out != '/') {}
    } else if (length > 0 && !(length == 1 && part[0] == '.')) {
      *out++ = '/';
      std::memmove(out, part, length);
      out += length;
    }
    part = end;
  }
  if (out == path) *out++ = '/';
  *out = 0;
}

// The file's full name, spelled one way, to tell files apart.
void FileIdentity(const char* path, char* identity, int size) {
  char resolved[IdentitySize];
  if (!ResolveFileName(path, resolved, sizeof resolved)) {
    std::strncpy(resolved, path, sizeof resolved - 1);
    resolved[sizeof resolved - 1] = 0;
  }
  identity[0] = 0;
  if (resolved[0] != '/' && GetCurrentDirectory(identity, size) != 0) identity[0] = 0;
  int used = int(std::strlen(identity));
  if (resolved[0] != '/' && used + 1 < size) identity[used++] = '/';
  if (used < size) {
    std::strncpy(identity + used, resolved, size_t(size - used - 1));
    identity[size - 1] = 0;
  }
  NormalizePath(identity);
}

// Stops buffering on every slot: used when a handle cannot be told apart.
void UnbufferAll() {
  for (HandleBuffer& slot : Slots) {
    if (slot.handle < 0) continue;
    (void)WriteHeldBack(&slot);
    DropWindow(&slot);
    slot.unbuffered = true;
  }
}

// A free slot, or nullptr when all are taken.
HandleBuffer* FindFreeSlot() {
  for (HandleBuffer& slot : Slots)
    if (slot.handle == -1) return &slot;
  return nullptr;
}

// Unbuffers a new slot and every other slot on the same file.
void UnbufferSameFile(HandleBuffer* slot) {
  for (HandleBuffer& other : Slots) {
    if (&other == slot || other.handle < 0) continue;
    if (std::strcmp(other.identity, slot->identity) != 0) continue;
    DropWindow(&other);
    other.unbuffered = slot->unbuffered = true;
  }
}

// Gives a newly opened handle a slot; a second handle on a file unbuffers both.
void ClaimSlot(int handle, const char* path, bool readOnly) {
  // A slot still naming this handle was closed behind our back: what it
  // holds belongs to another file and must not reach this one.
  HandleBuffer* stale = FindSlot(handle);
  if (stale != nullptr) stale->handle = -1;
  FlushAllFiles();
  HandleBuffer* slot = FindFreeSlot();
  if (slot == nullptr) { UnbufferAll(); return; }
  *slot = HandleBuffer{};
  slot->handle = handle;
  slot->readOnly = readOnly;
  slot->readAhead = ReadAheadFirst;
  FileIdentity(path, slot->identity, IdentitySize);
  UnbufferSameFile(slot);
  if (!EndHookRegistered) { AtProgramEnd(FlushAtEnd); EndHookRegistered = true; }
}

// Serves a read from the window when it lies inside it (or ends with the file).
bool ReadFromWindow(HandleBuffer* slot, uint64_t offset, void* buffer, uint64_t count,
                    int64_t* got) {
  if (slot->state != BufferReadAhead || offset < slot->start) return false;
  uint64_t end = slot->start + slot->length;
  if (offset + count > end && !slot->windowAtEnd) return false;
  uint64_t available = offset >= end ? 0 : end - offset;
  uint64_t take = count < available ? count : available;
  std::memcpy(buffer, DataOf(slot) + (offset - slot->start), take);
  *got = int64_t(take);
  return true;
}

// Fills the window from offset with at least count bytes where the file
// has them, growing it while the run of reads goes on; the bytes read, -1.
int64_t FillWindow(HandleBuffer* slot, uint64_t offset, uint64_t count) {
  uint64_t fetch = slot->readAhead > count ? slot->readAhead : count;
  if (fetch > BufferBytes) fetch = BufferBytes;
  slot->state = BufferEmpty;
  int64_t got = FileReadAt(slot->handle, offset, DataOf(slot), fetch);
  if (got < 0) return -1;
  slot->state = BufferReadAhead;
  slot->start = offset;
  slot->length = uint64_t(got);
  slot->windowAtEnd = uint64_t(got) < fetch;
  if (slot->readAhead < BufferBytes) slot->readAhead *= 2;
  return got;
}

// Fills the window from offset and serves the read from it.
int64_t ReadIntoWindow(HandleBuffer* slot, uint64_t offset, void* buffer, uint64_t count) {
  int64_t got = FillWindow(slot, offset, count);
  if (got < 0) return -1;
  uint64_t take = count < uint64_t(got) ? count : uint64_t(got);
  std::memcpy(buffer, DataOf(slot), take);
  return int64_t(take);
}

// Reads count bytes at offset through the handle's slot when it has one.
int64_t TransferIn(int handle, uint64_t offset, void* buffer, uint64_t count) {
  HandleBuffer* slot = FindSlot(handle);
  if (slot == nullptr || slot->unbuffered) return FileReadAt(handle, offset, buffer, count);
  (void)WriteHeldBack(slot);
  int64_t got = 0;
  bool sequential = slot->lastAccess == AccessRead && slot->lastEnd == offset;
  // Only a read that continues the run uses the window: any other read goes
  // to the disk, so what another program changed meanwhile is seen.
  if (sequential && ReadFromWindow(slot, offset, buffer, count, &got)) {
  } else if (sequential) {
    got = ReadIntoWindow(slot, offset, buffer, count);
  } else {
    slot->readAhead = ReadAheadFirst;
    got = FileReadAt(handle, offset, buffer, count);
  }
  slot->lastAccess = AccessRead;
  slot->lastEnd = offset + count;
  return got;
}

// Copies written bytes into the part of the read-ahead window they overlap.
void PatchWindow(HandleBuffer* slot, uint64_t offset, const void* buffer, uint64_t count) {
  if (slot->state != BufferReadAhead) return;
  slot->windowAtEnd = false;  // the write may have made the file longer
  uint64_t end = slot->start + slot->length;
  uint64_t from = offset > slot->start ? offset : slot->start;
  uint64_t to = offset + count < end ? offset + count : end;
  if (from >= to) return;
  std::memcpy(DataOf(slot) + (from - slot->start),
              static_cast<const unsigned char*>(buffer) + (from - offset), to - from);
}

// Adds a write to the held-back bytes when it continues them and fits.
bool AppendHeldBack(HandleBuffer* slot, uint64_t offset, const void* buffer, uint64_t count) {
  if (slot->state != BufferWriteBehind) return false;
  if (offset != slot->start + slot->length || slot->length + count > BufferBytes) return false;
  std::memcpy(DataOf(slot) + slot->length, buffer, count);
  slot->length += count;
  return true;
}

// Writes count bytes at offset, held back when they continue the previous write.
int64_t TransferOut(int handle, uint64_t offset, const void* buffer, uint64_t count) {
  HandleBuffer* slot = FindSlot(handle);
  if (slot == nullptr || slot->unbuffered) return FileWriteAt(handle, offset, buffer, count);
  bool sequential = slot->lastAccess == AccessWrite && slot->lastEnd == offset;
  slot->lastAccess = AccessWrite;
  slot->lastEnd = offset + count;
  if (AppendHeldBack(slot, offset, buffer, count)) return int64_t(count);
  bool earlierFailed = WriteHeldBack(slot) != 0;
  PatchWindow(slot, offset, buffer, count);
  if (sequential && !slot->readOnly && !slot->writeThrough) {
    slot->state = BufferWriteBehind;
    slot->start = offset;
    slot->length = count;
    std::memcpy(DataOf(slot), buffer, count);
    return earlierFailed ? -1 : int64_t(count);
  }
  int64_t written = FileWriteAt(handle, offset, buffer, count);
  return earlierFailed ? -1 : written;
}

// The offset base + size * (n - 1), false when it lies beyond any file.
bool ComputeOffset(uint64_t base, uint64_t size, uint64_t n, uint64_t* offset) {
  uint64_t product = 0;
  if (__builtin_mul_overflow(size, n - 1, &product)) return false;
  if (__builtin_add_overflow(product, base, offset)) return false;
  return *offset <= MaxOffset;
}

}  // namespace

// Opens in one of the five modes; any other mode opens nothing.
int OpenFile(const char* path, int mode) {
  int handle = -1;
  switch (mode) {
    case OpenReadOnly: handle = FileOpen(path, FileReadOnly); break;
    case OpenWriteOnly: handle = FileOpen(path, FileWriteOnly); break;
    case OpenReadWrite: handle = FileOpen(path, FileReadWrite); break;
    case OpenCreate: handle = FileCreate(path); break;
    case OpenCreateNew: handle = FileCreateNew(path); break;
    default: return -1;
  }
  if (handle >= 0) ClaimSlot(handle, path, mode == OpenReadOnly);
  return handle;
}

// Read and write; Linux has no sharing request to make, so the flag changes nothing.
int OpenShared(const char* path, int shareFlag) {
  (void)shareFlag;
  int handle = OpenFile(path, OpenReadWrite);
  HandleBuffer* slot = handle >= 0 ? FindSlot(handle) : nullptr;
  if (slot != nullptr) slot->writeThrough = true;
  return handle;
}

// Read only, for tables the user may not write.
int OpenForReading(const char* path) { return OpenFile(path, OpenReadOnly); }

// Writes what is held back, then closes; the standard devices stay open.
int CloseFile(int handle) {
  if (handle <= 4) return 0;
  int rc = 0;
  HandleBuffer* slot = FindSlot(handle);
  if (slot != nullptr) {
    if (WriteHeldBack(slot) != 0 || slot->failed) rc = -1;
    slot->handle = -1;
  }
  if (FileClose(handle) != 0) rc = -1;
  return rc;
}

// Writes what is held back and syncs; reports each failed write-behind once.
int FlushFile(int handle) {
  int rc = 0;
  HandleBuffer* slot = FindSlot(handle);
  if (slot != nullptr) {
    (void)WriteHeldBack(slot);
    if (slot->failed) rc = -1;
    slot->failed = false;
  }
  if (FileSync(handle) != 0) rc = -1;
  return rc;
}

// Writes every slot's held-back bytes; failures wait for their handle's report.
void FlushAllFiles() {
  PrepareSlots();
  for (HandleBuffer& slot : Slots)
    if (slot.handle >= 0) (void)WriteHeldBack(&slot);
}

// Changes the length with nothing held back and no window left to go stale.
int SetFileLength(int handle, uint64_t length) {
  HandleBuffer* slot = FindSlot(handle);
  int rc = 0;
  if (slot != nullptr) {
    if (WriteHeldBack(slot) != 0) rc = -1;
    DropWindow(slot);
  }
  if (FileSetLength(handle, length) != 0) rc = -1;
  return rc;
}

// Reads the n-th block of size bytes; the buffer's unread rest is zero.
int64_t ReadBlock(int handle, int64_t size, int64_t n, void* buffer) {
  if (size < 1) return -2;
  if (n < 1) return -3;
  uint64_t offset = 0;
  if (handle < 0 || !ComputeOffset(0, uint64_t(size), uint64_t(n), &offset)) return -4;
  uint64_t count = uint64_t(size) & MaxTransfer;
  std::memset(buffer, 0, count);
  if (count == 0) return 0;
  int64_t got = TransferIn(handle, offset, buffer, count);
  return got < 0 ? -1 : got;
}

// Writes the n-th block of size bytes.
int64_t WriteBlock(int handle, int64_t size, int64_t n, const void* buffer) {
  if (size < 1) return -2;
  if (n < 1) return -3;
  uint64_t offset = 0;
  if (handle < 0 || !ComputeOffset(0, uint64_t(size), uint64_t(n), &offset)) return -4;
  uint64_t count = uint64_t(size) & MaxTransfer;
  if (count == 0) return 0;
  int64_t written = TransferOut(handle, offset, buffer, count);
  return written < 0 ? -1 : written;
}

// Reads record n of a table; refused (0) for impossible lengths and positions.
int64_t ReadRecord(int handle, int64_t recordLength, int64_t n, void* buffer,
                   uint64_t headerLength) {
  uint64_t offset = 0;
  if (recordLength < 1 || n < 1 || handle < 0) return 0;
  if (!ComputeOffset(headerLength, uint64_t(recordLength), uint64_t(n), &offset)) return 0;
  uint64_t count = uint64_t(recordLength) & MaxTransfer;
  std::memset(buffer, 0, count);
  if (count == 0) return 0;
  int64_t got = TransferIn(handle, offset, buffer, count);
  return got < 0 ? -1 : got;
}

// Writes record n of a table; refused (0) as ReadRecord is.
int64_t WriteRecord(int handle, int64_t recordLength, int64_t n, const void* buffer,
                    uint64_t headerLength) {
  uint64_t offset = 0;
  if (recordLength < 1 || n < 1 || handle < 0) return 0;
  if (!ComputeOffset(headerLength, uint64_t(recordLength), uint64_t(n), &offset)) return 0;
  uint64_t count = uint64_t(recordLength) & MaxTransfer;
  if (count == 0) return 0;
  int64_t written = TransferOut(handle, offset, buffer, count);
  return written < 0 ? -1 : written;
}

// Serves whole records from the window, refilling it from record n when
// the run left it or record n is not wholly inside.
int64_t ReadRecordsInPlace(int handle, int64_t recordLength, int64_t n, uint64_t headerLength,
                           uint32_t most, const unsigned char** records) {
  *records = nullptr;
  uint64_t offset = 0;
  if (recordLength < 1 || uint64_t(recordLength) > MaxTransfer || n < 1 || most == 0) return 0;
  if (!ComputeOffset(headerLength, uint64_t(recordLength), uint64_t(n), &offset)) return 0;
  HandleBuffer* slot = FindSlot(handle);
  if (slot == nullptr || slot->unbuffered) return 0;
  (void)WriteHeldBack(slot);
  uint64_t length = uint64_t(recordLength);
  bool sequential = slot->lastAccess == AccessRead && slot->lastEnd == offset;
  bool inside = sequential && slot->state == BufferReadAhead && offset >= slot->start &&
                offset + length <= slot->start + slot->length;
  if (!inside) {
    if (!sequential) slot->readAhead = ReadAheadFirst;
    if (FillWindow(slot, offset, length) < 0) {
      slot->lastAccess = AccessNone;
      return -1;
    }
  }
  uint64_t whole = (slot->start + slot->length - offset) / length;
  if (whole == 0) {
    slot->lastAccess = AccessRead;  // ReadRecord goes on from the same window
    slot->lastEnd = offset;
    return 0;
  }
  if (whole > most) whole = most;
  *records = DataOf(slot) + (offset - slot->start);
  slot->lastAccess = AccessRead;
  slot->lastEnd = offset + whole * length;
  return int64_t(whole);
}
