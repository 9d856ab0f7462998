// The headless terminal: an in-memory screen and a scripted key queue, so
// that tests run the real program and read what a user would see.
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "platform/headless.h"

namespace {
struct HeadlessTerminal {
  ScreenCell shown[ScreenCellCount];  // what the pretend terminal shows
  int column, row;                    // its cursor
  CursorLook look;
  std::vector<KeyPress> keys;         // the script
  size_t next;                        // next key of the script
  int colours = 256;                  // 0, 8 or 256
  bool utf8 = true;
  int snapshotFd = -1;
  bool snapshotEveryKey = false;      // a snapshot before each key read
  void (*markHook)() = nullptr;       // what a marker key calls
  bool fullScreen;
  std::string plain;                  // text written outside full-screen mode
  long cellsSent;
};
HeadlessTerminal Terminal;

// Writes the shown cells and the cursor to the snapshot descriptor.
void SendSnapshot() {
  if (Terminal.snapshotFd < 0) return;
  unsigned char bytes[ScreenCellCount * 2 + 4];
  for (int i = 0; i < ScreenCellCount; i++) {
    bytes[2 * i] = Terminal.shown[i].character;
    bytes[2 * i + 1] = Terminal.shown[i].attribute;
  }
  bytes[ScreenCellCount * 2] = static_cast<unsigned char>(Terminal.column);
  bytes[ScreenCellCount * 2 + 1] = static_cast<unsigned char>(Terminal.row);
  bytes[ScreenCellCount * 2 + 2] = static_cast<unsigned char>(Terminal.look);
  bytes[ScreenCellCount * 2 + 3] = 0;
  size_t done = 0;
  while (done < sizeof bytes) {
    ssize_t n = write(Terminal.snapshotFd, bytes + done, sizeof bytes - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

bool IsSnapshot(const KeyPress& key) {
  return key.character == HeadlessSnapshotKey.character && key.scan == HeadlessSnapshotKey.scan;
}
bool IsMark(const KeyPress& key) {
  return key.character == HeadlessMarkKey.character && key.scan == HeadlessMarkKey.scan;
}
bool IsTypeAhead(const KeyPress& key) {
  return key.character == HeadlessTypeAheadKey.character && key.scan == HeadlessTypeAheadKey.scan;
}

// Drops type-ahead markers that stand before an ordinary key.
void SkipTypeAheadMarkers() {
  while (Terminal.next < Terminal.keys.size() && IsTypeAhead(Terminal.keys[Terminal.next]))
    Terminal.next++;
}

// Takes snapshot and marker keys off the front of the queue.
void SkipSnapshots() {
  while (Terminal.next < Terminal.keys.size()) {
    const KeyPress& key = Terminal.keys[Terminal.next];
    if (IsSnapshot(key)) SendSnapshot();
    else if (!IsMark(key)) return;
    else if (Terminal.markHook != nullptr) Terminal.markHook();
    Terminal.next++;
  }
}
}  // namespace

void HeadlessSetKeys(const KeyPress* keys, size_t count) {
  Terminal.keys.assign(keys, keys + count);
  Terminal.next = 0;
}
void HeadlessSetTerminal(int colours, bool utf8) {
  Terminal.colours = colours;
  Terminal.utf8 = utf8;
}
void HeadlessSetSnapshotFd(int fd) { Terminal.snapshotFd = fd; }
void HeadlessSetSnapshotEveryKey(bool every) { Terminal.snapshotEveryKey = every; }
void HeadlessSetMarkHook(void (*hook)()) { Terminal.markHook = hook; }
const ScreenCell* HeadlessShownCells() { return Terminal.shown; }
int HeadlessCursorColumn() { return Terminal.column; }
int HeadlessCursorRow() { return Terminal.row; }
CursorLook HeadlessCursorLook() { return Terminal.look; }
const char* HeadlessPlainOutput() { return Terminal.plain.c_str(); }
long HeadlessCellsSent() { return Terminal.cellsSent; }
void HeadlessResetCellsSent() { Terminal.cellsSent = 0; }

bool TerminalAvailable() { return true; }
void TerminalWritePlain(const char* text) { Terminal.plain += text; }
void TerminalClearPlain() {}

int TerminalWaitPlainKey() {
  KeyPress key;
  return TerminalReadKey(&key);
}

int TerminalStart() {
  Terminal.fullScreen = true;
  return 0;
}
void TerminalStop() { Terminal.fullScreen = false; }
void TerminalSuspend() { Terminal.fullScreen = false; }
void TerminalResume() { Terminal.fullScreen = true; }

bool TerminalIsMonochrome() {
  if (Terminal.colours == 0) return true;
  const char* noColor = getenv("NO_COLOR");
  return noColor != nullptr && noColor[0] != '\0';
}

void TerminalShow(const ScreenCell* cells, int column, int row, CursorLook look) {
  for (int i = 0; i < ScreenCellCount; i++) {
    if (cells[i].character != Terminal.shown[i].character ||
        cells[i].attribute != Terminal.shown[i].attribute) {
      Terminal.shown[i] = cells[i];
      Terminal.cellsSent++;
    }
  }
  Terminal.column = column;
  Terminal.row = row;
  Terminal.look = look;
}

int TerminalReadKey(KeyPress* key) {
  SkipSnapshots();
  SkipTypeAheadMarkers();
  if (Terminal.snapshotEveryKey) SendSnapshot();
  if (Terminal.next >= Terminal.keys.size()) return -1;
  *key = Terminal.keys[Terminal.next++];
  return 0;
}

bool TerminalKeyWaiting() {
  SkipSnapshots();
  return Terminal.next < Terminal.keys.size();
}

// A script's keys are typed when the program asks for them, so a flush
// drops only the keys marked as typed ahead.
// Snapshots wait for the next read, when the screen has been sent.
void TerminalFlushKeys() {
  while (Terminal.next + 1 < Terminal.keys.size() && IsTypeAhead(Terminal.keys[Terminal.next]))
    Terminal.next += 2;
}
