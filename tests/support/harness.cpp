// The test harness: runs the real program in a forked child on the headless
// terminal and carries its screens and its end back to the test.
//
// The child writes two streams: snapshot frames (the headless terminal's own
// 4,004-byte frames: 2,000 character/attribute pairs, cursor column, cursor
// row, cursor look, a zero byte) on one pipe, and on the other, when the
// program ends, a tagged end report: 'F' and one frame (the final screen),
// then 'P', a 4-byte little-endian length and the plain-terminal text.
#include "support/harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/state.h"
#include "console/screen.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/process.h"

namespace {

// EncodeShownFrame fills three bytes for each cell and four more, so the size must cover at least
// that. RunTalvorScript also cuts the snapshot stream at this step, so the child and the parent
// must agree on it.
constexpr size_t FrameBytes = HeadlessFrameBytes;
constexpr unsigned ChildTimeoutSeconds = 120;  // a hung program is killed, not waited for

// It stays -1 until RunChild sets it and goes back to -1 once the report is out, so a second call
// of SendEndReport does nothing.
int EndReportFd = -1;  // the child's end-report pipe
// The hook takes no arguments, so RunChild leaves a copy here before it installs ArmFaultPlan.
RunOptions ChildOptions;  // the child's run options, for the {ARM} hook

// Writes all bytes to a descriptor, retrying short writes.
void WriteAll(int fd, const void* data, size_t count) {
  const char* bytes = static_cast<const char*>(data);
  while (count > 0) {
    ssize_t n = write(fd, bytes, count);
    // An interrupted write has sent nothing and is simply tried again. Any other failure ends the
    // copy without a word, and the reader meets a short stream, which ParseEndReport checks for.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    count -= static_cast<size_t>(n);
  }
}

// One frame of what the headless terminal shows now.
void EncodeShownFrame(unsigned char* frame) {
  const ScreenCell* cells = HeadlessShownCells();
  for (int i = 0; i < ScreenCellCount; i++) {
    frame[2 * i] = cells[i].character;
    frame[2 * i + 1] = cells[i].attribute;
    // The table-text flags stand behind the pairs and the four single bytes. With 2,000 cells,
    // cell i has its pair at 2i and 2i + 1, the cursor and code page take 4000 to 4003, and the
    // flag is at 4004 + i.
    frame[ScreenCellCount * 2 + 4 + i] = cells[i].tableText;
  }
  frame[ScreenCellCount * 2] = static_cast<unsigned char>(HeadlessCursorColumn());
  frame[ScreenCellCount * 2 + 1] = static_cast<unsigned char>(HeadlessCursorRow());
  frame[ScreenCellCount * 2 + 2] = static_cast<unsigned char>(HeadlessCursorLook());
  frame[ScreenCellCount * 2 + 3] = static_cast<unsigned char>(HeadlessTableCodePage());
}

// Writes a 4-byte little-endian number.
void WriteNumber(int fd, uint32_t value) {
  unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                            static_cast<unsigned char>(value >> 16),
                            static_cast<unsigned char>(value >> 24)};
  WriteAll(fd, bytes, 4);
}

