// Index files as this program reads them: only the header block, for the
// key expression the index was built on.
//
// The key expression stands at a fixed offset of the first block:
//   KIND   OFFSET SIZE DESCRIPTION
//   .NTX   22     56   key expression, ended by a zero byte (a 256-byte field)
//   .NDX   24     56   key expression, ended by a zero byte (a 100-byte field)
//   .IDX   16     56   key expression, ended by a zero byte (a 220-byte field)
// Only the first 56 bytes are read, whatever the field's size. A file
// shorter than the offset plus 56 bytes gives the bytes it has.
#include "indexes/indexfile.h"

#include <cstring>

#include "platform/files.h"

namespace {

// One kind's search pattern and key offset.
struct IndexPattern {
  const char* pattern;  // directory search pattern
  size_t keyOffset;     // of the key expression in the header block
};

constexpr IndexPattern IndexPatterns[IndexPatternCount] = {
    {"*.NTX", 22},  // IndexNtx
    {"*.NDX", 24},  // IndexNdx
    {"*.IDX", 16},  // IndexIdx
};
static_assert(IndexPatterns[IndexIdx - 1].keyOffset + IndexKeyLength <= IndexBlockSize);

// True for an entry that is an index file rather than a directory.
bool IsIndexFile(const FindRecord& record) { return (record.attribute & AttributeDirectory) == 0; }

// Moves to the next pattern that has an index file; false when none has.
bool OpenNextPattern(IndexSearch* search) {
  for (; search->patternNumber <= IndexPatternCount; ++search->patternNumber) {
    const char* pattern = IndexPatterns[search->patternNumber - 1].pattern;
    if (FindFirst(&search->found, pattern) != 0) continue;
    search->open = true;
    return true;
  }
  return false;
}

// The next entry of the open pattern; false when the pattern is done.
bool NextOfPattern(IndexSearch* search) {
  if (FindNext(&search->found) == 0) return true;
  search->open = false;
  ++search->patternNumber;
  return false;
}

// The next entry of any pattern, directory or not; false when all are done.
bool NextEntry(IndexSearch* search) {
  if (search->open && NextOfPattern(search)) return true;
  return OpenNextPattern(search);
}

}  // namespace

void StartIndexSearch(IndexSearch* search) {
  std::memset(search, 0, sizeof *search);
  search->patternNumber = IndexNtx;
}

int NextIndexFile(IndexSearch* search) {
  while (NextEntry(search))
    if (IsIndexFile(search->found)) return 0;
  return -1;
}

void KeyOfHeaderBlock(const unsigned char* block, size_t length, int kind, char* key) {
  key[0] = '\0';
  if (kind < IndexNtx || kind > IndexIdx) return;
  size_t offset = IndexPatterns[kind - 1].keyOffset;
  size_t count = 0;
  while (count < IndexKeyLength && offset + count < length && block[offset + count] != 0) {
    key[count] = static_cast<char>(block[offset + count]);
    ++count;
  }
  key[count] = '\0';
}

int ReadIndexKey(const char* name, int kind, char* key) {
  key[0] = '\0';
  int handle = FileOpen(name, FileReadWrite);
  if (handle < 0) return -1;
  unsigned char block[IndexBlockSize];
  int64_t got = FileReadAt(handle, 0, block, sizeof block);
  // Nothing was written: a failed close loses nothing.
  (void)FileClose(handle);
  if (got < 0) return -1;  // no key rather than one made of zeros
  KeyOfHeaderBlock(block, static_cast<size_t>(got), kind, key);
  return 0;
}
