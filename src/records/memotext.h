// The memo of a field of the current table's record, read into memory, and
// its text cut into lines at word boundaries: for the memo window and the
// single-record report.
#pragma once
#include <cstdint>

constexpr int MemoFileNameSize = 48;

// A memo in memory.
struct MemoBytes {
  unsigned char* bytes;  // AllocateMemory, or nullptr; ReleaseMemoBytes frees it
  uint32_t length;
  bool binary;           // FoxPro picture or object data
  uint32_t block;        // the block the field points at
  int result;            // a MemoResult: MemoFound, or why there is nothing
  char memoFile[MemoFileNameSize];
};

// Reads the memo the field's stored bytes (width of them) point at.
void ReadFieldMemo(const unsigned char* field, uint32_t width, MemoBytes* memo);
void ReleaseMemoBytes(MemoBytes* memo);
// Why a memo that was not read shows nothing, e.g. "No Memo Text.".
void DescribeMemoResult(const MemoBytes& memo, char* text, int size);

// A line end at at: CR LF, the soft return 8Dh 0Ah, or a CR or LF alone;
// *skip its bytes.
bool IsMemoLineEnd(const unsigned char* bytes, uint32_t at, uint32_t length, uint32_t* skip);
// The end of the shown line from start: a line end, the last blank within
// width, or width bytes for a longer word; *next where the next begins.
uint32_t WrapMemoLine(const unsigned char* bytes, uint32_t length, uint32_t start, uint32_t width,
                      uint32_t* next);