// The files under the current directory that a descriptor still holds,
// one name a line.
std::string OpenFilesHere() {
  char here[PATH_MAX];
  if (getcwd(here, sizeof here) == nullptr) return "";
  // The closing slash keeps a neighbouring directory whose name merely starts the same from
  // matching, and it makes the names that are cut out below relative to the test directory.
  std::string prefix = std::string(here) + "/", names;
  DIR* fds = opendir("/proc/self/fd");
  if (fds == nullptr) return "";
  while (dirent* entry = readdir(fds)) {
    char link[300], target[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%s", entry->d_name);
    ssize_t n = readlink(link, target, sizeof target - 1);
    // The entries "." and ".." are no links, so readlink fails on them and they are passed over.
    // Pipes and terminals do resolve, but not to a path under the prefix.
    if (n <= 0) continue;
    // readlink writes no closing zero; the one byte held back from its size leaves room for it.
    target[n] = 0;
    if (strncmp(target, prefix.c_str(), prefix.size()) == 0) names += std::string(target + prefix.size()) + "\n";
  }
  closedir(fds);
  return names;
}

// The child's end hook: final screen and plain output to the parent.
void SendEndReport() {
  if (EndReportFd < 0) return;
  // Output still waiting must reach the headless terminal first, or the final frame would show an
  // older screen.
  FlushScreen();
  unsigned char frame[FrameBytes];
  EncodeShownFrame(frame);
  // The parts carry no index: ParseEndReport walks them by position, so the order F, P, X and the
  // width of each number must change in both places together.
  WriteAll(EndReportFd, "F", 1);
  WriteAll(EndReportFd, frame, sizeof frame);
  const char* plain = HeadlessPlainOutput();
  uint32_t length = static_cast<uint32_t>(strlen(plain));
  unsigned char lengthBytes[4] = {static_cast<unsigned char>(length),
                                  static_cast<unsigned char>(length >> 8),
                                  static_cast<unsigned char>(length >> 16),
                                  static_cast<unsigned char>(length >> 24)};
  WriteAll(EndReportFd, "P", 1);
  WriteAll(EndReportFd, lengthBytes, 4);
  WriteAll(EndReportFd, plain, length);
  // The list is taken while the process is still alive, because its descriptors vanish when it
  // exits.
  std::string open = OpenFilesHere();
  // The third part is the tag, three 4-byte numbers (failures injected, first failed operation,
  // length of the names) and then the names of the files still open.
  WriteAll(EndReportFd, "X", 1);
  WriteNumber(EndReportFd, static_cast<uint32_t>(FilesInjectedFailureCount()));
  WriteNumber(EndReportFd, static_cast<uint32_t>(FilesFirstInjectedFailure()));
  WriteNumber(EndReportFd, static_cast<uint32_t>(open.size()));
  WriteAll(EndReportFd, open.data(), open.size());
  close(EndReportFd);
  EndReportFd = -1;
}

// Decodes one frame into a screenshot.
void DecodeFrame(const unsigned char* frame, ScreenShot* shot) {
  // This mirrors EncodeShownFrame offset for offset; a field moved in one must move in the other.
  for (int i = 0; i < ScreenCellCount; i++) {
    shot->cells[i].character = frame[2 * i];
    shot->cells[i].attribute = frame[2 * i + 1];
    shot->cells[i].tableText = frame[ScreenCellCount * 2 + 4 + i];
  }
  shot->cursorColumn = frame[ScreenCellCount * 2];
  shot->cursorRow = frame[ScreenCellCount * 2 + 1];
  shot->look = static_cast<CursorLook>(frame[ScreenCellCount * 2 + 2]);
  shot->tableCodePage = frame[ScreenCellCount * 2 + 3];
}

// Sets the child's environment: the run's own settings and nothing inherited
// that would change what the program reads.
void PrepareEnvironment(const std::string& directory, const RunOptions& options) {
  unsetenv("TALVOR");
  unsetenv("TALVOR_CODEPAGE");
  unsetenv("NO_COLOR");
  // The user's own colour file never reaches a test; one that saves colours
  // there saves them inside its directory.
  setenv("XDG_CONFIG_HOME", (directory + "/.config").c_str(), 1);
  // These come last and overwrite, so a test can still set a variable that was cleared or given a
  // value above.
  for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
}

// The {ARM} key: the run's fault plan starts counting.
void ArmFaultPlan() {
  // File calls made before the key is reached are not counted, so call 1 is the first one after
  // {ARM} and not one from the program's start.
  FilesFailNthCall(ChildOptions.failNthCall, ChildOptions.failForGood, ChildOptions.failAlsoNthCall);
  FilesShapeNthSystemWrite(ChildOptions.writeShape, ChildOptions.writeShapeNth);
  // FileOpCount is no operation; here it means that the run names none to fail.
  if (ChildOptions.armedOperation != FileOpCount)
    FilesFailNth(ChildOptions.armedOperation, ChildOptions.armedNth);
}

// The child: sets up the headless platform and runs the program.
[[noreturn]] void RunChild(const std::string& directory, const std::vector<KeyPress>& keys,
                           const RunOptions& options, int snapshotFd, int endFd) {
  // The alarm's default action kills the child by a signal, which RunTalvorScript then reports as
  // exit status -1.
  alarm(ChildTimeoutSeconds);
  // _exit skips the exit handlers and the stdio buffers, which the child inherited from the test
  // process and must not run or flush a second time.
  if (chdir(directory.c_str()) != 0) _exit(126);
  PrepareEnvironment(directory, options);
  HeadlessSetTerminal(options.colours, options.utf8);
  std::vector<KeyPress> script;
  // This space goes ahead of the script, so the script's own first key is not spent on the banner.
  if (options.skipBanner) script.push_back(KeyPress{' ', 57});
  script.insert(script.end(), keys.begin(), keys.end());
  HeadlessSetKeys(script.data(), script.size());
  if (options.fixedClock) SetFixedClock(&options.clock);
  FilesSetFreeBytes(options.freeBytes);
  HeadlessSetSnapshotFd(snapshotFd);
  HeadlessSetSnapshotEveryKey(options.snapEveryKey);
  ChildOptions = options;
  // Call number 0 means no failure: the file calls before {ARM} run undisturbed.
  FilesFailNthCall(0, false);
  HeadlessSetMarkHook(ArmFaultPlan);
  EndReportFd = endFd;
  AtProgramEnd(SendEndReport);
  // Control must not come back from here. The child is a copy of the test process and would go on
  // into the parent's half of RunTalvorScript.
  EndProgram(RunTalvor());
}

// Reads both pipes until the child has closed them.
void DrainPipes(int snapshotFd, int endFd, std::string* snapshots, std::string* report) {
  // Both pipes are watched at once. Reading one to its end first could leave the child blocked on
  // the other when that fills up, and neither side would move again.
  pollfd fds[2] = {{snapshotFd, POLLIN, 0}, {endFd, POLLIN, 0}};
  std::string* sinks[2] = {snapshots, report};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; i++) {
      // poll skips negative descriptors, which is how a finished pipe drops out. Any event counts,
      // not just POLLIN, since a closed far end may be reported as a hang-up alone.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // End of file and a real read error both finish the pipe; an interrupted read leaves it
        // open for the next round.
        close(fds[i].fd);
        fds[i].fd = -1;
        open--;
      }
    }
  }
}

