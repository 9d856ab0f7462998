// Reading memo files: the file's kind and block size from its header, a
// memo's place and length from its block, and its bytes.
#include "tables/memo.h"
#include <cstdio>
#include <cstring>
#include "platform/files.h"
#include "platform/process.h"
#include "tables/dbf.h"
#include "tables/dialect.h"
#include "tables/fieldtypes.h"

namespace {

constexpr uint32_t Dbase3BlockSize = 512;
constexpr int HeaderBytes = 512;
constexpr unsigned char MemoEnd = 0x1A;
// ReadFromFile and WriteMemoBytes cut every transfer into powers of two up to this size. It must
// itself be a power of two, because HighestPowerAtMost and AlignedPiece reach it by doubling.
constexpr uint32_t ChunkLimit = 32768;  // the largest piece asked of the file access at once
constexpr int NameLimit = 40;

uint32_t Little32(const unsigned char* b) {
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
uint32_t Big32(const unsigned char* b) {
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

bool IsFoxId(unsigned char id) {
  return id == 0xF5 || id == 0xFB || id == 0x30 || id == 0x31 || id == 0x32;
}

// The .DBT block size: the header's word at 20 when it is a whole number of
// 512-byte sectors (dBASE IV writes it), else 512 (dBASE III leaves zeros).
uint32_t DbtBlockSize(const unsigned char* header) {
  uint32_t size = uint32_t(header[20]) | uint32_t(header[21]) << 8;
  // Bytes 00h 04h give 1024, which is taken; a word of 1000 is no multiple of 512 and falls back
  // to 512. The result is never 0, so callers can divide by it.
  return size != 0 && size % Dbase3BlockSize == 0 ? size : Dbase3BlockSize;
}

bool EndsWithFpt(const char* name) {
  size_t n = std::strlen(name);
  if (n < 4) return false;
  const char* tail = name + n - 4;
  return tail[0] == '.' && (tail[1] | 0x20) == 'f' && (tail[2] | 0x20) == 'p' &&
         (tail[3] | 0x20) == 't';
}

// The largest power of two at most limit that divides offset (any when it is 0).
uint32_t AlignedPiece(uint64_t offset, uint32_t limit) {
  uint32_t piece = 1;
  while (piece < limit && offset % (uint64_t(piece) * 2) == 0 && piece * 2 <= limit) piece *= 2;
  return piece;
}

// Gives 1 for n = 0 as well, so the transfer loops call it only while bytes are left.
uint32_t HighestPowerAtMost(uint32_t n) {
  uint32_t p = 1;
  while (p * 2 <= n && p * 2 <= ChunkLimit) p *= 2;
  return p;
}

// dBASE III text runs to the first 1Ah, or to the end of the file.
int FindTextEnd(const MemoFile& file, uint64_t start, uint32_t* length) {
  unsigned char piece[ChunkLimit];
  uint64_t at = start;
  while (at < file.size) {
    uint64_t left = file.size - at;
    uint32_t count = HighestPowerAtMost(left > ChunkLimit ? ChunkLimit : uint32_t(left));
    uint32_t aligned = AlignedPiece(at, ChunkLimit);
    if (count > aligned) count = aligned;
    if (!ReadMemoBytes(file, at, piece, count)) return MemoReadFailed;
    const void* end = std::memchr(piece, MemoEnd, count);
    if (end != nullptr) {
      at += uint64_t(static_cast<const unsigned char*>(end) - piece);
      break;
    }
    at += count;
  }
  if (at - start > UINT32_MAX) return MemoTooLarge;
  *length = uint32_t(at - start);
  return MemoFound;
}

// The eight bytes that open a block, zeros past the end of the file.
bool ReadBlockHead(const MemoFile& file, uint64_t offset, unsigned char* head) {
  std::memset(head, 0, 8);
  uint64_t count = file.size - offset < 8 ? file.size - offset : 8;
  return ReadMemoBytes(file, offset, head, uint32_t(count));
}

void PutLittle32(unsigned char* b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
}
void PutBig32(unsigned char* b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

}  // namespace

unsigned char* MemoBlocksFor(const MemoFile& file, const unsigned char* bytes, uint32_t length,
                             uint32_t foxType, uint32_t* blocks) {
  // dBASE III memos end with 1Ah 1Ah.  dBASE IV ones are measured by their
  // head, but the program that writes them puts 1Fh after the text (as in
  // every block of the dBASE IV fixture), where readers that look for an
  // end rather than at the length stop.
  bool headed = file.kind != MemoDbase3, ended = file.kind != MemoFox;
  // The sum is 64-bit so that a length near the 32-bit limit cannot wrap. With 512-byte blocks,
  // 510 bytes of dBASE III text and the two end bytes fill one block exactly; 511 bytes take two
  // blocks.
  uint64_t stored = uint64_t(length) + (headed ? 8 : 0) + (ended ? 2 : 0);
  uint64_t count = (stored + file.blockSize - 1) / file.blockSize;
  // This limit also keeps length + 8 below within 32 bits.
  if (count * file.blockSize > UINT32_MAX) return nullptr;
  auto* out = static_cast<unsigned char*>(AllocateMemory(size_t(count * file.blockSize)));
  if (out == nullptr) return nullptr;
  if (file.kind == MemoFox) {
    PutBig32(out, foxType);
    PutBig32(out + 4, length);
  } else if (file.kind == MemoDbase4) {
    out[0] = out[1] = 0xFF;
    out[2] = 0x08;
    // The dBASE IV length includes the eight head bytes but not the two 1Fh: 100 bytes of text
    // store 108. The FoxPro length above counts the data alone.
    PutLittle32(out + 4, length + 8);
  }
  std::memcpy(out + (headed ? 8 : 0), bytes, length);
  unsigned char end = headed ? 0x1F : MemoEnd;
  if (ended) out[(headed ? 8 : 0) + length] = out[(headed ? 8 : 0) + length + 1] = end;
  *blocks = uint32_t(count);
  return out;
}

// The inverse of MemoBlockOfField. In a field ten wide, block 37 becomes eight blanks and "37";
// block 0 becomes ten blanks, which read back as MemoNone.
void PutMemoPointer(unsigned char* field, unsigned width, uint32_t block) {
  if (width == 4) {
    PutLittle32(field, block);
    return;
  }
  char digits[24];
  if (block == 0) std::snprintf(digits, sizeof digits, "%*s", int(width), "");
  else std::snprintf(digits, sizeof digits, "%*u", int(width), block);
  size_t n = std::strlen(digits);
  std::memcpy(field, digits + (n > width ? n - width : 0), n < width ? n : width);
}

// The handle must be open for writing. On failure the pieces already written stay in the file. The
// read window is not updated, so a file being written should carry no window.
bool WriteMemoBytes(const MemoFile& file, uint64_t offset, const unsigned char* bytes,
                    uint64_t count) {
  while (count > 0) {
    uint32_t piece = AlignedPiece(offset, HighestPowerAtMost(count > ChunkLimit ? ChunkLimit
                                                                                : uint32_t(count)));
    if (WriteBlock(file.handle, piece, int64_t(offset / piece) + 1, bytes) != piece) return false;
    bytes += piece;
    offset += piece;
    count -= piece;
  }
  return true;
}

uint32_t FirstFreeMemoBlock(const MemoFile& file, const unsigned char* header) {
  uint32_t next = file.kind == MemoFox ? Big32(header) : Little32(header);
  // Rounds a partly filled last block up: 1300 bytes in 512-byte blocks give 3, so a header saying
  // 2 is overruled. A header number beyond the end of the file is kept.
  uint64_t used = (file.size + file.blockSize - 1) / file.blockSize;
  // Block 0 holds the header and means "no memo" in a field, so it is never handed out, even for
  // an empty file.
  if (used < 1) used = 1;
  return next >= used ? next : uint32_t(used);
}

int WriteNextFreeBlock(const MemoFile& file, uint32_t next) {
  unsigned char word[4];
  if (file.kind == MemoFox) PutBig32(word, next);
  else PutLittle32(word, next);
  // Piece 1 of four bytes is offset 0; the block size further on in the header is left as it
  // stands.
  if (WriteBlock(file.handle, 4, 1, word) != 4) return MemoWriteFailed;
  return FlushFile(file.handle) == 0 ? MemoFound : MemoWriteFailed;
}

namespace {

}  // namespace

bool IsMemoType(char type) {
  // The answer follows the current table's dialect, so the same letter can change its meaning once
  // another table is loaded.
  return FieldTypeOf(type, CurrentDialect()).encoding == EncodingMemoPointer;
}

bool MemoFileName(const char* tableName, unsigned char idByte, char* memo, int size) {
  if (!MemoName(tableName, memo, size)) return false;
  if (!IsFoxId(idByte)) return true;
  size_t n = std::strlen(memo);
  // Both extensions have three letters, so the name keeps its length and its terminator.
  std::memcpy(memo + n - 3, "FPT", 3);
  return true;
}

int MemoBlockOfField(const unsigned char* field, unsigned width, uint32_t* block) {
  if (width == 4) {
    *block = Little32(field);
    return *block == 0 ? MemoNone : MemoFound;
  }
  unsigned i = 0;
  while (i < width && (field[i] == ' ' || field[i] == 0)) ++i;
  if (i == width) return MemoNone;
  uint64_t value = 0;
  for (; i < width && field[i] >= '0' && field[i] <= '9'; ++i) {
    value = value * 10 + unsigned(field[i] - '0');
    // Tested after every digit, so a long run of digits cannot wrap the 64-bit value either.
    if (value > UINT32_MAX) return MemoPointerNotNumber;
  }
  while (i < width && (field[i] == ' ' || field[i] == 0)) ++i;
  // Anything after the number but blanks or zero bytes makes the field invalid: "12 4" stops at
  // the 4 and is refused, not read as 12.
  if (i != width) return MemoPointerNotNumber;
  *block = uint32_t(value);
  return value == 0 ? MemoNone : MemoFound;
}

int OpenMemoFile(const char* memo, unsigned char idByte, MemoFile* file) {
  *file = {-1, MemoDbase3, Dbase3BlockSize, 0, nullptr};
  FileInfo info{};
  FileStatus(memo, &info);
  if (!info.exists || info.isDirectory) return MemoFileMissing;
  int handle = OpenForReading(memo);
  if (handle < 0) return MemoReadFailed;
  unsigned char header[HeaderBytes] = {};
  // Only a negative result is a failure. The buffer starts as zeros, so header bytes that are not
  // read count as 0 and lead to the 512-byte default.
  if (ReadBlock(handle, HeaderBytes, 1, header) < 0) {
    (void)CloseFile(handle);
    return MemoReadFailed;
  }
  file->handle = handle;
  file->size = info.size;
  if (EndsWithFpt(memo) || IsFoxId(idByte)) {
    file->kind = MemoFox;
    // Big-endian, unlike the .DBT word: 00h 40h is 64 bytes.
    file->blockSize = uint32_t(header[6]) << 8 | header[7];
    if (file->blockSize == 0) file->blockSize = Dbase3BlockSize;
  } else {
    bool sized = (header[20] | header[21]) != 0;  // dBASE IV writes its block size
    // Any nonzero size word makes the file dBASE IV, even one that DbtBlockSize rejects in favour
    // of 512.
    file->kind = idByte == 0x8B || sized ? MemoDbase4 : MemoDbase3;
    file->blockSize = DbtBlockSize(header);
  }
  return MemoFound;
}

void CloseMemoFile(MemoFile* file) {
  if (file->handle >= 0) (void)CloseFile(file->handle);
  // A second close is then harmless. Kind, block size and file size stay valid, and AppendMemo
  // goes on using them.
  file->handle = -1;
}

int LocateMemo(const MemoFile& file, uint32_t block, uint64_t* offset, uint32_t* length,
               bool* binary) {
  uint32_t type = 1;
  int result = LocateTypedMemo(file, block, offset, length, &type);
  *binary = type != 1;
  return result;
}

// Makes the same tests as LocateTypedMemo, so a change to one belongs in the other.
int CheckMemoBlock(const MemoFile& file, uint32_t block) {
  uint64_t start = uint64_t(block) * file.blockSize;
  if (block == 0 || start >= file.size) return MemoBeyondEnd;
  unsigned char head[8];
  if (!ReadBlockHead(file, start, head)) return MemoReadFailed;
  uint64_t dataLength = 0;
  if (file.kind == MemoFox) {
    if (Big32(head) > 2) return MemoBlockDamaged;
    dataLength = Big32(head + 4);
  } else if (head[0] == 0xFF && head[1] == 0xFF && head[2] == 0x08 && head[3] == 0x00) {
    if (Little32(head + 4) < 8) return MemoBlockDamaged;
    dataLength = Little32(head + 4) - 8;
  } else {
    return MemoFound;  // dBASE III text has no head to be damaged
  }
  // A block at 1024 with 500 data bytes needs a file of at least 1532 bytes.
  return start + 8 + dataLength > file.size ? MemoBlockDamaged : MemoFound;
}

int LocateTypedMemo(const MemoFile& file, uint32_t block, uint64_t* offset, uint32_t* length,
                    uint32_t* foxType) {
  uint64_t start = uint64_t(block) * file.blockSize;
  *foxType = 1;
  if (block == 0 || start >= file.size) return MemoBeyondEnd;
  unsigned char head[8];
  if (!ReadBlockHead(file, start, head)) return MemoReadFailed;
  uint64_t dataAt = start + 8, dataLength = 0;
  if (file.kind == MemoFox) {
    uint32_t type = Big32(head);
    *foxType = type;
    dataLength = Big32(head + 4);
    if (type > 2) return MemoBlockDamaged;
  } else if (head[0] == 0xFF && head[1] == 0xFF && head[2] == 0x08 && head[3] == 0x00) {
    uint32_t stored = Little32(head + 4);  // counts the eight bytes before the data
    // Without this test the subtraction below would wrap to a huge length.
    if (stored < 8) return MemoBlockDamaged;
    dataLength = stored - 8;
  } else {
    *offset = start;
    // Chosen by the block's first bytes, not by file.kind: a headless block in a dBASE IV file is
    // read as text too.
    return FindTextEnd(file, start, length);
  }
  if (dataAt + dataLength > file.size) return MemoBlockDamaged;
  *offset = dataAt;
  *length = uint32_t(dataLength);
  return MemoFound;
}

namespace {

// Reading 600 bytes at 1544 takes pieces of 8, 16, 32, 64, 128 and 256 up to offset 2048, then 64
// and 32.
bool ReadFromFile(const MemoFile& file, uint64_t offset, unsigned char* buffer, uint32_t count) {
  while (count > 0) {
    uint32_t piece = AlignedPiece(offset, HighestPowerAtMost(count));
    int64_t n = int64_t(offset / piece) + 1;
    if (ReadBlock(file.handle, piece, n, buffer) < 0) return false;
    buffer += piece;
    offset += piece;
    count -= piece;
  }
  return true;
}

// Fills the window from the 4 KiB boundary at or before offset.
bool FillWindow(const MemoFile& file, uint64_t offset) {
  MemoWindow& window = *file.window;
  // Offset 10000 starts the window at 8192. The aligned start lets the read begin with a piece of
  // up to 4096 bytes or more instead of creeping up from a tiny one.
  window.start = offset / 4096 * 4096;
  uint64_t left = file.size > window.start ? file.size - window.start : 0;
  window.length = uint32_t(left < window.capacity ? left : window.capacity);
  bool read = ReadFromFile(file, window.start, window.bytes, window.length);
  // An empty window keeps later reads from being served bytes of a failed fill.
  if (!read) window.length = 0;
  return read;
}

}  // namespace

bool ReadMemoBytes(const MemoFile& file, uint64_t offset, unsigned char* buffer, uint32_t count) {
  MemoWindow* window = file.window;
  // Large reads bypass the window and leave its contents in place for the small ones that follow.
  if (window == nullptr || count > window->capacity / 2) return ReadFromFile(file, offset, buffer, count);
  bool inside = offset >= window->start && offset + count <= window->start + window->length;
  if (!inside && !FillWindow(file, offset)) return false;
  // Even a fresh window can be too short for the range, as when it runs past the end of the file;
  // the file is then asked directly.
  if (offset + count > window->start + window->length) return ReadFromFile(file, offset, buffer, count);
  std::memcpy(buffer, window->bytes + (offset - window->start), count);
  return true;
}

int AppendMemo(const char* memo, unsigned char idByte, const unsigned char* bytes, uint32_t length,
               uint32_t* block) {
  MemoFile file;
  // Opened for reading only to learn kind, block size and size; the file is then reopened for
  // writing under the same MemoFile.
  int result = OpenMemoFile(memo, idByte, &file);
  if (result != MemoFound) return result;
  CloseMemoFile(&file);
  file.handle = OpenFile(memo, OpenReadWrite);
  if (file.handle < 0) return MemoWriteFailed;
  unsigned char header[4] = {};
  uint32_t count = 0;
  unsigned char* out = MemoBlocksFor(file, bytes, length, 1, &count);
  if (out == nullptr) result = MemoTooLarge;
  else if (ReadBlock(file.handle, 4, 1, header) != 4) result = MemoReadFailed;
  uint32_t first = result == MemoFound ? FirstFreeMemoBlock(file, header) : 0;
  if (result == MemoFound && uint64_t(first) + count > UINT32_MAX) result = MemoTooLarge;
  uint64_t at = uint64_t(first) * file.blockSize, bytesOut = uint64_t(count) * file.blockSize;
  // The data is flushed before the header moves. If the header write then fails, the old header
  // still stands, and FirstFreeMemoBlock steps over the new blocks by the file size.
  if (result == MemoFound && !(WriteMemoBytes(file, at, out, bytesOut) && FlushFile(file.handle) == 0))
    result = MemoWriteFailed;
  // For 600 bytes of dBASE III text, a file of 1300 bytes and a header saying 3, two blocks go to
  // offset 1536 and the header becomes 5.
  if (result == MemoFound) result = WriteNextFreeBlock(file, first + count);
  if (out != nullptr) ReleaseMemory(out);
  if (CloseFile(file.handle) != 0 && result == MemoFound) result = MemoWriteFailed;
  // Set only on full success; pointing the record's field at the block is left to the caller.
  if (result == MemoFound) *block = first;
  return result;
}
