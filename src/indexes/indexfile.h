// The index files that accompany tables: the directory search that finds
// them pattern by pattern, and the key expression each was built on.
#pragma once
#include <cstddef>
#include "platform/directory.h"

constexpr int IndexPatternCount = 3;   // .NTX, .NDX, .IDX
constexpr int IndexKeyLength = 56;     // characters of a key expression, at most
constexpr int IndexBlockSize = 512;    // the header block a key is read from

// The three kinds of index file, in the order they are listed.
enum IndexKind : int {
  IndexNtx = 1,  // "*.NTX", key at offset 22
  IndexNdx = 2,  // "*.NDX", key at offset 24
  IndexIdx = 3,  // "*.IDX", key at offset 16
};

// A search over the current directory, all .NTX files first, then all
// .NDX, then all .IDX, each pattern in the order the directory gives.
struct IndexSearch {
  int patternNumber;  // IndexKind being searched; IndexPatternCount + 1 when done
  bool open;          // the search of the pattern has more entries to give
  FindRecord found;   // the index file found last
};

// Starts a search at the first pattern.
void StartIndexSearch(IndexSearch* search);
// The next index file into search->found (directories are passed over).
// 0, or -1 when every pattern is done.
[[nodiscard]] int NextIndexFile(IndexSearch* search);
// The key expression of a header block of length bytes (fewer than a
// whole block when the file is short): its text up to the first zero
// byte, at most IndexKeyLength characters; bytes past length count as
// zero. key holds IndexKeyLength + 1 bytes.
void KeyOfHeaderBlock(const unsigned char* block, size_t length, int kind, char* key);
// Reads the key expression of an index file of the kind. The file is
// opened for reading and writing, as a file that can be rebuilt must be;
// 0, or -1 (key empty) when it does not open so or cannot be read.
[[nodiscard]] int ReadIndexKey(const char* name, int kind, char* key);