// Splits the end report into the final screen and the plain output.
void ParseEndReport(const std::string& report, RunResult* result) {
  // The least a report can hold is the tag F, a frame, the tag P and a 4-byte length. A child that
  // was killed sends less, and the result then keeps its default screen and text.
  if (report.size() < 1 + FrameBytes + 5 || report[0] != 'F') return;
  DecodeFrame(reinterpret_cast<const unsigned char*>(report.data()) + 1, &result->final);
  size_t at = 1 + FrameBytes;
  if (report[at] != 'P') return;
  const unsigned char* l = reinterpret_cast<const unsigned char*>(report.data()) + at + 1;
  size_t length = l[0] | (l[1] << 8) | (l[2] << 16) | (static_cast<size_t>(l[3]) << 24);
  // substr clips a text that was cut short. The position then lies past the end of the report, and
  // the next check stops the parsing.
  result->plainOutput = report.substr(at + 5, length);
  at += 5 + length;
  // 13 bytes are the tag X and three 4-byte numbers, found at offsets 1, 5 and 9 from the tag.
  if (at + 13 > report.size() || report[at] != 'X') return;
  auto number = [&](size_t offset) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(report.data()) + at + offset;
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
  };
  result->injectedFailures = static_cast<int>(number(1));
  // The operation means something only when a failure was injected; otherwise -1 stands for none,
  // and callers test for a value of 0 or more.
  result->firstFailedOperation = result->injectedFailures > 0 ? static_cast<int>(number(5)) : -1;
  std::istringstream names(report.substr(at + 13, number(9)));
  for (std::string name; std::getline(names, name);) result->openFiles.push_back(name);
}

