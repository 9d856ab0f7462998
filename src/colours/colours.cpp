// The colour scheme and its defaults, and the colour file TALVOR.CLR that
// keeps the scheme and the report settings between runs.
//
// TALVOR.CLR is text, one decimal number per line:
//   LINE   CONTENT
//   1-16   the slot values, slot 0 first, 0-255 (anything else reads as the
//          slot's default)
//   17     ReportLineWidth, 80-132 (anything else reads as 80)
//   18     ReportPageLength, 32-112 (anything else reads as 58); optional,
//          never written
// Each line is read with at most four characters (three and the line end),
// as the file has always been read; a longer line spills into the next read.
//
// The file read is the first found of: the TALVOR directory when TALVOR is
// set, else the current directory; the user's configuration directory; the
// copy installed beside the program.  The built-in defaults hide the
// highlights, so a user without a file of their own still gets one that
// shows them.
#include <cstdio>
#include <cstring>
#include "colours/colours.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/textfile.h"

uint16_t ColourScheme[ColourSlotCount];
uint16_t DefaultBackground = 1;
uint16_t ReportLineWidth = 80;
uint16_t ReportPageLength = 58;
ColourFilePlace ColourFileSource = ColourFileNowhere;
char ColourFileSourcePath[ColourSearchPathSize] = "";

