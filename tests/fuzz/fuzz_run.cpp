// Runs the program in-process for one fuzz case: the input is written as
// T.DBF into a directory of the process's own, the keys of the target are
// queued on the headless terminal, and the run leaves through the
// input-end hook (a long jump back here) when the keys have run out.  The
// program's code holds no objects with destructors, so the jump skips
// nothing but plain frames.
#include "fuzz/fuzz_run.h"

#include <dirent.h>
#include <limits.h>
#include <setjmp.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/state.h"
#include "colours/colours.h"
#include "console/screen.h"
#include "memfiles/memfile.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/terminal.h"
#include "tables/dbf.h"

const char* const FuzzTargetNames[FuzzTargetCount] = {
    "load", "validate", "browse", "restructure", "pack", "memfile", "index", "colours"};

namespace {

constexpr int EscapePadding = 12;  // ends whatever window a damaged table left open
// The free space the cases see: a damaged header may claim millions of
// records, which a restructure would write out as blank ones.
constexpr int64_t CaseFreeBytes = 4 << 20;

// What must hold of the input's file after the run.
enum FuzzCheck : int {
  FileUnchanged,     // the commands only read: the file is as it was, no backup
  OriginalKept,      // whole under its name or under T.OLD
  BackupIsOriginal,  // a T.OLD, when there is one, is the original
  ColourFileSaved,   // the file holds the 17 lines a save writes
};

// The table a rewrite must leave when it made a backup, computed from the
// input alone.
enum FuzzReference : int {
  NoReference,
  PackedRecords,    // the input's header and live records, nothing else
  InsertedField,    // the input's records with a C 3 field of blanks put first
};

struct TargetPlan {
  const char* file;     // the name the input is written under
  const char* script;   // keys after the banner's
  FuzzCheck check;
  const char* more[2] = {};  // further names the input is written under, checked alike
  FuzzReference reference = NoReference;
};

const TargetPlan Plans[FuzzTargetCount] = {
    {"T.DBF", "{LEFT}{PGDN}{PGDN}{DOWN}{UP}{RIGHT}S", FileUnchanged},
    {"T.DBF", "V{ENTER}", FileUnchanged},
    {"T.DBF", "P{ENTER}BSBPS{ESC}{ESC}{ESC}BSBPM{ENTER}{END}9999{ENTER}YC{ENTER}", FileUnchanged},
    // A field NEWF C 3 put before the others; Y also answers the question
    // about a damaged table, and does nothing where none is asked.
    {"T.DBF", "F{F3}NEWF{ENTER}C{ENTER}3{ENTER}{ESC}WR{ENTER}Y{ENTER}Y", OriginalKept, {}, InsertedField},
    {"T.DBF", "2PY", OriginalKept, {}, PackedRecords},
    {"T.MEM", "M*.MEM{ENTER}{LEFT}{DOWN}{DOWN}{UP}{PGDN}{RIGHT}", FileUnchanged},
    {"T.NTX", "2INP{ENTER}", FileUnchanged, {"T.NDX", "T.IDX"}},
    // Slot 1 changed and saved; slot 0 keeps the value read.
    {"TALVOR.CLR", "XA{UP}{UP}B{DOWN}QY", ColourFileSaved},
};

struct FuzzPlace {
  char directory[PATH_MAX];  // where the cases run, made once
  char home[PATH_MAX];       // the directory to go back to
  jmp_buf back;              // where the input-end hook returns to
};
FuzzPlace Place;

// The program asked for a key after the last one: the case is over.
void LeaveRun() { longjmp(Place.back, 1); }

// Scan codes and characters for the few named keys the scripts use.
std::vector<KeyPress> ScriptKeys(const char* script) {
  static const struct { const char* name; KeyPress key; } named[] = {
      {"{LEFT}", {0, ScanLeft}}, {"{RIGHT}", {0, ScanRight}}, {"{UP}", {0, ScanUp}},
      {"{DOWN}", {0, ScanDown}}, {"{PGDN}", {0, ScanPgDn}},   {"{END}", {0, ScanEnd}},
      {"{PGUP}", {0, ScanPgUp}}, {"{F3}", {0, ScanF3}},
      {"{ENTER}", {KeyEnter, 28}}, {"{ESC}", {KeyEscape, 1}},
  };
  std::vector<KeyPress> keys = {{' ', 57}};  // the banner
  for (const char* at = script; *at != '\0';) {
    bool found = false;
    for (const auto& entry : named) {
      size_t length = std::strlen(entry.name);
      if (std::strncmp(at, entry.name, length) != 0) continue;
      keys.push_back(entry.key);
      at += length;
      found = true;
      break;
    }
    if (!found) keys.push_back(KeyPress{static_cast<unsigned char>(*at++), 0});
  }
  for (int i = 0; i < EscapePadding; ++i) keys.push_back(KeyPress{KeyEscape, 1});
  return keys;
}

// The case directory and the devices' files, made on the first case.
bool PreparePlace() {
  if (Place.directory[0] != '\0') return true;
  if (getcwd(Place.home, sizeof Place.home) == nullptr) return false;
  // A memory file system where there is one: the writers flush to the disk.
  std::snprintf(Place.directory, sizeof Place.directory, "/dev/shm/talvor-fuzz-XXXXXX");
  if (mkdtemp(Place.directory) == nullptr) {
    std::snprintf(Place.directory, sizeof Place.directory, "/tmp/talvor-fuzz-XXXXXX");
    if (mkdtemp(Place.directory) == nullptr) return false;
  }
  static const char* const devices[] = {"LPT1", "LPT2", "LPT3", "COM1", "COM2"};
  for (const char* device : devices) {
    std::string variable = std::string("TALVOR_") + device;
    setenv(variable.c_str(), (std::string(Place.directory) + "/" + device + ".OUT").c_str(), 1);
  }
  unsetenv("TALVOR");
  unsetenv("NO_COLOR");
  return true;
}

// Removes every file of the case directory.
void EmptyPlace() {
  DIR* directory = opendir(Place.directory);
  if (directory == nullptr) return;
  while (dirent* entry = readdir(directory)) {
    if (entry->d_name[0] == '.') continue;
    unlinkat(dirfd(directory), entry->d_name, 0);
  }
  closedir(directory);
}

// Closes what a case that ended inside a command left open.
void CloseLeftOpen() {
  DIR* fds = opendir("/proc/self/fd");
  if (fds == nullptr) return;
  size_t length = std::strlen(Place.directory);
  while (dirent* entry = readdir(fds)) {
    char link[300], target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%s", entry->d_name);
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    if (std::strncmp(target, Place.directory, length) == 0) (void)CloseFile(atoi(entry->d_name));
  }
  closedir(fds);
  TableHandle = -1;
}

std::string ReadFile(const char* name) {
  std::string bytes;
  FILE* file = std::fopen(name, "rb");
  if (file == nullptr) return "<missing>";
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
  std::fclose(file);
  return bytes;
}

bool WriteFile(const char* name, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(name, "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && ok;
}

// The program from start-up until its keys run out.
void RunProgram(const std::vector<KeyPress>& keys) {
  static const LocalTime clock = {2026, 12, 22, 14, 30, 5, 2};
  HeadlessSetTerminal(256, true);
  HeadlessSetSnapshotFd(-1);
  HeadlessSetKeys(keys.data(), keys.size());
  HeadlessSetInputEndHook(LeaveRun);
  SetFixedClock(&clock);
  FilesSetFreeBytes(CaseFreeBytes);
  if (setjmp(Place.back) == 0) (void)RunTalvor();
  HeadlessSetInputEndHook(nullptr);
  FilesSetFreeBytes(-1);
  CloseLeftOpen();
  ReleaseStores();
  TerminalStop();
}

// Seventeen lines of a right-aligned number of three digits or more, CR LF.
bool IsSavedColourFile(const std::string& file) {
  size_t at = 0;
  for (int line = 0; line < 17; ++line) {
    size_t end = file.find("\r\n", at);
    if (end == std::string::npos || end - at < 3) return false;
    size_t digits = file.find_first_not_of(' ', at);
    if (digits >= end || file.find_first_not_of("0123456789", digits) != end) return false;
    at = end + 2;
  }
  return at == file.size();
}

// The saved colour file, read again as the next start reads it, gives the
// colours and line width the program saved.
bool SavedColoursReadBack() {
  uint16_t saved[ColourSlotCount];
  std::memcpy(saved, ColourScheme, sizeof saved);
  uint16_t width = ReportLineWidth;
  ReadColourFile();
  return std::memcmp(saved, ColourScheme, sizeof saved) == 0 && width == ReportLineWidth;
}

// What the target's run must have left of the original bytes.
const char* CheckOriginal(const TargetPlan& plan, const std::string& original) {
  std::string file = ReadFile(plan.file), backup = ReadFile("T.OLD");
  bool backupMade = backup != "<missing>";
  switch (plan.check) {
    case FileUnchanged:
      if (file != original) return "a command that only reads changed its file";
      for (const char* more : plan.more)
        if (more != nullptr && ReadFile(more) != original) return "a command that only reads changed its file";
      return backupMade ? "a command that only reads made a backup" : nullptr;
    case ColourFileSaved:
      if (!IsSavedColourFile(file)) return "the saved colour file is not 17 numbers, one a line";
      return SavedColoursReadBack() ? nullptr : "the saved colour file reads back as other colours";
    case OriginalKept:
      return file == original || backup == original ? nullptr
                                                    : "the original is whole neither in T.DBF nor T.OLD";
    case BackupIsOriginal:
      return backupMade && backup != original ? "the backup is not the original" : nullptr;
  }
  return nullptr;
}

// Plain readings of the input, as unlike the program's code as they can
// be: the numbers of its header, its descriptors, the records it holds.
uint32_t Little(const std::string& bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i)
    value = value * 256 + (at + i < bytes.size() ? static_cast<unsigned char>(bytes[at + i]) : 0u);
  return value;
}

struct PlainHeader {
  uint32_t count;         // records claimed
  uint32_t headerLength;  // bytes
  uint32_t recordLength;  // bytes
};

PlainHeader ReadPlainHeader(const std::string& table) {
  if (table.size() < 32) return {0, 0, 0};
  return {Little(table, 4, 4), Little(table, 8, 2), Little(table, 10, 2)};
}

// The descriptor blocks up to the one that begins with 0Dh, at most 1024
// (blocks past the end of the file are empty ones); their lengths' sum in *length.
int PlainDescriptors(const std::string& table, uint32_t* length) {
  int count = 0;
  *length = 0;
  for (; count < 1024; ++count) {
    size_t at = 32 + size_t(count) * 32;
    if (at < table.size() && static_cast<unsigned char>(table[at]) == 0x0D) break;
    uint32_t low = Little(table, at + 16, 1), high = Little(table, at + 17, 1);
    *length += at + 11 < table.size() && table[at + 11] == 'C' ? high * 256 + low : low;
  }
  return count;
}

// The records the input holds, at most the header's count: whole ones and
// a cut last one, blank where the file ended; a last 1Ah that ends no
// whole record (or ends records of one byte) is the end-of-file mark.
std::vector<std::string> HeldRecords(const std::string& table, const PlainHeader& header) {
  std::vector<std::string> records;
  if (header.recordLength == 0 || table.size() <= header.headerLength) return records;
  size_t data = table.size() - header.headerLength;
  if ((data % header.recordLength != 0 || header.recordLength == 1) && table.back() == '\x1A') --data;
  for (size_t at = 0; at < data && records.size() < header.count; at += header.recordLength) {
    std::string record = table.substr(header.headerLength + at, std::min<size_t>(header.recordLength, data - at));
    record.resize(header.recordLength, ' ');
    records.push_back(record);
  }
  return records;
}

// The bytes of a table from its header and records; 32 bytes of header.
std::string Joined(std::string head, const std::vector<std::string>& records) {
  for (const std::string& record : records) head += record;
  return head;
}

// The input packed: its header with the live count and the fixed day, the
// bytes after it up to the header length (zeros past the input's end), the
// live records in order, and nothing more.
std::string PackedReference(const std::string& input) {
  PlainHeader header = ReadPlainHeader(input);
  std::vector<std::string> live;
  for (const std::string& record : HeldRecords(input, header))
    if (record[0] != '*') live.push_back(record);
  if (header.headerLength < 32) return "no table: a pack refuses a header this short";
  std::string head = input.substr(0, header.headerLength);
  head.resize(header.headerLength, '\0');
  head[1] = 126;  // the fixed day, 22 December 2026
  head[2] = 12;
  head[3] = 22;
  for (int i = 0; i < 4; ++i) head[4 + i] = static_cast<char>((live.size() >> (8 * i)) & 0xFF);
  return Joined(head, live);
}

// The records the input's restructure with NEWF C 3 put first gives: the
// delete flag, three blanks, then the old fields' bytes, blank where the
// record held none of them.
std::vector<std::string> InsertedRecords(const std::string& input, uint32_t fieldsLength) {
  std::vector<std::string> records;
  for (std::string record : HeldRecords(input, ReadPlainHeader(input))) {
    record.resize(std::max<size_t>(record.size(), 1 + fieldsLength), ' ');
    records.push_back(record.substr(0, 1) + "   " + record.substr(1, fieldsLength));
  }
  return records;
}

// What the rewrite left in T.DBF against the reference; nullptr when it
// holds, or when the run's keys did not lead to the layout the reference
// is for (a name refused by the editor, a layout it would not write).
const char* CheckReference(FuzzReference reference, const std::string& input, const std::string& file,
                           bool* checked) {
  *checked = false;
  if (reference == PackedRecords) {
    *checked = true;
    std::string expected = PackedReference(input);
    if (file == expected) return nullptr;
    // Descriptors no 0Dh ends get one from the pack, zeros after it, and
    // the later dialects lay out their descriptors otherwise: then only
    // the header block and the records are held to the reference.
    uint32_t headerLength = ReadPlainHeader(input).headerLength;
    unsigned char id = static_cast<unsigned char>(input[0]);
    bool terminated = false;
    for (size_t at = 32; (id == 0x03 || id == 0x83) && at < headerLength && at < input.size() && !terminated;
         at += 32)
      terminated = static_cast<unsigned char>(input[at]) == 0x0D;
    bool same = !terminated && file.size() == expected.size() && file.compare(0, 32, expected, 0, 32) == 0 &&
                file.compare(headerLength, std::string::npos, expected, headerLength) == 0;
    return same ? nullptr : "the packed table is not the input's live records alone";
  }
  if (reference != InsertedField) return nullptr;
  uint32_t fieldsLength = 0;
  int fields = PlainDescriptors(input, &fieldsLength);
  PlainHeader made = ReadPlainHeader(file);
  static const char inserted[12] = {'N', 'E', 'W', 'F', 0, 0, 0, 0, 0, 0, 0, 'C'};
  bool sameLayout = made.headerLength == 32u * (fields + 2) + 1 && made.recordLength == fieldsLength + 4 &&
                    file.compare(32, 12, inserted, 12) == 0 &&
                    file.compare(64, 32 * size_t(fields), input, 32, 32 * size_t(fields)) == 0;
  if (!sameLayout) return nullptr;
  *checked = true;
  std::vector<std::string> records = InsertedRecords(input, fieldsLength);
  if (made.count != records.size()) return "the restructured table does not count the input's records";
  std::string joined = Joined("", records);
  if (file.compare(made.headerLength, joined.size(), joined) != 0)
    return "the restructured records are not the input's with the new field put first";
  // After the records only what is left of the descriptors' 0Dh block of
  // 32 bytes, its zeros, may follow.
  size_t end = made.headerLength + joined.size(), blockEnd = 32 * size_t(fields + 3);
  bool zerosOnly = file.find_first_not_of('\0', end) == std::string::npos;
  return zerosOnly && file.size() <= std::max(end, blockEnd) ? nullptr
                                                             : "the restructured table holds more than its records";
}

// The devices' files, one after the other.
std::string Reports() {
  static const char* const files[] = {"LPT1.OUT", "LPT2.OUT", "LPT3.OUT", "COM1.OUT", "COM2.OUT"};
  std::string all;
  for (const char* file : files) {
    std::string bytes = ReadFile(file);
    if (bytes != "<missing>") all += bytes;
  }
  return all;
}

// A file the run left in the case directory that is neither the input's
// own (T.*, its backup and memo), a device's file nor the report or colour
// file; nullptr when there is none.
const char* StrayFile() {
  static char verdict[320];
  DIR* directory = opendir(".");
  if (directory == nullptr) return "the case directory cannot be listed";
  const char* found = nullptr;
  while (dirent* entry = readdir(directory)) {
    const char* name = entry->d_name;
    size_t length = std::strlen(name);
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || std::strncmp(name, "T.", 2) == 0 ||
        (length > 4 && std::strcmp(name + length - 4, ".OUT") == 0) || std::strcmp(name, "TALVOR.CLR") == 0 ||
        std::strcmp(name, "TALVOR.TXT") == 0)
      continue;
    std::snprintf(verdict, sizeof verdict, "a file that is not the case's own was written: %s", name);
    found = verdict;
    break;
  }
  closedir(directory);
  return found;
}