// The scan code a PC keyboard gives a printable character.
unsigned char ScanOfCharacter(unsigned char c) {
  static const char* const rows[] = {
      "qwertyuiop",  // scan 16-25
      "asdfghjkl",   // scan 30-38
      "zxcvbnm",     // scan 44-50
  };
  static const unsigned char rowStart[] = {16, 30, 44};
  // A capital sits on the same key as its small letter, so both get one scan code.
  unsigned char lower = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  for (int r = 0; r < 3; r++) {
    const char* at = strchr(rows[r], lower);
    // Neighbouring keys have consecutive codes: 'D' becomes 'd', index 2 in the row that starts at
    // 30, which gives 32. The test for zero is needed because strchr also finds a string's closing
    // zero.
    if (lower != 0 && at != nullptr) return static_cast<unsigned char>(rowStart[r] + (at - rows[r]));
  }
  // Each pair holds the plain and the shifted character of one key, so "1" and "!" both give 2.
  static const struct { const char* pair; unsigned char scan; } others[] = {
      {"1!", 2}, {"2@", 3}, {"3#", 4}, {"4$", 5}, {"5%", 6}, {"6^", 7}, {"7&", 8},
      {"8*", 9}, {"9(", 10}, {"0)", 11}, {"-_", 12}, {"=+", 13}, {"[{", 26}, {"]}", 27},
      {";:", 39}, {"'\"", 40}, {"`~", 41}, {"\\|", 43}, {",<", 51}, {".>", 52},
      {"/?", 53}, {" ", 57},
  };
  for (const auto& other : others)
    if (c != 0 && strchr(other.pair, c) != nullptr) return other.scan;
  // A character with no key in these tables still gets typed, with scan code 0.
  return 0;
}

// The key a brace name stands for; false for an unknown name.
bool NamedKey(const std::string& name, KeyPress* key) {
  // Cursor keys carry character 0 and are told apart by scan code alone. SNAP, AHEAD, ARM, WAITED
  // and the BURST pair are signals to the headless terminal.
  static const struct { const char* name; KeyPress key; } names[] = {
      {"UP", {0, ScanUp}},       {"DOWN", {0, ScanDown}},   {"LEFT", {0, ScanLeft}},
      {"RIGHT", {0, ScanRight}}, {"PGUP", {0, ScanPgUp}},   {"PGDN", {0, ScanPgDn}},
      {"HOME", {0, ScanHome}},   {"END", {0, ScanEnd}},     {"INS", {0, ScanIns}},
      {"DEL", {0, ScanDel}},     {"ENTER", {KeyEnter, 28}}, {"ESC", {KeyEscape, 1}},
      {"BS", {KeyBackspace, 14}}, {"TAB", {9, 15}},         {"{", {'{', 26}},
      {"SNAP", HeadlessSnapshotKey}, {"AHEAD", HeadlessTypeAheadKey}, {"ARM", HeadlessMarkKey},
      {"WAITED", HeadlessWaitedKey},
      {"BURST", HeadlessBurstStartKey}, {"/BURST", HeadlessBurstEndKey},
  };
  for (const auto& entry : names) {
    if (name == entry.name) {
      *key = entry.key;
      return true;
    }
  }
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    int n = atoi(name.c_str() + 1);
    // atoi gives 0 for text that is no number, so such a name is refused along with F0 and F11.
    if (n < 1 || n > 10) return false;
    *key = KeyPress{0, static_cast<unsigned char>(ScanF1 + n - 1)};
    return true;
  }
  // The low five bits of the letter make the control character: CTRL-C is 0x43 & 0x1F = 3, with
  // the scan code of the C key, 46.
  if (name.size() == 6 && name.compare(0, 5, "CTRL-") == 0 && name[5] >= 'A' && name[5] <= 'Z') {
    *key = KeyPress{static_cast<unsigned char>(name[5] & 0x1F), ScanOfCharacter(name[5])};
    return true;
  }
  return false;
}

// Maps the glyphs of the frame and lines to ASCII for a readable dump.
char DumpCharacter(unsigned char c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<char>(c);
  if (c == 0) return ' ';
  // The straight lines must be tested before the range below, which contains them and would turn
  // them all into corners.
  if (c == 0xCD || c == 0xC4) return '-';
  if (c == 0xBA || c == 0xB3) return '|';
  if (c >= 0xB3 && c <= 0xDA) return '+';
  if (c == 0x04) return '*';
  return '?';
}

}  // namespace