namespace {

constexpr const char* ColourFileName = "TALVOR.CLR";
constexpr int ColourPathLimit = 79;  // characters of the whole path
constexpr int LineReadSize = 5;      // four characters and the terminating NUL
constexpr int ColourTextSize = 17 * 8;  // 17 lines of at most five digits and CR LF

// A slot's default is base + DefaultBackground * backgroundFactor.
struct SlotDefault {
  uint16_t base;              // attribute on a black background
  uint16_t backgroundFactor;  // 16: the background follows; 1: the foreground; 0: fixed
};

constexpr SlotDefault SlotDefaults[] = {
    {15, 16},  // MainScreen: white on the default background
    {15, 16},  // DbfFiles
    {15, 16},  // DbfFilesHighlighted
    {15, 16},  // FieldDisplay
    {15, 16},  // FieldHighlighted
    {15, 16},  // CurrentInputArea
    {15, 16},  // EditMenu
    {15, 16},  // MainMenu
    {15, 16},  // MessageDisplay
    {15, 16},  // ModeWindowSelectOn
    {7, 16},   // ModeWindowSelectOff: light grey on the default background
    {15, 16},  // SpecialWindow
    {15, 16},  // SpecialWindowHighlighted
    {15, 16},  // CurrentDirectoryDisplay
    {79, 0},   // BrowseWindow: white on red always
    {48, 1},   // BrowseWindowHighlighted: the default background as foreground on cyan
};

// The default of a slot for a background.
constexpr uint16_t DefaultFor(int slot, uint16_t background) {
  return uint16_t(SlotDefaults[slot].base + background * SlotDefaults[slot].backgroundFactor);
}

static_assert(sizeof SlotDefaults / sizeof SlotDefaults[0] == ColourSlotCount,
              "one default per colour slot");
static_assert(DefaultFor(MainScreen, 1) == 31 && DefaultFor(MainScreen, 0) == 15);
static_assert(DefaultFor(ModeWindowSelectOff, 1) == 23 && DefaultFor(ModeWindowSelectOff, 0) == 7);
static_assert(DefaultFor(CurrentDirectoryDisplay, 1) == 31);
static_assert(DefaultFor(BrowseWindow, 1) == 79 && DefaultFor(BrowseWindow, 0) == 79);
static_assert(DefaultFor(BrowseWindowHighlighted, 1) == 49 &&
              DefaultFor(BrowseWindowHighlighted, 0) == 48);

constexpr int AttributeLimit = 255;  // the screen takes an attribute from 8 bits

// The decimal value of a line: blanks skipped, a sign taken, digits to the first other.
int LineValue(const char* line) {
  while (*line == ' ' || *line == '\t') ++line;
  bool negative = *line == '-';
  if (*line == '-' || *line == '+') ++line;
  int value = 0;
  for (; *line >= '0' && *line <= '9' && value <= AttributeLimit; ++line) value = value * 10 + (*line - '0');
  return negative ? -value : value;
}

// A slot's line as an attribute: one the screen cannot show (negative, or
// above 8 bits) is the slot's default, so that a save never writes a value
// of more digits than a line is read with.
uint16_t SlotValue(int slot, const char* line) {
  int value = LineValue(line);
  return value >= 0 && value <= AttributeLimit ? uint16_t(value) : DefaultFor(slot, DefaultBackground);
}

// Reads the next line of at most four characters; empty when nothing is left.
void ReadShortLine(int handle, char* line) {
  line[0] = 0;
  if (TextReadLine(handle, line, LineReadSize) < 0) line[0] = 0;
}

// One report setting: the first three characters of the next line, within
// low..high, else the default; a read that meets the end gives the default.
uint16_t ReadReportSetting(int handle, uint16_t low, uint16_t high, uint16_t fallback) {
  if (TextAtEnd(handle)) return fallback;
  char line[LineReadSize];
  ReadShortLine(handle, line);
  line[3] = 0;
  if (TextAtEnd(handle)) return fallback;
  int value = LineValue(line);
  return value >= low && value <= high ? uint16_t(value) : fallback;
}

// A variable that names an absolute path, whole; false when it is unset,
// relative or longer than the buffer.
bool ReadPathVariable(const char* name, char* buffer, int size) {
  if (!GetEnvironment(name, buffer, size) || buffer[0] != '/') return false;
  return std::strlen(buffer) < size_t(size - 1);
}

// directory and tail as one path; false (and empty) when it does not fit.
bool JoinPath(char* buffer, int size, const char* directory, const char* tail) {
  int length = std::snprintf(buffer, size_t(size), "%s%s", directory, tail);
  if (length > 0 && length < size) return true;
  buffer[0] = 0;
  return false;
}

// The path of one place of the search; false when the place has none.
bool ColourFileAt(ColourFilePlace place, char* path, int size) {
  char variable[2];
  bool named = GetEnvironment("TALVOR", variable, sizeof variable) && variable[0] != 0;
  switch (place) {
    case ColourFileTalvor:
    case ColourFileCurrent:
      if (named != (place == ColourFileTalvor)) return false;
      ColourFilePath(path, size);
      return path[0] != 0;
    case ColourFileUser: return UserColourFilePath(path, size);
    case ColourFileInstalled: return InstalledColourFilePath(path, size);
    case ColourFileNowhere: break;
  }
  return false;
}

// Keeps the path a colour file was read from; the current directory's as
// a whole path, so that it is found again after a change of directory.
void NoteSourcePath(ColourFilePlace place, const char* path) {
  char directory[ColourSearchPathSize];
  bool whole = place == ColourFileCurrent && GetCurrentDirectory(directory, sizeof directory) == 0 &&
               JoinPath(ColourFileSourcePath, sizeof ColourFileSourcePath, directory, "/") &&
               std::strlen(ColourFileSourcePath) + std::strlen(path) < sizeof ColourFileSourcePath;
  if (whole) {
    std::strcat(ColourFileSourcePath, path);
    return;
  }
  std::snprintf(ColourFileSourcePath, sizeof ColourFileSourcePath, "%s", path);
}

// Makes the directory that holds a file, with its parents.
void MakeParentDirectory(const char* path) {
  char directory[ColourSearchPathSize];
  std::snprintf(directory, sizeof directory, "%s", path);
  char* slash = std::strrchr(directory, '/');
  if (slash == nullptr || slash == directory) return;
  *slash = 0;
  (void)MakeDirectoryPath(directory);  // a failure shows when the file is written
}

// Opens the first colour file of the search and notes its place; -1 when
// none opens.
int OpenFirstColourFile(ColourFilePlace* found) {
  static constexpr ColourFilePlace Order[] = {ColourFileTalvor, ColourFileCurrent, ColourFileUser,
                                              ColourFileInstalled};
  char path[ColourSearchPathSize];
  for (ColourFilePlace place : Order) {
    int handle = ColourFileAt(place, path, sizeof path) ? TextOpenRead(path) : -1;
    if (handle < 0) continue;
    *found = place;
    NoteSourcePath(place, path);
    return handle;
  }
  *found = ColourFileNowhere;
  ColourFileSourcePath[0] = 0;
  return -1;
}

// The 16 slots and the line width as the file's text, one right-aligned
// number and CR LF a line; the length of the text.
int ComposeColourText(char* text, int size) {
  int length = 0;
  for (int slot = 0; slot <= ColourSlotCount; ++slot) {
    unsigned value = slot < ColourSlotCount ? ColourScheme[slot] & AttributeLimit : ReportLineWidth;
    length += std::snprintf(text + length, size_t(size - length), "%3u\r\n", value);
  }
  return length;
}

// The file a save replaces: the path itself, or where it leads when it is
// a symbolic link, so that the link stays.
bool SaveTarget(const char* path, char* target, int size) {
  int linked = FileLinkTarget(path, target, size);
  if (linked == 1) return true;
  return linked == 0 && std::snprintf(target, size_t(size), "%s", path) < size;
}

// The new file written beside the target before it takes the target's
// place: the same directory, extension $$$.
bool TemporaryBeside(const char* target, char* temporary, int size) {
  if (std::snprintf(temporary, size_t(size), "%s", target) >= size) return false;
  char* part = temporary;
  for (char* p = temporary; *p != 0; ++p)
    if (*p == '/' || *p == '\\') part = p + 1;
  char* dot = std::strrchr(part, '.');
  if (dot != nullptr) *dot = 0;
  size_t length = std::strlen(temporary);
  return std::snprintf(temporary + length, size_t(size) - length, ".$$$") < size - int(length);
}

// The whole text into a new file, on the disk before it is closed.
bool WriteNewColourFile(const char* temporary, const char* text, int length) {
  FileInfo info{};
  FileStatus(temporary, &info);
  if (info.exists && FileDelete(temporary) != 0) return false;  // left by a save that failed
  int handle = FileCreateNew(temporary);
  if (handle < 0) return false;
  bool written = FileWriteAt(handle, 0, text, uint64_t(length)) == length && FileSync(handle) == 0;
  if (FileClose(handle) == 0 && written) return true;
  (void)FileDelete(temporary);
  return false;
}

}  // namespace

