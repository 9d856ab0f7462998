// Names as a FAT disk shows them, on a Linux file system: every name the
// program uses goes through ResolveName here, which finds the entry that
// matches without regard to case, reaches long names through their short
// aliases, and chooses the exact name of a file about to be made.
#include "platform/names.h"
#include "platform/codepage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int GoneNameCount = 16;    // renamed or deleted names remembered
constexpr int DiskNameSize = 256;    // a Linux name and its NUL
constexpr char BadShortChars[] = "\"*+,./:;<=>?[\\]|";

// A directory as the file system tells it apart: its device and inode,
// and its birth time, so that a directory made later on a freed inode is
// another one.
struct DirectoryId {
  dev_t device;
  ino_t inode;
  int64_t born;                 // nanoseconds, 0 when the file system does not say
};

// A name the program renamed away or deleted, in a directory.
struct GoneName {
  bool used;                    // the slot holds a name
  DirectoryId directory;        // where the entry was
  char onDisk[DiskNameSize];    // the exact name the entry had
  char given[DiskNameSize];     // the name the program called it by
};

// names_posix.cpp: the most recent renames and deletes, oldest overwritten.
constinit GoneName GoneNames[GoneNameCount] = {};
constinit int NextGoneName = 0;

// ASCII upper and lower case; bytes of 80h and above are left alone.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Compares two names as DOS does: ASCII letters in either case are equal.
bool SameIgnoringCase(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b)
    if (Upper(*a) != Upper(*b)) return false;
  return *a == *b;
}

// Compares the first n bytes ignoring case, both of length at least n.
bool SamePrefixIgnoringCase(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// A character that may stand in a short name (the dot aside).
bool IsShortChar(unsigned char c) {
  return c > 0x20 && c < 0x7F && std::strchr(BadShortChars, c) == nullptr;
}

// Copies text into a buffer of size bytes; false when it does not fit.
bool CopyText(char* out, size_t size, const char* text) {
  size_t length = std::strlen(text);
  if (length >= size) return false;
  std::memcpy(out, text, length + 1);
  return true;
}

// Appends "/" (when needed) and a part to a path; false when it does not fit.
bool AppendPart(char* path, size_t size, const char* part, size_t partLength) {
  size_t length = std::strlen(path);
  bool slash = length > 0 && path[length - 1] != '/';
  if (length + slash + partLength >= size) return false;
  if (slash) path[length++] = '/';
  std::memcpy(path + length, part, partLength);
  path[length + partLength] = 0;
  return true;
}

}  // namespace