std::string ScreenShot::Text(int column, int row, int count) const {
  std::string text;
  // Cells are counted through the whole screen, so a text longer than its row runs on into the
  // next one. Positions before the first cell are skipped and those past the last are cut off.
  int start = row * ScreenColumns + column;
  for (int i = 0; i < count && start + i < ScreenCellCount; i++) {
    if (start + i < 0) continue;
    text += static_cast<char>(cells[start + i].character);
  }
  return text;
}

std::string ScreenShot::Row(int row) const { return Text(0, row, ScreenColumns); }

std::string ScreenShot::Shown(int column, int row, int count) const {
  std::string text;
  int start = row * ScreenColumns + column;
  for (int i = 0; i < count && start + i >= 0 && start + i < ScreenCellCount; i++) {
    const ScreenCell& cell = cells[start + i];
    // The flag of each cell picks the code page: bytes from a table are read in the table's own
    // page, the rest in page 437.
    char32_t c = cell.tableText ? TableByteToUnicode(CodePage(tableCodePage), cell.character)
                                : CodePage437ToUnicode(cell.character);
    // The code point is written as UTF-8 in one, two or three bytes. The line glyph 0xC4 is U+2500
    // and becomes E2 94 80.
    if (c < 0x80) {
      text += char(c);
    } else if (c < 0x800) {
      text += char(0xC0 | (c >> 6));
      text += char(0x80 | (c & 0x3F));
    } else {
      text += char(0xE0 | (c >> 12));
      text += char(0x80 | ((c >> 6) & 0x3F));
      text += char(0x80 | (c & 0x3F));
    }
  }
  return text;
}

unsigned ScreenShot::Attribute(int column, int row) const {
  // A cell's attribute is a single byte in the frame, so 0xFFFF cannot be mistaken for one that is
  // on the screen.
  if (column < 0 || column >= ScreenColumns || row < 0 || row >= ScreenRows) return 0xFFFF;
  return cells[row * ScreenColumns + column].attribute;
}

unsigned char ScreenShot::Character(int column, int row) const {
  if (column < 0 || column >= ScreenColumns || row < 0 || row >= ScreenRows) return 0;
  return cells[row * ScreenColumns + column].character;
}

std::string ScreenShot::Dump() const {
  std::string text;
  for (int row = 0; row < ScreenRows; row++) {
    for (int column = 0; column < ScreenColumns; column++)
      text += DumpCharacter(Character(column, row));
    text += '\n';
  }
  return text;
}

std::string RunResult::Describe() const {
  std::ostringstream out;
  out << "exit status " << exitStatus << ", " << shots.size() << " snapshot(s)\n"
      << final.Dump() << "plain output: [" << plainOutput << "]\n";
  return out.str();
}

std::vector<KeyPress> ParseKeys(const std::string& script) {
  std::vector<KeyPress> keys;
  for (size_t i = 0; i < script.size(); i++) {
    unsigned char c = static_cast<unsigned char>(script[i]);
    // The search starts two places on, so a name has at least one character and "{{}" yields the
    // name "{". A brace that is never closed is typed as itself.
    size_t close = c == '{' ? script.find('}', i + 2) : std::string::npos;
    if (c == '{' && script.compare(i, 3, "{{}") == 0) close = i + 2;
    if (close == std::string::npos) {
      keys.push_back(KeyPress{c, ScanOfCharacter(c)});
      continue;
    }
    KeyPress key;
    std::string name = script.substr(i + 1, close - i - 1);
    // An unknown name fails the test but adds no key, and the rest of the script is still read.
    if (NamedKey(name, &key)) keys.push_back(key);
    else ADD_FAILURE() << "unknown key name {" << name << "} in a script";
    i = close;
  }
  return keys;
}