// The defaults for the DefaultBackground and the default report settings.
void SetDefaultScheme() {
  for (int slot = 0; slot < ColourSlotCount; ++slot)
    ColourScheme[slot] = DefaultFor(slot, DefaultBackground);
  ReportLineWidth = 80;
  ReportPageLength = 58;
}

// The colour file in the TALVOR directory, else in the current directory.
// A path longer than the 79 characters the file name may take comes out
// empty, so that no other file is read or written in its place.
void ColourFilePath(char* buffer, int size) {
  char directory[256];
  buffer[0] = 0;
  int length = 0;
  if (GetEnvironment("TALVOR", directory, sizeof directory) && directory[0] != 0) {
    size_t end = std::strlen(directory);
    bool separated = directory[end - 1] == '\\' || directory[end - 1] == '/';
    length = std::snprintf(buffer, size_t(size), "%s%s%s", directory, separated ? "" : "\\",
                           ColourFileName);
  } else {
    length = std::snprintf(buffer, size_t(size), "%s", ColourFileName);
  }
  if (length < 0 || length > ColourPathLimit || length >= size) buffer[0] = 0;
}

// TALVOR first; then the file read, if it is the user's to keep; then the
// user's own.
void ColourFileDestination(char* buffer, int size) {
  char variable[2];
  bool named = GetEnvironment("TALVOR", variable, sizeof variable) && variable[0] != 0;
  bool back = ColourFileSource == ColourFileCurrent || ColourFileSource == ColourFileUser;
  if (!named && back && std::strlen(ColourFileSourcePath) < size_t(size)) {
    std::snprintf(buffer, size_t(size), "%s", ColourFileSourcePath);
    return;
  }
  if (!named && UserColourFilePath(buffer, size)) {
    MakeParentDirectory(buffer);
    return;
  }
  ColourFilePath(buffer, size);
}

// The user's file under XDG_CONFIG_HOME, else under HOME.
bool UserColourFilePath(char* buffer, int size) {
  char base[ColourSearchPathSize];
  buffer[0] = 0;
  const char* tail = "/talvor/TALVOR.CLR";
  if (!ReadPathVariable("XDG_CONFIG_HOME", base, sizeof base)) {
    if (!ReadPathVariable("HOME", base, sizeof base)) return false;
    tail = "/.config/talvor/TALVOR.CLR";
  }
  return JoinPath(buffer, size, base, tail);
}

// The file installed with the program, found from where the program lies.
bool InstalledColourFilePath(char* buffer, int size) {
  char directory[ColourSearchPathSize];
  buffer[0] = 0;
  if (GetProgramDirectory(directory, sizeof directory) != 0) return false;
  return JoinPath(buffer, size, directory, "/../share/talvor/TALVOR.CLR");
}

// Reads the scheme and the report settings; the defaults when there is no file.
void ReadColourFile() {
  int handle = OpenFirstColourFile(&ColourFileSource);
  if (handle < 0) {
    SetDefaultScheme();
    return;
  }
  char line[LineReadSize];
  for (int slot = 0; slot < ColourSlotCount; ++slot) {
    ColourScheme[slot] = 0;
    if (TextAtEnd(handle)) continue;
    ReadShortLine(handle, line);
    ColourScheme[slot] = SlotValue(slot, line);
  }
  ReportLineWidth = ReadReportSetting(handle, 80, 132, 80);
  ReportPageLength = ReadReportSetting(handle, 32, 112, 58);
  (void)TextClose(handle);
}

// Writes the 16 slots and the line width, one right-aligned number a line,
// into a new file beside the old one, which it replaces only once it is
// whole on the disk: a save that fails leaves the old colours for the
// next start.
int WriteColourFile(const char* path) {
  if (path == nullptr || path[0] == 0) return -1;
  char target[ColourSearchPathSize], temporary[ColourSearchPathSize];
  if (!SaveTarget(path, target, sizeof target) || !TemporaryBeside(target, temporary, sizeof temporary))
    return -1;
  char text[ColourTextSize];
  int length = ComposeColourText(text, sizeof text);
  if (!WriteNewColourFile(temporary, text, length)) return -1;
  if (FileReplace(temporary, target) == 0) return 0;
  (void)FileDelete(temporary);
  return -1;
}
