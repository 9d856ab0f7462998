// Directory search, the current directory and the drives.
// Linux has one drive, C: (2), whose root is the file-system root.
#pragma once
#include <cstdint>

constexpr unsigned char AttributeReadOnly = 0x01;
constexpr unsigned char AttributeDirectory = 0x10;

// What the directory search fills in; the search state is kept inside.
struct FindRecord {
  int searchId;             // search state: which search this is
  int position;             // search state: next entry to return
  unsigned char attribute;  // 10h directory, 01h without write permission
  uint16_t time;            // hours * 2048 + minutes * 32 + seconds / 2
  uint16_t date;            // (year - 1980) * 512 + month * 32 + day, 1980-2107
  uint64_t size;            // bytes
  char name[13];            // 8.3 form (or its alias), upper case, NUL-terminated
};

// First entry matching the pattern (a path with wildcards, "*.DBF").
// 0 when found, -1 when nothing matches or the path is invalid.
[[nodiscard]] int FindFirst(FindRecord* record, const char* pattern);
// Next entry of the search begun on the record; 0, or -1 when no more.
[[nodiscard]] int FindNext(FindRecord* record);
// True when a listed name matches a wildcard pattern as DOS matches it:
// base and extension apart, "?" any character (or none at the end of a
// side), "*" the rest of its side, letters in either case.  So "*.*" is
// every name and "*" only the names without an extension.
bool NameMatchesPattern(const char* name, const char* pattern);
// The name on disk of an entry the search listed (an alias stands for a
// longer one) as code page 437 shows it, cut to size - 1 bytes.  0, or -1
// when no entry has the name.
[[nodiscard]] int ListedNameOnDisk(const char* listedName, char* buffer, int size);
// The packed DOS date and time of a moment (seconds since 1970) in local
// time; years before 1980 count as 1980, years after 2107 as 2107.
void PackDosTime(int64_t seconds, uint16_t* date, uint16_t* time);

// The current drive, 0 for A: always 2 (C:) here.
int GetCurrentDrive();
// Selects a drive; only C: exists. Returns the number of drives (3).
int SelectDrive(int drive);
// The current directory as Linux names it, cut to size - 1 characters.
// 0, or -1 when it cannot be read.
int GetCurrentDirectory(char* buffer, int size);
// Makes a directory given as Linux names it (an absolute path, no name
// resolution), with every missing directory above it. 0 when it exists
// afterwards, -1 when it cannot be made.
[[nodiscard]] int MakeDirectoryPath(const char* systemPath);
// Changes the current directory to a path (names resolved as files.h
// says; a first part "~" is the home directory). 0, or -1 when it cannot
// be made current.
[[nodiscard]] int ChangeDirectory(const char* path);
// Changes back to a directory as GetCurrentDirectory gave it, taken as it
// stands. 0 or -1.
[[nodiscard]] int ReturnToDirectory(const char* systemPath);