RunResult RunTalvorScript(const std::string& directory, const std::string& script,
                          const RunOptions& options) {
  RunResult result;
  std::vector<KeyPress> keys = ParseKeys(script);
  int snapshotPipe[2], endPipe[2];
  // An early return hands back the defaults of RunResult, with no snapshots in it.
  if (pipe(snapshotPipe) != 0) return result;
  if (pipe(endPipe) != 0) return result;
  // Text still buffered at the fork would exist in both processes and could be printed twice.
  fflush(stdout);
  fflush(stderr);
  pid_t child = fork();
  if (child == 0) {
    close(snapshotPipe[0]);
    close(endPipe[0]);
    RunChild(directory, keys, options, snapshotPipe[1], endPipe[1]);
  }
  // The parent must give up its own write ends before it reads. While any copy is open the pipes
  // never report their end, and DrainPipes would wait for ever.
  close(snapshotPipe[1]);
  close(endPipe[1]);
  if (child < 0) {
    close(snapshotPipe[0]);
    close(endPipe[0]);
    return result;
  }
  std::string snapshots, report;
  // Draining comes before waitpid because a child blocked on a full pipe cannot exit.
  DrainPipes(snapshotPipe[0], endPipe[0], &snapshots, &report);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Only whole frames are decoded; a piece left at the end by a killed child is dropped.
  for (size_t at = 0; at + FrameBytes <= snapshots.size(); at += FrameBytes) {
    result.shots.emplace_back();
    DecodeFrame(reinterpret_cast<const unsigned char*>(snapshots.data()) + at, &result.shots.back());
  }
  ParseEndReport(report, &result);
  return result;
}

TempDir::TempDir() {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/talvor-test-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (made == nullptr) ADD_FAILURE() << "cannot create a temporary directory";
  path_ = made != nullptr ? made : "/tmp";
}

TempDir::~TempDir() {
  // This is the constructor's fallback path, not a directory of the test's own. Without this check
  // the removal below would go through the whole of /tmp.
  if (path_ == "/tmp") return;
  std::error_code error;
  // Directories made read-only by a test would stop the removal.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, error))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
  std::filesystem::remove_all(path_, error);
}

void TempDir::CopyFixture(const std::string& fixture, const std::string& newName) {
  std::ifstream in(std::string(TALVOR_TEST_DATA) + "/" + fixture, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "missing fixture " << fixture;
    return;
  }
  std::ostringstream bytes;
  // An empty fixture sets the fail bit of the string stream here, but str() still gives an empty
  // string, and the file is created empty.
  bytes << in.rdbuf();
  Write(newName.empty() ? fixture : newName, bytes.str());
}

void TempDir::Write(const std::string& name, const std::string& bytes) {
  std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open is caught here as well, because writing to a bad stream leaves it bad.
  if (!out) ADD_FAILURE() << "cannot write " << File(name);
}

std::string TempDir::Read(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  std::ostringstream bytes;
  // A missing file reads as an empty string, just like an empty one; a test that must tell them
  // apart has to look for the file itself.
  if (in) bytes << in.rdbuf();
  return bytes.str();
}