// True for a name in 8.3 form: one to eight characters, an optional dot and
// one to three more, all of them characters DOS accepts.
bool IsShortName(const char* name) {
  size_t length = std::strlen(name);
  const char* dot = std::strchr(name, '.');
  size_t base = dot ? static_cast<size_t>(dot - name) : length;
  if (base < 1 || base > 8) return false;
  if (dot && (std::strchr(dot + 1, '.') || length - base - 1 < 1 || length - base - 1 > 3))
    return false;
  for (size_t i = 0; i < length; ++i)
    if (i != base && !IsShortChar(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

namespace {

// A set of short names, open addressing; sized once for the listing.
struct ShortNameSet {
  char (*slots)[ShortNameSize];  // empty slots start with NUL
  size_t mask;                   // slot count - 1 (a power of two)
};

// FNV-1a over the name.
size_t HashName(const char* name) {
  size_t hash = 14695981039346656037ull;
  for (; *name; ++name) hash = (hash ^ static_cast<unsigned char>(*name)) * 1099511628211ull;
  return hash;
}

// Room for at least twice the names; false when memory runs out.
bool MakeSet(ShortNameSet* set, int names) {
  size_t slots = 16;
  while (slots < static_cast<size_t>(names) * 2 + 2) slots *= 2;
  set->slots = static_cast<char (*)[ShortNameSize]>(std::calloc(slots, ShortNameSize));
  set->mask = slots - 1;
  return set->slots != nullptr;
}

// Adds the name; false when it was there already.
bool AddToSet(ShortNameSet* set, const char* name) {
  size_t i = HashName(name) & set->mask;
  while (set->slots[i][0] != 0) {
    if (std::strcmp(set->slots[i], name) == 0) return false;
    i = (i + 1) & set->mask;
  }
  std::memcpy(set->slots[i], name, std::strlen(name) + 1);
  return true;
}

// True when the name is in the set.
bool InSet(const ShortNameSet* set, const char* name) {
  size_t i = HashName(name) & set->mask;
  for (; set->slots[i][0] != 0; i = (i + 1) & set->mask)
    if (std::strcmp(set->slots[i], name) == 0) return true;
  return false;
}

// The usable part of a long name for its alias: up to six characters of
// the base and three of the extension (after the last dot), upper case.
void AliasParts(const char* name, char* prefix, char* extension) {
  while (*name == '.') ++name;
  const char* dot = std::strrchr(name, '.');
  const char* end = dot ? dot : name + std::strlen(name);
  int n = 0;
  for (const char* p = name; p < end && n < 6; ++p)
    if (IsShortChar(static_cast<unsigned char>(*p))) prefix[n++] = Upper(*p);
  if (n == 0) prefix[n++] = '_';
  prefix[n] = 0;
  n = 0;
  for (const char* p = dot ? dot + 1 : end; *p && n < 3; ++p)
    if (IsShortChar(static_cast<unsigned char>(*p))) extension[n++] = Upper(*p);
  extension[n] = 0;
}

// Builds PREFIX~N.EXT, shortening the prefix so that the base stays 8 long.
void BuildAlias(const char* prefix, const char* extension, int number, char* alias) {
  char digits[8];
  auto result = std::to_chars(digits, digits + sizeof digits - 1, number);
  *result.ptr = 0;
  size_t digitCount = static_cast<size_t>(result.ptr - digits);
  size_t keep = std::strlen(prefix);
  if (keep > 7 - digitCount) keep = 7 - digitCount;
  std::memcpy(alias, prefix, keep);
  alias[keep] = '~';
  std::memcpy(alias + keep + 1, digits, digitCount + 1);
  if (extension[0] != 0) {
    std::strcat(alias, ".");
    std::strcat(alias, extension);
  }
}

// Orders the listing by the names on disk.
const char* SortPool = nullptr;
int CompareListed(const void* a, const void* b) {
  return std::strcmp(SortPool + static_cast<const ListedName*>(a)->offset,
                     SortPool + static_cast<const ListedName*>(b)->offset);
}

// Gives every short name its upper-case form; the second of two names that
// differ only in case is left for an alias (shortName stays empty).
void NameShortEntries(NameListing* listing, ShortNameSet* taken) {
  for (int i = 0; i < listing->count; ++i) {
    ListedName* entry = &listing->names[i];
    entry->shortName[0] = 0;
    const char* name = NameOnDisk(listing, i);
    if (!IsShortName(name)) continue;
    char upper[ShortNameSize];
    size_t k = 0;
    for (; name[k]; ++k) upper[k] = Upper(name[k]);
    upper[k] = 0;
    if (AddToSet(taken, upper)) std::memcpy(entry->shortName, upper, k + 1);
  }
}

// Gives every other entry an alias, numbered in the order of the sorted
// names and skipping numbers that a short name already holds.
void NameLongEntries(NameListing* listing, ShortNameSet* taken) {
  char lastPrefix[7] = "", lastExtension[4] = "";
  int lastNumber = 0;
  for (int i = 0; i < listing->count; ++i) {
    ListedName* entry = &listing->names[i];
    if (entry->shortName[0] != 0) continue;
    char prefix[7], extension[4];
    AliasParts(NameOnDisk(listing, i), prefix, extension);
    int number = 1;
    if (std::strcmp(prefix, lastPrefix) == 0 && std::strcmp(extension, lastExtension) == 0)
      number = lastNumber + 1;
    do BuildAlias(prefix, extension, number++, entry->shortName);
    while (InSet(taken, entry->shortName) && number < 9999999);
    (void)AddToSet(taken, entry->shortName);
    std::memcpy(lastPrefix, prefix, sizeof prefix);
    std::memcpy(lastExtension, extension, sizeof extension);
    lastNumber = number - 1;
  }
}

// Adds one name on disk to the listing; false when memory runs out.
bool AddListed(NameListing* listing, const char* name) {
  size_t length = std::strlen(name) + 1;
  if (listing->poolUsed + length > listing->poolSize) {
    size_t size = listing->poolSize ? listing->poolSize * 2 : 4096;
    while (size < listing->poolUsed + length) size *= 2;
    char* pool = static_cast<char*>(std::realloc(listing->pool, size));
    if (pool == nullptr) return false;
    listing->pool = pool;
    listing->poolSize = size;
  }
  if (listing->count == listing->capacity) {
    int capacity = listing->capacity ? listing->capacity * 2 : 64;
    void* names = std::realloc(listing->names, sizeof(ListedName) * static_cast<size_t>(capacity));
    if (names == nullptr) return false;
    listing->names = static_cast<ListedName*>(names);
    listing->capacity = capacity;
  }
  std::memcpy(listing->pool + listing->poolUsed, name, length);
  listing->names[listing->count++].offset = listing->poolUsed;
  listing->poolUsed += length;
  return true;
}

// Reads the names of a directory into the listing, unsorted.
int ReadNames(const char* directory, NameListing* listing) {
  DIR* dir = opendir(directory[0] ? directory : ".");
  if (dir == nullptr) return -1;
  int rc = 0;
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (!AddListed(listing, entry->d_name)) { rc = -1; break; }
  }
  closedir(dir);
  return rc;
}

}  // namespace

// The name on disk of entry i.
const char* NameOnDisk(const NameListing* listing, int i) {
  return listing->pool + listing->names[i].offset;
}

// Releases the listing's storage and leaves it empty.
void FreeNames(NameListing* listing) {
  std::free(listing->pool);
  std::free(listing->names);
  *listing = NameListing{};
}

// Lists, sorts and names the entries of a directory.
int ListNames(const char* directory, NameListing* listing) {
  *listing = NameListing{};
  ShortNameSet taken{};
  if (ReadNames(directory, listing) != 0 || !MakeSet(&taken, listing->count)) {
    FreeNames(listing);
    return -1;
  }
  SortPool = listing->pool;
  if (listing->count > 1)
    std::qsort(listing->names, static_cast<size_t>(listing->count), sizeof(ListedName), CompareListed);
  NameShortEntries(listing, &taken);
  NameLongEntries(listing, &taken);
  std::free(taken.slots);
  return 0;
}

namespace {

// True when the path names an entry (a dangling link counts).
bool EntryExists(const char* path) {
  struct stat status;
  return lstat(path[0] ? path : ".", &status) == 0;
}

// The length of a name's stem, the part before its first dot.
size_t StemLength(const char* name) {
  const char* dot = std::strchr(name, '.');
  return dot ? static_cast<size_t>(dot - name) : std::strlen(name);
}

// True when an entry other than skip has exactly this stem, and (table)
// the extension DBF in any case.
bool HasStem(const NameListing* listing, const char* stem, size_t length, bool table, int skip) {
  for (int i = 0; i < listing->count; ++i) {
    const char* name = NameOnDisk(listing, i);
    if (i == skip || StemLength(name) != length || std::memcmp(name, stem, length) != 0) continue;
    if (!table || SameIgnoringCase(name + length, ".DBF")) return true;
  }
  return false;
}

// True when entry i matches part only ignoring case and belongs to a twin
// table (its own stem has a table) while the stem as given names files of
// its own (ownStem): a table's memo file or backup is not the twin's.
bool BelongsToTwin(const NameListing* listing, const char* part, int i, bool ownStem) {
  const char* name = NameOnDisk(listing, i);
  size_t length = StemLength(part);
  if (!ownStem || std::memcmp(name, part, length) == 0) return false;
  return HasStem(listing, name, length, true, i);
}

// A name typed in code page 437 as Linux spells it, in UTF-8; false when
// it does not fit.
bool CodePage437ToSystemText(const char* text, char* out, size_t size) {
  size_t n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    char32_t c = *p < 0x80 ? char32_t(*p) : CodePage437ToUnicode(*p);
    char bytes[3];
    size_t count = 1;
    if (c < 0x80) {
      bytes[0] = static_cast<char>(c);
    } else if (c < 0x800) {
      bytes[0] = static_cast<char>(0xC0 | (c >> 6));
      bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
      count = 2;
    } else {
      bytes[0] = static_cast<char>(0xE0 | (c >> 12));
      bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
      count = 3;
    }
    if (n + count >= size) return false;
    std::memcpy(out + n, bytes, count);
    n += count;
  }
  out[n] = 0;
  return true;
}

// The entry of the listing a part names: its name on disk in either case
// (the first in sorted order), else its short name or alias.  -1 when none.
int FindListed(const NameListing* listing, const char* part, bool ownStem) {
  for (int i = 0; i < listing->count; ++i)
    if (SameIgnoringCase(NameOnDisk(listing, i), part) && !BelongsToTwin(listing, part, i, ownStem)) return i;
  // A short name that is the name on disk in capitals was judged above.
  for (int i = 0; i < listing->count; ++i)
    if (SameIgnoringCase(listing->names[i].shortName, part) && !SameIgnoringCase(NameOnDisk(listing, i), part))
      return i;
  // Letters above 7Fh are typed as the screen shows them, in code page 437:
  // a name on disk in UTF-8 is found by that spelling too.
  bool wide = false;
  for (const char* p = part; *p != 0; ++p) wide |= static_cast<unsigned char>(*p) >= 0x80;
  if (!wide) return -1;
  char shown[DiskNameSize];
  for (int i = 0; i < listing->count; ++i) {
    SystemTextToCodePage437(NameOnDisk(listing, i), shown, sizeof shown);
    if (SameIgnoringCase(shown, part) && !BelongsToTwin(listing, part, i, ownStem)) return i;
  }
  return -1;
}

// The identity of a directory ("" is the current one).
bool DirectoryIdentity(const char* directory, DirectoryId* id) {
  const char* path = directory[0] ? directory : ".";
  struct statx status;
  if (statx(AT_FDCWD, path, 0, STATX_INO | STATX_BTIME, &status) == 0) {
    id->device = makedev(status.stx_dev_major, status.stx_dev_minor);
    id->inode = status.stx_ino;
    id->born = (status.stx_mask & STATX_BTIME) != 0
                   ? int64_t(status.stx_btime.tv_sec) * 1000000000 + status.stx_btime.tv_nsec
                   : 0;
    return true;
  }
  struct stat plain;
  if (stat(path, &plain) != 0) return false;
  *id = DirectoryId{plain.st_dev, plain.st_ino, 0};
  return true;
}

bool SameDirectory(const DirectoryId& a, const DirectoryId& b) {
  return a.device == b.device && a.inode == b.inode && a.born == b.born;
}

// The exact name a file of this directory had before the program renamed
// it away or deleted it, when the part names it (newest first).
const char* FindGoneName(const char* directory, const char* part) {
  DirectoryId here;
  if (!DirectoryIdentity(directory, &here)) return nullptr;
  for (int k = 1; k <= GoneNameCount; ++k) {
    const GoneName& gone = GoneNames[(NextGoneName - k + GoneNameCount) % GoneNameCount];
    if (gone.used && SameDirectory(gone.directory, here) &&
        (SameIgnoringCase(gone.onDisk, part) || SameIgnoringCase(gone.given, part)))
      return gone.onDisk;
  }
  return nullptr;
}

// The newest name the program renamed away or deleted in the directory
// whose given name has the stem of part (compared ignoring case), or null.
const GoneName* FindGoneStem(const char* directory, const char* part, size_t stemLength) {
  DirectoryId here;
  if (!DirectoryIdentity(directory, &here)) return nullptr;
  for (int k = 1; k <= GoneNameCount; ++k) {
    const GoneName& gone = GoneNames[(NextGoneName - k + GoneNameCount) % GoneNameCount];
    if (gone.used && SameDirectory(gone.directory, here) && StemLength(gone.given) == stemLength &&
        SamePrefixIgnoringCase(gone.given, part, stemLength))
      return &gone;
  }
  return nullptr;
}

// True when the stem of part, exactly as given, names an entry of the
// directory, or did until the program renamed it away or deleted it.
bool StemNamesOwnFiles(const char* directory, const NameListing* listing, const char* part) {
  size_t length = StemLength(part);
  if (HasStem(listing, part, length, false, -1)) return true;
  DirectoryId here;
  if (!DirectoryIdentity(directory, &here)) return false;
  for (const GoneName& gone : GoneNames)
    if (gone.used && SameDirectory(gone.directory, here) && StemLength(gone.onDisk) == length &&
        std::memcmp(gone.onDisk, part, length) == 0)
      return true;
  return false;
}

// How the letters of a text are written: 'l' all lower, 'u' all upper,
// 0 mixed or without letters.
char LetterCase(const char* text, size_t length) {
  bool lower = false, upper = false;
  for (size_t i = 0; i < length; ++i) {
    lower |= text[i] >= 'a' && text[i] <= 'z';
    upper |= text[i] >= 'A' && text[i] <= 'Z';
  }
  return lower == upper ? 0 : (lower ? 'l' : 'u');
}

// The entry whose listed base (before its dot) equals the stem ignoring
// case; a table (.DBF) first, else the first in sorted order.  -1 when none.
// When the stem as given names files of its own (ownStem), a twin whose
// name on disk has another case is not followed.
int FindSameStem(const NameListing* listing, const char* stem, size_t stemLength, bool ownStem) {
  int found = -1;
  for (int i = 0; i < listing->count; ++i) {
    if (ownStem && std::memcmp(NameOnDisk(listing, i), stem, stemLength) != 0) continue;
    const char* listed = listing->names[i].shortName;
    const char* dot = std::strchr(listed, '.');
    size_t base = dot ? static_cast<size_t>(dot - listed) : std::strlen(listed);
    if (base != stemLength || !SamePrefixIgnoringCase(listed, stem, stemLength)) continue;
    if (dot && std::strcmp(dot, ".DBF") == 0) return i;
    if (found < 0) found = i;
  }
  return found;
}

// Splits a name on disk as its listed name splits: short names at their
// dot, long names at the last dot after any leading ones.
size_t DiskStemLength(const char* onDisk, bool hasExtension) {
  if (!hasExtension) return std::strlen(onDisk);
  const char* start = onDisk;
  while (*start == '.') ++start;
  const char* dot = std::strrchr(start, '.');
  return dot ? static_cast<size_t>(dot - onDisk) : std::strlen(onDisk);
}

// Writes the new name after an entry of the same stem: the entry's own
// stem, and the new extension in the case of the entry's extension (or of
// its stem when the extension shows no single case).
bool FollowStem(const char* onDisk, bool hasExtension, const char* extension,
                char* out, size_t size) {
  size_t stem = DiskStemLength(onDisk, hasExtension);
  size_t extLength = extension ? std::strlen(extension) : 0;
  if (stem + 1 + extLength >= size) return false;
  std::memcpy(out, onDisk, stem);
  out[stem] = 0;
  if (extension == nullptr) return true;
  const char* oldExt = onDisk[stem] == '.' ? onDisk + stem + 1 : "";
  char style = LetterCase(oldExt, std::strlen(oldExt));
  if (style == 0) style = LetterCase(onDisk, stem);
  out[stem] = '.';
  for (size_t i = 0; i < extLength; ++i)
    out[stem + 1 + i] = style == 'l' ? Lower(extension[i]) : style == 'u' ? Upper(extension[i]) : extension[i];
  out[stem + 1 + extLength] = 0;
  return true;
}

// The exact name a new file named part takes in the directory: the name it
// had before it was just renamed away or deleted; else the case of an
// entry with the same stem; else the part as given.
bool ChooseNewName(const char* directory, const NameListing* listing, const char* part,
                   char* out, size_t size) {
  if (const char* gone = FindGoneName(directory, part)) return CopyText(out, size, gone);
  const char* dot = std::strchr(part, '.');
  size_t stemLength = dot ? static_cast<size_t>(dot - part) : std::strlen(part);
  // A table renamed away just now still decides the case of its new memo
  // file or backup, before it is made again and while its alias may be
  // another entry's.
  if (const GoneName* gone = FindGoneStem(directory, part, stemLength))
    return FollowStem(gone->onDisk, std::strchr(gone->given, '.') != nullptr, dot ? dot + 1 : nullptr, out, size);
  int same = FindSameStem(listing, part, stemLength, StemNamesOwnFiles(directory, listing, part));
  if (same < 0) return CodePage437ToSystemText(part, out, size);
  bool hasExtension = std::strchr(listing->names[same].shortName, '.') != nullptr;
  return FollowStem(NameOnDisk(listing, same), hasExtension, dot ? dot + 1 : nullptr, out, size);
}

// Resolves one part within the directory path already in out, appending
// the name on disk.  1 found, 0 not found (out unchanged), -1 on failure.
int ResolvePart(char* out, size_t size, const char* part, size_t length, NameListing* listing) {
  char name[DiskNameSize];
  if (length >= sizeof name) return -1;
  std::memcpy(name, part, length);
  name[length] = 0;
  char candidate[SystemPathSize];
  if (!CopyText(candidate, sizeof candidate, out) || !AppendPart(candidate, sizeof candidate, name, length))
    return -1;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || EntryExists(candidate))
    return CopyText(out, size, candidate) ? 1 : -1;
  // A name the program renamed away or deleted still means that entry: a
  // twin that differs only in case, or that inherited its alias, must not
  // be written in its place before the file is made again.
  if (const char* gone = FindGoneName(out, name)) {
    if (!CopyText(candidate, sizeof candidate, out) || !AppendPart(candidate, sizeof candidate, gone, std::strlen(gone)))
      return -1;
    if (!EntryExists(candidate)) return 0;
    return CopyText(out, size, candidate) ? 1 : -1;
  }
  if (listing->pool == nullptr && ListNames(out, listing) != 0) return 0;
  int found = FindListed(listing, name, StemNamesOwnFiles(out, listing, name));
  if (found < 0) return 0;
  const char* onDisk = NameOnDisk(listing, found);
  return AppendPart(out, size, onDisk, std::strlen(onDisk)) ? 1 : -1;
}

// Resolves the last part of a path that matched nothing: a new name is
// chosen; an existing name is also found under the name a new file would
// have taken, so that what was made under a name is found by it.
int ResolveMissingPart(char* out, size_t size, const char* part, NameUse use, NameListing* listing) {
  char chosen[DiskNameSize];
  // An unreadable directory lists as empty: the name is then taken as given.
  if (listing->pool == nullptr) (void)ListNames(out, listing);
  if (part[0] == 0 || !ChooseNewName(out, listing, part, chosen, sizeof chosen)) return -1;
  char candidate[SystemPathSize];
  if (!CopyText(candidate, sizeof candidate, out) ||
      !AppendPart(candidate, sizeof candidate, chosen, std::strlen(chosen)))
    return -1;
  bool exists = EntryExists(candidate);
  if (use == NameExisting && !exists) return -1;
  if (!CopyText(out, size, candidate)) return -1;
  return exists ? 1 : 0;
}

// Puts the root, or nothing, at the start of out for the path's start.
// The drive C: is skipped and what follows it read as on DOS: "C:\DATA"
// from the root, "C:DATA" and "C:" from the current directory.  -1 for
// any other drive.
int StartPath(const char** path, char* out) {
  const char* p = *path;
  out[0] = 0;
  if (((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':') {
    if (Upper(p[0]) != 'C') return -1;
    p += 2;
    *path = p;
  }
  if (p[0] == '/' || p[0] == '\\') std::strcpy(out, "/");
  return 0;
}

// The length of the part of the path starting at p (up to a separator).
size_t PartLength(const char* p) {
  size_t n = 0;
  while (p[n] != 0 && p[n] != '/' && p[n] != '\\') ++n;
  return n;
}

}  // namespace

namespace {

// Resolves one part of the walk in work: a directory on the way must be
// found; the last part may be missing, and is then chosen or derived.
int ResolveStep(char* work, size_t size, const char* part, size_t length, bool last, NameUse use) {
  NameListing listing{};
  int rc = ResolvePart(work, size, part, length, &listing);
  if (rc == 0 && last) {
    char name[DiskNameSize];
    std::memcpy(name, part, length);  // length < DiskNameSize: ResolvePart checked it
    name[length] = 0;
    rc = ResolveMissingPart(work, size, name, use, &listing);
  } else if (rc == 0) {
    rc = -1;
  }
  FreeNames(&listing);
  return rc;
}

}  // namespace

// Walks the path part by part: each directory must resolve; the last part
// resolves to an entry, or (NameNew) to the name a new file takes.
int ResolveName(const char* path, NameUse use, char* out, int size) {
  if (path == nullptr || path[0] == 0 || size < 2) return -1;
  char work[SystemPathSize];
  if (StartPath(&path, work) != 0) return -1;
  const char* p = path;
  while (*p == '/' || *p == '\\') ++p;
  if (*p == 0)  // the root itself
    return use == NameExisting && CopyText(out, static_cast<size_t>(size), work[0] ? work : ".") ? 1 : -1;
  int rc;
  for (bool last = false; !last; ) {
    size_t length = PartLength(p);
    const char* next = p + length;
    while (*next == '/' || *next == '\\') ++next;
    last = *next == 0;
    if ((rc = ResolveStep(work, sizeof work, p, length, last, use)) < 0) return -1;
    p = next;
  }
  return CopyText(out, static_cast<size_t>(size), work) ? rc : -1;
}

// Keeps the exact name of an entry going away, with the name the program
// gave it, for the directory that holds it.
void RememberGoneName(const char* given, const char* systemPath) {
  const char* slash = std::strrchr(systemPath, '/');
  const char* onDisk = slash ? slash + 1 : systemPath;
  char directory[SystemPathSize] = "";
  if (slash) {
    size_t length = slash == systemPath ? 1 : static_cast<size_t>(slash - systemPath);
    std::memcpy(directory, systemPath, length);
    directory[length] = 0;
  }
  const char* givenPart = given;
  for (const char* p = given; *p; ++p)
    if (*p == '/' || *p == '\\' || (p == given + 1 && *p == ':')) givenPart = p + 1;
  GoneName& gone = GoneNames[NextGoneName];
  gone.used = false;
  if (!DirectoryIdentity(directory, &gone.directory)) return;
  if (!CopyText(gone.onDisk, sizeof gone.onDisk, onDisk) || !CopyText(gone.given, sizeof gone.given, givenPart))
    return;
  gone.used = true;
  NextGoneName = (NextGoneName + 1) % GoneNameCount;
}

// Forgets the gone names of one directory ("" is the current one).
void ForgetGoneNames(const char* directory) {
  DirectoryId here;
  if (!DirectoryIdentity(directory, &here)) return;
  for (GoneName& gone : GoneNames)
    if (gone.used && SameDirectory(gone.directory, here)) gone.used = false;
}
