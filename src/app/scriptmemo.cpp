// Reading memo texts by block number.
//
// .DBT of dBASE III: block 0 holds the next free block; each text starts
// at its block (512 bytes) and ends at the first 1Ah.
// .DBT of dBASE IV: OFFSET 20 SIZE 2 the block size (little-endian; 0 is
// 512); a text block starts FF FF 08 00 and a 4-byte length that counts
// those 8 bytes too.
// .FPT of FoxPro: OFFSET 6 SIZE 2 the block size (big-endian); each text
// block starts with a 4-byte type and a 4-byte length, both big-endian.
#include "app/scriptmemo.h"

#include <cstdint>
#include <cstring>

#include "app/scriptcommands.h"
#include "app/scriptcopy.h"
#include "tables/dbf.h"

namespace {

constexpr uint32_t DbaseBlockBytes = 512;
constexpr size_t ReadPieceBytes = 512;

struct MemoFile {
  int handle;           // the open memo file, or -1
  bool foxPro;          // an .FPT
  uint32_t blockBytes;  // bytes a block
};

MemoFile Memo = {-1, false, DbaseBlockBytes};

// True when the current table has a memo field.
bool HasMemoFields() {
  for (int slot = 0; slot < CountLayoutFields(); ++slot)
    if (Structure.Descriptors[slot].type == 'M') return true;
  return false;
}

// Reads count bytes at offset; the bytes read.
size_t ReadAt(uint64_t offset, unsigned char* bytes, size_t count) {
  int64_t got = ReadRecord(Memo.handle, int64_t(count), 1, bytes, offset);
  return got > 0 ? size_t(got) : 0;
}

uint32_t BigEndian32(const unsigned char* b) {
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

// Reads the header's block size.
void ReadBlockSize() {
  unsigned char head[24] = {};
  (void)ReadAt(0, head, sizeof head);
  uint32_t size = Memo.foxPro ? uint32_t(head[6]) << 8 | head[7] : uint32_t(head[20] | head[21] << 8);
  Memo.blockBytes = size != 0 ? size : DbaseBlockBytes;
  if (!Memo.foxPro && Structure.Header.idByte == IdWithMemo) Memo.blockBytes = DbaseBlockBytes;
}

// True for the table ids of Visual FoxPro, whose memo fields hold their
// block number as four bytes.
bool BinaryBlockNumbers() {
  unsigned char id = Structure.Header.idByte;
  return id == 0x30 || id == 0x31 || id == 0x32;
}

// The block number a field holds: digits (blanks around them), or four
// little-endian bytes in a Visual FoxPro field of four; 0 for none.
uint32_t BlockNumber(const unsigned char* field, size_t count) {
  if (count == 4 && BinaryBlockNumbers())
    return uint32_t(field[0] | field[1] << 8 | field[2] << 16) | uint32_t(field[3]) << 24;
  uint32_t block = 0;
  for (size_t i = 0; i < count; ++i) {
    if (field[i] >= '0' && field[i] <= '9') block = block * 10 + uint32_t(field[i] - '0');
    else if (field[i] != ' ' && field[i] != 0) return 0;
  }
  return block;
}

// Copies a text of known length from offset, at most size bytes.
size_t ReadCounted(uint64_t offset, uint32_t length, unsigned char* text, size_t size, bool* cut) {
  *cut = length > size;
  size_t want = length < size ? length : size;
  size_t got = 0;
  while (got < want) {
    size_t piece = want - got < 65535 ? want - got : 65535;
    size_t n = ReadAt(offset + got, text + got, piece);
    got += n;
    if (n < piece) break;
  }
  return got;
}

// A dBASE III text: up to the first 1Ah or the end of the file.
size_t ReadUntilEnd(uint64_t offset, unsigned char* text, size_t size, bool* cut) {
  size_t got = 0;
  *cut = false;
  while (got < size) {
    size_t piece = size - got < ReadPieceBytes ? size - got : ReadPieceBytes;
    size_t n = ReadAt(offset + got, text + got, piece);
    const void* end = std::memchr(text + got, 0x1A, n);
    if (end != nullptr) return size_t(static_cast<const unsigned char*>(end) - text);
    got += n;
    if (n < piece) return got;
  }
  *cut = true;
  return got;
}

}  // namespace

int BeginScriptMemo(const char* path) {
  Memo = MemoFile{-1, false, DbaseBlockBytes};
  if (!HasMemoFields()) return ScriptDone;
  char name[TableNameSize];
  CopyTableName(".FPT", name);
  Memo.handle = OpenForReading(name);
  Memo.foxPro = Memo.handle >= 0;
  if (Memo.handle < 0) {
    CopyTableName(".DBT", name);
    Memo.handle = OpenForReading(name);
  }
  if (Memo.handle < 0) {
    ScriptMessage(path, "its memo file cannot be read; memo values exported empty");
    return ScriptRefused;
  }
  ReadBlockSize();
  return ScriptDone;
}

bool HasOpenMemo() { return Memo.handle >= 0; }

void EndScriptMemo() {
  if (Memo.handle >= 0) (void)CloseFile(Memo.handle);  // only read
  Memo.handle = -1;
}

size_t ReadMemoText(const unsigned char* field, size_t count, unsigned char* text, size_t size, bool* cut) {
  *cut = false;
  uint32_t block = BlockNumber(field, count);
  if (Memo.handle < 0 || block == 0) return 0;
  uint64_t offset = uint64_t(block) * Memo.blockBytes;
  unsigned char head[8] = {};
  if (ReadAt(offset, head, sizeof head) < sizeof head) return 0;
  if (Memo.foxPro) return ReadCounted(offset + 8, BigEndian32(head + 4), text, size, cut);
  if (head[0] == 0xFF && head[1] == 0xFF && head[2] == 0x08 && head[3] == 0x00) {
    uint32_t length = uint32_t(head[4] | head[5] << 8 | head[6] << 16) | uint32_t(head[7]) << 24;
    return ReadCounted(offset + 8, length >= 8 ? length - 8 : 0, text, size, cut);
  }
  return ReadUntilEnd(offset, text, size, cut);
}