namespace {

// The defaults are also what a malformed layout leaves behind: a field of length 0, which adds
// nothing to a record.
struct FieldLayout {
  std::string name;
  char type = 'C';
  unsigned length = 0;
  unsigned decimals = 0;
};

// Parses "NAME,C,10" or "AMOUNT,N,8,2".
FieldLayout ParseFieldLayout(const std::string& text) {
  FieldLayout layout;
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
  if (parts.size() < 3) {
    ADD_FAILURE() << "field layout needs NAME,TYPE,LENGTH: " << text;
    return layout;
  }
  layout.name = parts[0];
  layout.type = parts[1].empty() ? 'C' : parts[1][0];
  layout.length = static_cast<unsigned>(atoi(parts[2].c_str()));
  if (parts.size() > 3) layout.decimals = static_cast<unsigned>(atoi(parts[3].c_str()));
  return layout;
}

void PutLittleEndian(std::string* bytes, size_t at, uint64_t value, int count) {
  // The bytes are overwritten in place, so the string must already reach at + count. The value 97
  // in two bytes gives 61 00 in hex; higher bytes that do not fit are dropped.
  for (int i = 0; i < count; i++) (*bytes)[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// One field's bytes in a record: numbers right-aligned, the rest left-aligned.
std::string FieldBytes(const FieldLayout& layout, const std::string& text) {
  // Cutting comes first, or the subtraction below would wrap round for a long text. At length 5,
  // "42" becomes three spaces and "42" in an N field, and "ABCDEFG" becomes "ABCDE" in a C field.
  std::string value = text.substr(0, layout.length);
  std::string pad(layout.length - value.size(), ' ');
  return layout.type == 'N' || layout.type == 'F' ? pad + value : value + pad;
}

}  // namespace

std::string MakeTable(const std::vector<std::string>& fields,
                      const std::vector<std::vector<std::string>>& records,
                      const std::vector<bool>& deleted, unsigned char year, unsigned char month,
                      unsigned char day) {
  std::vector<FieldLayout> layouts;
  // It starts at 1 for the deletion mark that stands in front of every record.
  unsigned recordLength = 1;
  for (const auto& text : fields) {
    layouts.push_back(ParseFieldLayout(text));
    recordLength += layouts.back().length;
  }
  // The header is one block of 32 bytes, another for each field and a closing byte: two fields
  // make 32 * 3 + 1 = 97, and the first record starts at offset 97.
  size_t headerLength = 32 * (layouts.size() + 1) + 1;
  std::string bytes(headerLength, '\0');
  bytes[0] = 0x03;
  bytes[1] = static_cast<char>(year);
  bytes[2] = static_cast<char>(month);
  bytes[3] = static_cast<char>(day);
  PutLittleEndian(&bytes, 4, records.size(), 4);
  PutLittleEndian(&bytes, 8, headerLength, 2);
  PutLittleEndian(&bytes, 10, recordLength, 2);
  for (size_t i = 0; i < layouts.size(); i++) {
    size_t at = 32 * (i + 1);
    // A name is cut at 11 bytes, so that it cannot run into the type byte at 11; a shorter one
    // keeps the zeros of the fill behind it.
    memcpy(&bytes[at], layouts[i].name.data(), std::min<size_t>(layouts[i].name.size(), 11));
    bytes[at + 11] = layouts[i].type;
    // A C field has no decimals, so that byte holds the high part of a long length: 300 is stored
    // as 44 and 1, since 256 + 44 = 300.
    bool wideCharacter = layouts[i].type == 'C' && layouts[i].length > 255;
    bytes[at + 16] = static_cast<char>(layouts[i].length & 0xFF);
    bytes[at + 17] = static_cast<char>(wideCharacter ? layouts[i].length >> 8 : layouts[i].decimals);
  }
  bytes[headerLength - 1] = 0x0D;
  for (size_t r = 0; r < records.size(); r++) {
    // A record is deleted by its entry in the list or by a star at the start of its first value.
    // The list may be shorter than the records; those beyond it count as not deleted.
    bool isDeleted = r < deleted.size() && deleted[r];
    std::string record;
    for (size_t f = 0; f < layouts.size(); f++) {
      // A record may give fewer values than there are fields; the missing ones are filled with
      // spaces.
      std::string text = f < records[r].size() ? records[r][f] : "";
      if (f == 0 && !text.empty() && text[0] == '*') {
        isDeleted = true;
        // The star is a mark and not data. Left in place, it would push the value one column to
        // the right.
        text.erase(0, 1);
      }
      record += FieldBytes(layouts[f], text);
    }
    bytes += (isDeleted ? '*' : ' ') + record;
  }
  return bytes;
}

std::string RunPython(const std::string& script, int* status) {
  char path[] = "/tmp/talvor-python-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) {
    if (status != nullptr) *status = -1;
    return "";
  }
  WriteAll(fd, script.data(), script.size());
  close(fd);
  const char* python = getenv("TALVOR_PYTHON");
  // An empty variable counts as unset. Its value goes into the shell command without quotes, so it
  // may carry arguments, while the script's path is quoted.
  std::string command = std::string(python != nullptr && python[0] ? python : "/usr/bin/python3") +
                        " '" + path + "'";
  fflush(stdout);
  // Only standard output is captured; what the script writes to standard error goes wherever the
  // test's own does.
  FILE* pipeIn = popen(command.c_str(), "r");
  std::string output;
  if (pipeIn != nullptr) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipeIn)) > 0) output.append(buffer, n);
  }
  // pclose waits for the script to end, so it comes after the output has been read to its end and
  // before the script file is removed.
  int rc = pipeIn != nullptr ? pclose(pipeIn) : -1;
  // A script ended by a signal and a pipe that never opened both give -1; otherwise this is the
  // exit status of the shell's command.
  if (status != nullptr) *status = rc >= 0 && WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  unlink(path);
  return output;
}
