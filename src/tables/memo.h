// Memo files: the text (or binary data) a memo field points at, in the three
// kinds of memo file tables come with.
//
//   kind        file  header (block 0)                       a memo's block
//   dBASE III   .DBT  next free block (LE 32) at 0;          text up to the first 1Ah
//                     512-byte blocks
//   dBASE IV    .DBT  next free block (LE 32) at 0;          FFh FFh 08h 00h, LE 32 length
//                     block size (LE 16) at 20 (0: 512)      (the 8 bytes included), data
//   FoxPro      .FPT  next free block (BE 32) at 0;          BE 32 type (0 picture, 1 text,
//                     block size (BE 16) at 6                2 object), BE 32 length, data
//
// A memo field holds its first block's number as decimal text (blanks
// around it; all blanks: no memo), or, four bytes wide, as a little-endian
// binary number (0: no memo).
#pragma once
#include <cstdint>

enum MemoKind : int { MemoDbase3 = 0, MemoDbase4 = 1, MemoFox = 2 };

// What reading a memo came to.
enum MemoResult : int {
  MemoFound = 0,
  MemoNone = 1,            // the field points nowhere
  MemoPointerNotNumber = -1,
  MemoFileMissing = -2,
  MemoBeyondEnd = -3,      // the block lies past the end of the memo file
  MemoBlockDamaged = -4,   // its header or length does not hold together
  MemoReadFailed = -5,
  MemoTooLarge = -6,       // more than memory or the file's numbers hold
  MemoWriteFailed = -7,
};

// Types of the fields of the current table whose bytes are a memo pointer
// rather than data: M, G, P, W, and B outside the FoxPro dialects.
bool IsMemoType(char type);

// The memo file's name beside a table: .FPT for the FoxPro id bytes
// (F5h, FBh, 30h-32h), .DBT otherwise; false when the name has no dot.
bool MemoFileName(const char* tableName, unsigned char idByte, char* memo, int size);

// The block a memo field's stored bytes point at: MemoFound with *block,
// MemoNone, or MemoPointerNotNumber.
int MemoBlockOfField(const unsigned char* field, unsigned width, uint32_t* block);

// An open memo file with what its header says.
// A window of the memo file's bytes that reads of memos at increasing
// places, with gaps between them, are served from; its bytes are the
// caller's.
struct MemoWindow {
  unsigned char* bytes;
  uint32_t capacity;     // bytes, a multiple of 4096
  uint64_t start;        // the file offset of bytes[0]
  uint32_t length;       // bytes held
};

struct MemoFile {
  int handle;            // from OpenForReading, -1 when not open
  int kind;              // a MemoKind
  uint32_t blockSize;    // bytes
  uint64_t size;         // bytes of the file
  MemoWindow* window;    // or nullptr: every read goes to the file
};

// Opens the memo file for reading; the kind comes from the name's extension
// and, for .DBT, from the header's block size and the table's id byte (8Bh
// and the other dBASE IV bytes). MemoFound, MemoFileMissing or MemoReadFailed.
int OpenMemoFile(const char* memo, unsigned char idByte, MemoFile* file);
void CloseMemoFile(MemoFile* file);

// Where the memo of a block lies in the file and how it is typed: *offset of
// its first data byte, *length of its data, *binary for FoxPro blocks of type
// 0 or 2. MemoFound, MemoBeyondEnd, MemoBlockDamaged or MemoReadFailed.
int LocateMemo(const MemoFile& file, uint32_t block, uint64_t* offset, uint32_t* length,
               bool* binary);

// Whether the block can be a memo's, without reading its text: MemoFound,
// MemoBeyondEnd, MemoBlockDamaged or MemoReadFailed.
int CheckMemoBlock(const MemoFile& file, uint32_t block);
// As LocateMemo, with the FoxPro block's type (1 for the other kinds).
int LocateTypedMemo(const MemoFile& file, uint32_t block, uint64_t* offset, uint32_t* length,
                    uint32_t* foxType);

// Reads count bytes from offset into buffer (the caller's); false on failure.
bool ReadMemoBytes(const MemoFile& file, uint64_t offset, unsigned char* buffer, uint32_t count);

// Writes a memo as new blocks past every block in use, then moves the
// header's next free block past them, each step flushed; *block is its
// first block.  The old memo's blocks are never written, so a failure at
// any step leaves every memo readable as it was.  MemoFound, or the
// failure's result.
int AppendMemo(const char* memo, unsigned char idByte, const unsigned char* bytes, uint32_t length,
               uint32_t* block);

// The blocks a memo of length bytes takes in the file's kind, its head
// (FoxPro: of foxType) and, for dBASE III, its two 1Ah, padded with zeros
// to whole blocks: AllocateMemory'd, *blocks of them; nullptr when memory
// fails or the memo is too long.
unsigned char* MemoBlocksFor(const MemoFile& file, const unsigned char* bytes, uint32_t length,
                             uint32_t foxType, uint32_t* blocks);
// A memo field's bytes pointing at block (0: at nothing): four bytes
// little-endian, or the number right-aligned in blanks.
void PutMemoPointer(unsigned char* field, unsigned width, uint32_t block);
// Writes count bytes at offset of the open file; false on failure.
bool WriteMemoBytes(const MemoFile& file, uint64_t offset, const unsigned char* bytes,
                    uint64_t count);
// The block a new memo may start at: the header's next free block (its
// first four bytes), but never one that data stands in already.
uint32_t FirstFreeMemoBlock(const MemoFile& file, const unsigned char* header);
// Writes the header's next free block and flushes.  MemoFound or MemoWriteFailed.
int WriteNextFreeBlock(const MemoFile& file, uint32_t next);
