// File names as a FAT disk shows them: short names, aliases of long ones,
// and the one road from a name the program uses to the entry on disk.
// Only the platform's own files include this header.
#pragma once
#include <cstddef>

constexpr int SystemPathSize = 4096;  // bytes of a resolved path, NUL included
constexpr int ShortNameSize = 13;     // "NAMENAME.EXT" and its NUL

// One entry of a directory.
struct ListedName {
  size_t offset;                 // of the name on disk in NameListing::pool
  char shortName[ShortNameSize]; // the name as listed: 8.3, upper case, or an alias
};

// The entries of one directory (without "." and ".."), sorted by their
// names on disk.  Its storage is allocated; FreeNames releases it.
struct NameListing {
  char* pool;          // names on disk, each NUL-terminated
  size_t poolUsed;     // bytes
  size_t poolSize;     // bytes allocated
  ListedName* names;   // count entries
  int count;           // entries listed
  int capacity;        // entries allocated
};

// How a name is meant: an entry that exists, or a file about to be made.
enum NameUse : int { NameExisting, NameNew };

// Lists a directory ("" is the current one). 0, or -1 when unreadable.
[[nodiscard]] int ListNames(const char* directory, NameListing* listing);
void FreeNames(NameListing* listing);
// The name on disk of entry i.
const char* NameOnDisk(const NameListing* listing, int i);
// True for a name in 8.3 form (any case) that DOS would accept.
bool IsShortName(const char* name);

// Turns a program path into a system path.  1 when it names an existing
// entry; 0 (NameNew only) when it names a new file of the resolved
// directory, under the name that file is to take; -1 when the path cannot
// be resolved or does not fit.
[[nodiscard]] int ResolveName(const char* path, NameUse use, char* out, int size);
// Notes that the entry at systemPath, which the program called by the last
// part of given, is being renamed away or deleted, so that a file made
// again under that name takes back its exact name.
void RememberGoneName(const char* given, const char* systemPath);
// Drops what RememberGoneName kept for a directory: once it is listed
// again, the names of the listing are the ones the program goes by.
void ForgetGoneNames(const char* directory);
