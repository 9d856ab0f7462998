// Memo text of the current table: read through the format's memo access,
// and cut into lines for the screen and the reports.
#include "records/memotext.h"
#include <cstdio>
#include "platform/process.h"
#include "tables/dbf.h"
#include "tables/memo.h"

namespace {

// Turns a field's stored pointer into memo bytes in memory and cuts those bytes into screen lines.
// ReadFieldMemo names the memo file, decodes the block number, opens the file and has
// ReadBlockInto locate, allocate and read; the first step that fails sets the result. The bytes
// belong to the caller, who hands them to ReleaseMemoBytes. WrapMemoLine then works on bytes
// already read, one line per call.
int ReadBlockInto(const MemoFile& file, MemoBytes* memo) {
  uint64_t offset = 0;
  int result = LocateMemo(file, memo->block, &offset, &memo->length, &memo->binary);
  if (result != MemoFound) return result;
  // An empty memo counts as none, which EditRefusal still lets the user edit.
  if (memo->length == 0) return MemoNone;
  memo->bytes = static_cast<unsigned char*>(AllocateMemory(memo->length));
  if (memo->bytes == nullptr) return MemoTooLarge;
  return ReadMemoBytes(file, offset, memo->bytes, memo->length) ? MemoFound : MemoReadFailed;
}

}  // namespace

// Overwrites *memo without freeing it, so release an earlier memo first.
void ReadFieldMemo(const unsigned char* field, uint32_t width, MemoBytes* memo) {
  *memo = MemoBytes{};
  const DbfHeader& header = Structure.Header;
  if (!MemoFileName(Structure.CurrentTableName, header.idByte, memo->memoFile,
                    sizeof memo->memoFile)) {
    memo->result = MemoFileMissing;
    return;
  }
  int result = MemoBlockOfField(field, width, &memo->block);
  MemoFile file{-1, 0, 0, 0, nullptr};
  if (result == MemoFound) result = OpenMemoFile(memo->memoFile, header.idByte, &file);
  if (result == MemoFound) result = ReadBlockInto(file, memo);
  CloseMemoFile(&file);
  memo->result = result;
  if (result == MemoFound) return;
  // A failed read may leave a buffer and a length; block and memoFile stay for DescribeMemoResult.
  ReleaseMemoBytes(memo);
  memo->length = 0;
}

void ReleaseMemoBytes(MemoBytes* memo) {
  if (memo->bytes != nullptr) ReleaseMemory(memo->bytes);
  memo->bytes = nullptr;
}

void DescribeMemoResult(const MemoBytes& memo, char* text, int size) {
  size_t n = size_t(size);
  const char* name = memo.memoFile;
  switch (memo.result) {
    case MemoNone: std::snprintf(text, n, "No Memo Text."); break;
    case MemoPointerNotNumber: std::snprintf(text, n, "Memo Pointer Is Not A Block Number."); break;
    case MemoFileMissing: std::snprintf(text, n, "Memo File %s Not Found.", name); break;
    case MemoBeyondEnd:
      std::snprintf(text, n, "Memo Block %u Lies Beyond The End Of %s.", memo.block, name);
      break;
    case MemoBlockDamaged:
      std::snprintf(text, n, "Memo Block %u Of %s Is Damaged.", memo.block, name);
      break;
    case MemoTooLarge: std::snprintf(text, n, "Memo Too Large To Show."); break;
    default: std::snprintf(text, n, "Unable To Read %s.", name); break;
  }
}

bool IsMemoLineEnd(const unsigned char* b, uint32_t at, uint32_t length, uint32_t* skip) {
  unsigned char c = b[at];
  // Needs at < length; only the second byte is bounds-checked. 8Dh without a line feed stays text.
  bool pair = at + 1 < length && b[at + 1] == '\n';
  if ((c == '\r' || c == 0x8D) && pair) return *skip = 2, true;
  if (c == '\r' || c == '\n') return *skip = 1, true;
  return false;
}

// Width must be above 0, or *next stays at start and LayOutLines never ends.
uint32_t WrapMemoLine(const unsigned char* bytes, uint32_t length, uint32_t start, uint32_t width,
                      uint32_t* next) {
  uint32_t lastBlank = 0, skip = 0;
  bool blank = false;
  for (uint32_t at = start; at < length; ++at) {
    // Tested before the width, so a line of exactly width bytes takes its line end along.
    if (IsMemoLineEnd(bytes, at, length, &skip)) return *next = at + skip, at;
    if (at - start == width) {
      if (!blank) return *next = at, at;
      // Drops the blank: "abcd efgh" at width 5 ends at 4 and goes on at 5.
      return *next = lastBlank + 1, lastBlank;
    }
    if (bytes[at] == ' ') blank = true, lastBlank = at;
  }
  return *next = length, length;
}