// The input under every name of the plan.
bool WriteInput(const TargetPlan& plan, const uint8_t* data, size_t size) {
  bool written = WriteFile(plan.file, data, size);
  for (const char* more : plan.more)
    if (more != nullptr) written = WriteFile(more, data, size) && written;
  return written;
}

}  // namespace

const char* RunFuzzCase(FuzzTarget target, const uint8_t* data, size_t size, FuzzOutcome* outcome) {
  if (target < 0 || target >= FuzzTargetCount) return "no such target";
  if (!PreparePlace() || chdir(Place.directory) != 0) return "no directory for the case";
  EmptyPlace();
  const TargetPlan& plan = Plans[target];
  const char* verdict = "the case could not be written";
  if (WriteInput(plan, data, size)) {
    RunProgram(ScriptKeys(plan.script));
    std::string input(reinterpret_cast<const char*>(data), size);
    verdict = CheckOriginal(plan, input);
    bool backupMade = ReadFile("T.OLD") != "<missing>", checked = false;
    if (verdict == nullptr && backupMade) verdict = CheckReference(plan.reference, input, ReadFile(plan.file), &checked);
    if (verdict == nullptr) verdict = StrayFile();
    if (outcome != nullptr) {
      std::string reports = Reports();
      *outcome = FuzzOutcome{backupMade, reports.size(), MemVariableCount, reports, ReadFile(plan.file), checked};
    }
  }
  EmptyPlace();
  if (chdir(Place.home) != 0) return "cannot go back to the starting directory";
  return verdict;
}
