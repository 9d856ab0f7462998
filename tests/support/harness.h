// Runs the whole program as a user meets it: in a child process, in a
// directory of the test's own, on the headless terminal with a script of
// keys, and hands back the screens it showed and how it ended.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/terminal.h"

struct ScreenShot {
  ScreenCell cells[ScreenCellCount];
  int cursorColumn = 0;
  int cursorRow = 0;
  CursorLook look = CursorHidden;
  int tableCodePage = 0;  // the CodePage table data is shown in


  // The characters of count cells from (column, row), as bytes.
  std::string Text(int column, int row, int count) const;
  // What a UTF-8 terminal shows in count cells from (column, row): table
  // data through the table's code page, the rest as code page 437.
  std::string Shown(int column, int row, int count) const;
  // A whole row of 80 characters.
  std::string Row(int row) const;
  unsigned Attribute(int column, int row) const;
  unsigned char Character(int column, int row) const;
  // The 25 rows joined by newlines, for failure messages.
  std::string Dump() const;
};

struct RunOptions {
  bool skipBanner = true;     // put one key before the script for the banner
  int colours = 256;          // the pretend terminal: 0, 8 or 256 colours
  bool utf8 = true;
  bool fixedClock = true;     // GetLocalTime returns clock
  LocalTime clock = {2026, 12, 22, 14, 30, 5, 2};
  int64_t freeBytes = -1;     // DiskFreeBytes override; negative: the real figure
  std::vector<std::pair<std::string, std::string>> environment;  // set in the child
  bool snapEveryKey = false;  // also a snapshot whenever the program waits for a key
  int failNthCall = 0;        // from {ARM} on, the nth file call of any kind fails (FilesFailNthCall)
  bool failForGood = false;   // ... and every call after it
  int failAlsoNthCall = 0;    // ... and this later call as well
  FileOperation armedOperation = FileOpCount;  // from {ARM} on, its armedNth call fails
  int armedNth = 0;           // (FilesFailNth); FileOpCount: none
  SystemWriteShape writeShape = SystemWriteShort;  // from {ARM} on, the writeShapeNth-th system write
  int writeShapeNth = 0;      // meets writeShape (FilesShapeNthSystemWrite); 0: none
};

struct RunResult {
  int exitStatus = -1;               // the program's exit status (-1: killed)
  std::vector<ScreenShot> shots;     // one per {SNAP} in the script
  ScreenShot final;                  // the screen when the program ended
  std::string plainOutput;           // what went to the plain terminal
  int injectedFailures = 0;          // file calls failed by failNthCall
  int firstFailedOperation = -1;     // the FileOperation of the first of them, or -1
  std::vector<std::string> openFiles;  // files of the directory still open at the end
  std::string Describe() const;      // status and final screen, for messages
};

// Keys of a script: a plain character is that key; braces name others:
// {UP} {DOWN} {LEFT} {RIGHT} {PGUP} {PGDN} {HOME} {END} {INS} {DEL}
// {F1}..{F10} {ENTER} {ESC} {BS} {TAB} {CTRL-T} {CTRL-U} {{} (a brace),
// {SNAP} (take a snapshot), {AHEAD} (the next key is typed ahead),
// {ARM} (the failNthCall and armedOperation plans start counting here),
// {WAITED} (the next key reaches only a read that waits, no poll),
// {BURST}...{/BURST} (keys that reach the program in one read).
std::vector<KeyPress> ParseKeys(const std::string& script);

// Runs the program in directory with the script; input ends after the last key
// (exit status 3).  The child is a fork of the test process, so fault settings
// made just before (AllocationFailNth, FilesFailNth) apply to the run; clear
// them afterwards.  A run that hangs is killed after two minutes (status -1).
RunResult RunTalvorScript(const std::string& directory, const std::string& script,
                          const RunOptions& options = {});

// A temporary directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Copies a file of tests/data into the directory (under newName when given).
  void CopyFixture(const std::string& fixture, const std::string& newName = "");
  void Write(const std::string& name, const std::string& bytes);
  std::string Read(const std::string& name) const;
 private:
  std::string path_;
};

// Builds a table file's bytes: fields as "NAME,C,10" or "AMOUNT,N,8,2";
// records as the field texts (padded or cut to each field's length; N and F
// right-aligned, the rest left-aligned), a leading '*' in a record's first
// text marks it deleted (as does deleted[i]).  No 1Ah follows the records.
std::string MakeTable(const std::vector<std::string>& fields,
                      const std::vector<std::vector<std::string>>& records,
                      const std::vector<bool>& deleted = {},
                      unsigned char year = 126, unsigned char month = 12, unsigned char day = 1);

// A table's bytes with the header's record count replaced, as a damaged or
// very large table claims it.
inline std::string WithRecordCount(std::string table, uint32_t count) {
  for (int i = 0; i < 4; i++) table[4 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
  return table;
}

// Runs /usr/bin/python3 (or TALVOR_PYTHON) with a script and returns its
// standard output; the exit status in *status when given.
std::string RunPython(const std::string& script, int* status = nullptr);
