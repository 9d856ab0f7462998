// The directory search, the current directory and the one drive, on POSIX.
// A search lists its directory once, at FindFirst, into a slot of a small
// table; FindNext hands out the entries one by one.
#include <errno.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/codepage.h"
#include "platform/directory.h"
#include "platform/names.h"

namespace {

constexpr int SearchSlotCount = 4;  // searches open at one time; the oldest gives way
constexpr int OnlyDrive = 2;        // C:
constexpr int DriveCount = 3;       // A:, B: and C:, as DOS counts them
constexpr int FcbSize = 11;         // 8 base and 3 extension characters

// One entry a search found, as FindRecord gives it.
struct FoundEntry {
  char name[ShortNameSize];  // listed name, upper case
  unsigned char attribute;   // 10h directory, 01h read-only
  uint16_t time;             // packed DOS time
  uint16_t date;             // packed DOS date
  uint64_t size;             // bytes, 0 for a directory
};

// A search in progress.
struct SearchSlot {
  int searchId;          // 0 when the slot is free
  FoundEntry* entries;   // allocated; count of them
  int count;             // entries found
};

// directory_posix.cpp: the searches in progress and the last search number.
constinit SearchSlot Searches[SearchSlotCount] = {};
constinit int LastSearchId = 0;

// ASCII upper case.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// A listed name in the 11-character form: base and extension blank-padded.
void NameToFcb(const char* name, char* fcb) {
  std::memset(fcb, ' ', FcbSize);
  const char* dot = std::strchr(name, '.');
  for (int i = 0; name[i] && name + i != dot && i < 8; ++i) fcb[i] = Upper(name[i]);
  if (dot)
    for (int i = 0; dot[1 + i] && i < 3; ++i) fcb[8 + i] = Upper(dot[1 + i]);
}

// Fills one side of a pattern: "*" stands for "?" to the end of the side.
void PatternSide(const char* from, const char* end, char* out, int width) {
  for (int i = 0; i < width && from < end; ++from, ++i) {
    if (*from == '*') {
      std::memset(out + i, '?', static_cast<size_t>(width - i));
      return;
    }
    out[i] = Upper(*from);
  }
}

// A pattern in the 11-character form, as DOS reads it.
void PatternToFcb(const char* pattern, char* fcb) {
  std::memset(fcb, ' ', FcbSize);
  const char* dot = std::strchr(pattern, '.');
  const char* end = pattern + std::strlen(pattern);
  PatternSide(pattern, dot ? dot : end, fcb, 8);
  if (dot) PatternSide(dot + 1, end, fcb + 8, 3);
}

// "?" matches any character or the padding; the rest must be equal.
bool FcbMatches(const char* pattern, const char* name) {
  for (int i = 0; i < FcbSize; ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

}  // namespace

// True when a listed name matches a DOS wildcard pattern: base and
// extension separately, "*" and "?", without regard to case.
bool NameMatchesPattern(const char* name, const char* pattern) {
  char wanted[FcbSize], fcb[FcbSize];
  PatternToFcb(pattern, wanted);
  NameToFcb(name, fcb);
  return FcbMatches(wanted, fcb);
}

// The DOS packed date and time of a moment in local time (years kept
// within 1980-2107, the range the packed year can hold).
void PackDosTime(int64_t seconds, uint16_t* date, uint16_t* time) {
  time_t moment = static_cast<time_t>(seconds);
  struct tm local;
  if (localtime_r(&moment, &local) == nullptr) {
    *date = 1 * 32 + 1;
    *time = 0;
    return;
  }
  int year = local.tm_year + 1900;
  year = year < 1980 ? 1980 : year > 2107 ? 2107 : year;
  *date = static_cast<uint16_t>((year - 1980) * 512 + (local.tm_mon + 1) * 32 + local.tm_mday);
  *time = static_cast<uint16_t>(local.tm_hour * 2048 + local.tm_min * 32 + local.tm_sec / 2);
}

namespace {

// Fills a found entry from the file's status; false when it has none
// (a dangling link), so that it is not listed.
bool DescribeEntry(const char* systemPath, const char* listedName, FoundEntry* found) {
  struct stat status;
  if (stat(systemPath, &status) != 0) return false;
  std::memcpy(found->name, listedName, ShortNameSize);
  bool directory = S_ISDIR(status.st_mode);
  found->attribute = static_cast<unsigned char>((directory ? AttributeDirectory : 0) |
                                                (access(systemPath, W_OK) != 0 ? AttributeReadOnly : 0));
  found->size = directory ? 0 : static_cast<uint64_t>(status.st_size);
  PackDosTime(static_cast<int64_t>(status.st_mtime), &found->date, &found->time);
  return true;
}

// Splits a pattern into its directory (resolved to a system path) and the
// wildcard part after the last separator.  False when the directory does
// not resolve to a directory.
bool SplitPattern(const char* pattern, char* directory, const char** mask) {
  const char* last = pattern;
  for (const char* p = pattern; *p; ++p)
    if (*p == '/' || *p == '\\' || (p == pattern + 1 && *p == ':')) last = p + 1;
  *mask = last;
  directory[0] = 0;
  if (last == pattern) return true;
  char program[SystemPathSize];
  size_t length = static_cast<size_t>(last - pattern);
  if (length >= sizeof program) return false;
  std::memcpy(program, pattern, length);
  program[length] = 0;
  struct stat status;
  return ResolveName(program, NameExisting, directory, SystemPathSize) == 1 &&
         stat(directory, &status) == 0 && S_ISDIR(status.st_mode);
}

// Describes every entry of the listing whose listed name matches the mask.
int CollectMatches(const char* directory, const NameListing* listing, const char* mask,
                   FoundEntry* entries) {
  int count = 0;
  for (int i = 0; i < listing->count; ++i) {
    if (!NameMatchesPattern(listing->names[i].shortName, mask)) continue;
    char systemPath[SystemPathSize] = "";
    const char* onDisk = NameOnDisk(listing, i);
    if (std::strlen(directory) + std::strlen(onDisk) + 2 > sizeof systemPath) continue;
    if (directory[0]) {
      std::strcpy(systemPath, directory);
      if (systemPath[std::strlen(systemPath) - 1] != '/') std::strcat(systemPath, "/");
    }
    std::strcat(systemPath, onDisk);
    if (DescribeEntry(systemPath, listing->names[i].shortName, &entries[count])) ++count;
  }
  return count;
}

// A slot for a new search: a free one, else the oldest.
SearchSlot* TakeSlot() {
  SearchSlot* oldest = &Searches[0];
  for (SearchSlot& slot : Searches) {
    if (slot.searchId == 0) return &slot;
    if (slot.searchId < oldest->searchId) oldest = &slot;
  }
  std::free(oldest->entries);
  *oldest = SearchSlot{};
  return oldest;
}

// The slot of the search a record belongs to, or nullptr.
SearchSlot* FindSlot(const FindRecord* record) {
  for (SearchSlot& slot : Searches)
    if (slot.searchId != 0 && slot.searchId == record->searchId) return &slot;
  return nullptr;
}

// Ends a search and frees its slot.
void EndSearch(SearchSlot* slot) {
  std::free(slot->entries);
  *slot = SearchSlot{};
}

// True for a path whose first part is "~".
bool StartsAtHome(const char* path) {
  return path[0] == '~' && (path[1] == 0 || path[1] == '/' || path[1] == '\\');
}

// The home directory followed by the rest of a path; false without HOME
// or when it does not fit.
bool HomePath(const char* rest, char* out, size_t size) {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == 0) return false;
  int length = std::snprintf(out, size, "%s/%s", home, rest);
  return length > 0 && static_cast<size_t>(length) < size;
}

}  // namespace

// Lists the directory of the pattern, keeps the matches, gives the first.
int FindFirst(FindRecord* record, const char* pattern) {
  record->searchId = 0;
  record->position = 0;
  char directory[SystemPathSize];
  const char* mask;
  NameListing listing;
  if (pattern == nullptr || !SplitPattern(pattern, directory, &mask) || mask[0] == 0) return -1;
  if (ListNames(directory, &listing) != 0) return -1;
  ForgetGoneNames(directory);
  SearchSlot* slot = TakeSlot();
  slot->entries = static_cast<FoundEntry*>(std::calloc(static_cast<size_t>(listing.count) + 1, sizeof(FoundEntry)));
  if (slot->entries != nullptr) slot->count = CollectMatches(directory, &listing, mask, slot->entries);
  FreeNames(&listing);
  if (LastSearchId == INT_MAX) LastSearchId = 0;
  slot->searchId = ++LastSearchId;
  record->searchId = slot->searchId;
  return FindNext(record);
}

// Gives the next entry of the record's search; the search ends after the last.
int FindNext(FindRecord* record) {
  SearchSlot* slot = FindSlot(record);
  if (slot == nullptr) return -1;
  if (record->position < 0 || record->position >= slot->count) {
    EndSearch(slot);
    return -1;
  }
  const FoundEntry& found = slot->entries[record->position++];
  record->attribute = found.attribute;
  record->time = found.time;
  record->date = found.date;
  record->size = found.size;
  std::memcpy(record->name, found.name, sizeof record->name);
  return 0;
}

// The last part of the path the name resolves to, in the screen's code page.
int ListedNameOnDisk(const char* listedName, char* buffer, int size) {
  if (size < 1) return -1;
  buffer[0] = 0;
  char systemPath[SystemPathSize];
  if (listedName == nullptr || ResolveName(listedName, NameExisting, systemPath, sizeof systemPath) != 1)
    return -1;
  const char* last = std::strrchr(systemPath, '/');
  SystemTextToCodePage437(last != nullptr ? last + 1 : systemPath, buffer, size);
  return 0;
}

// Linux has one drive, C:.
int GetCurrentDrive() { return OnlyDrive; }

// Only C: can be selected, and it is always selected.
int SelectDrive(int) { return DriveCount; }

// The current directory as Linux names it, cut to fit the buffer.
int GetCurrentDirectory(char* buffer, int size) {
  if (size < 1) return -1;
  buffer[0] = 0;
  char full[PATH_MAX];
  if (getcwd(full, sizeof full) == nullptr) return -1;
  size_t length = std::strlen(full);
  if (length > static_cast<size_t>(size - 1)) length = static_cast<size_t>(size - 1);
  std::memcpy(buffer, full, length);
  buffer[length] = 0;
  return 0;
}

// Each part of the path in turn, so that missing parents are made first.
int MakeDirectoryPath(const char* systemPath) {
  char part[PATH_MAX];
  size_t length = systemPath != nullptr ? std::strlen(systemPath) : 0;
  if (length == 0 || length >= sizeof part || systemPath[0] != '/') return -1;
  std::memcpy(part, systemPath, length + 1);
  for (size_t at = 1; at <= length; ++at) {
    if (part[at] != '/' && part[at] != 0) continue;
    char kept = part[at];
    part[at] = 0;
    if (mkdir(part, 0777) != 0 && errno != EEXIST) return -1;
    part[at] = kept;
  }
  struct stat info;
  return stat(systemPath, &info) == 0 && S_ISDIR(info.st_mode) ? 0 : -1;
}

// Makes a directory current, its name resolved as every file name is.
int ChangeDirectory(const char* path) {
  char fromHome[SystemPathSize];
  char systemPath[SystemPathSize];
  if (path == nullptr) return -1;
  if (StartsAtHome(path)) {
    if (!HomePath(path + 1, fromHome, sizeof fromHome)) return -1;
    path = fromHome;
  }
  if (ResolveName(path, NameExisting, systemPath, sizeof systemPath) != 1) return -1;
  return chdir(systemPath) == 0 ? 0 : -1;
}

int ReturnToDirectory(const char* systemPath) {
  return systemPath != nullptr && chdir(systemPath) == 0 ? 0 : -1;
}
