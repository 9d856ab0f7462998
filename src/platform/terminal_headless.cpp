// The headless terminal: an in-memory screen and a scripted key queue, so
// that tests run the real program and read what a user would see.
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "platform/codepage.h"
#include "platform/headless.h"
#include "platform/frames.h"
#include "platform/keyqueue.h"

namespace {
struct HeadlessTerminal {
  ScreenCell shown[ScreenCellCount];  // what the pretend terminal shows
  int column, row;                    // its cursor
  CursorLook look;
  std::vector<KeyPress> keys;         // the script
  size_t next;                        // next key of the script
  size_t arrivalEnd;                  // end of the keys typed so far
  int colours = 256;                  // 0, 8 or 256
  bool utf8 = true;
  int snapshotFd = -1;
  bool snapshotEveryKey = false;      // a snapshot before each key read
  void (*markHook)() = nullptr;       // what a marker key calls
  void (*inputEndHook)() = nullptr;   // called when the script has run dry
  bool fullScreen;
  std::string plain;                  // text written outside full-screen mode
  long cellsSent;
  CodePage tablePage = CodePage437;   // the code page table data is shown and typed in
  bool tableTyping = false;           // typed characters become tablePage's bytes
  HeldFrame frame;                    // cells handed over, not yet shown
  long now;                           // the pretend clock, in milliseconds
};
HeadlessTerminal Terminal;

// Writes the shown cells and the cursor to the snapshot descriptor.
void SendSnapshot() {
  if (Terminal.snapshotFd < 0) return;
  TerminalSendNow();
  unsigned char bytes[HeadlessFrameBytes];
  for (int i = 0; i < ScreenCellCount; i++) {
    bytes[2 * i] = Terminal.shown[i].character;
    bytes[2 * i + 1] = Terminal.shown[i].attribute;
    bytes[ScreenCellCount * 2 + 4 + i] = Terminal.shown[i].tableText;
  }
  bytes[ScreenCellCount * 2] = static_cast<unsigned char>(Terminal.column);
  bytes[ScreenCellCount * 2 + 1] = static_cast<unsigned char>(Terminal.row);
  bytes[ScreenCellCount * 2 + 2] = static_cast<unsigned char>(Terminal.look);
  bytes[ScreenCellCount * 2 + 3] = static_cast<unsigned char>(Terminal.tablePage);
  size_t done = 0;
  while (done < sizeof bytes) {
    ssize_t n = write(Terminal.snapshotFd, bytes + done, sizeof bytes - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

bool Is(const KeyPress& key, const KeyPress& marker) {
  return key.character == marker.character && key.scan == marker.scan;
}

// Takes snapshot and marker keys off the front of the script.
void SkipSnapshots() {
  while (Terminal.next < Terminal.keys.size()) {
    const KeyPress& key = Terminal.keys[Terminal.next];
    if (Is(key, HeadlessSnapshotKey)) SendSnapshot();
    else if (!Is(key, HeadlessMarkKey)) return;
    else if (Terminal.markHook != nullptr) Terminal.markHook();
    Terminal.next++;
  }
}

// Starts the arrival at the front of the script: its markers are passed
// and the keys up to arrivalEnd count as typed.  False at the end.
bool StartArrival() {
  const std::vector<KeyPress>& keys = Terminal.keys;
  size_t at = Terminal.next;
  if (at < keys.size() && Is(keys[at], HeadlessWaitedKey)) at++;
  if (at < keys.size() && Is(keys[at], HeadlessTypeAheadKey)) at++;
  if (at < keys.size() && Is(keys[at], HeadlessBurstStartKey)) {
    size_t end = ++at;
    while (end < keys.size() && !Is(keys[end], HeadlessBurstEndKey)) end++;
    Terminal.next = at;
    Terminal.arrivalEnd = end;
    return at < end;
  }
  Terminal.next = at;
  Terminal.arrivalEnd = at + 1;
  return at < keys.size();
}

// Takes the next typed key; past its arrival the end marker is passed.
KeyPress TakeTyped() {
  KeyPress key = Terminal.keys[Terminal.next++];
  if (Terminal.next == Terminal.arrivalEnd && Terminal.next < Terminal.keys.size() &&
      Is(Terminal.keys[Terminal.next], HeadlessBurstEndKey))
    Terminal.next++;
  return key;
}

// True when the rest of the current arrival still waits to be read.
bool ArrivalLeft() {
  return Terminal.next < Terminal.arrivalEnd && Terminal.next < Terminal.keys.size() &&
         !Is(Terminal.keys[Terminal.next], HeadlessSnapshotKey) &&
         !Is(Terminal.keys[Terminal.next], HeadlessMarkKey);
}

// True when the front of the script was typed while the program was busy.
bool TypedAheadNext() {
  return Terminal.next < Terminal.keys.size() && Is(Terminal.keys[Terminal.next], HeadlessTypeAheadKey);
}

// True when the front of the script waits for a read that waits.
bool WaitedNext() {
  return Terminal.next < Terminal.keys.size() && Is(Terminal.keys[Terminal.next], HeadlessWaitedKey);
}

// The script's keys are typed when the program waits for one: the next
// arrival, which may be a burst.
int WaitScripted(KeyPress* key) {
  SkipSnapshots();
  if (!ArrivalLeft() && !StartArrival()) return -1;
  SkipSnapshots();
  if (!ArrivalLeft()) return -1;
  *key = TakeTyped();
  return 0;
}

// What a read without waiting finds: the rest of the current arrival; at a
// flush also an arrival typed ahead; at a poll any next key, since a poll
// is the program asking for one.  Snapshots wait for a read that follows
// a sent screen.
bool TakeScripted(KeyPress* key, KeyMoment moment) {
  if (moment == MomentPolled) SkipSnapshots();
  if (!ArrivalLeft()) {
    if (moment == MomentWaited || WaitedNext()) return false;
    if (moment == MomentFlushed && !TypedAheadNext()) return false;
    if (!StartArrival()) return false;
    if (moment == MomentPolled) SkipSnapshots();
    if (!ArrivalLeft()) return false;
  }
  *key = TakeTyped();
  return true;
}

constexpr KeySource ScriptedKeys = {WaitScripted, TakeScripted};
}  // namespace

void HeadlessSetKeys(const KeyPress* keys, size_t count) {
  Terminal.keys.assign(keys, keys + count);
  Terminal.next = 0;
  Terminal.arrivalEnd = 0;
  ClearKeyQueue();
}
void HeadlessSetTerminal(int colours, bool utf8) {
  Terminal.colours = colours;
  Terminal.utf8 = utf8;
}
void HeadlessSetSnapshotFd(int fd) { Terminal.snapshotFd = fd; }
void HeadlessSetSnapshotEveryKey(bool every) { Terminal.snapshotEveryKey = every; }
void HeadlessSetMarkHook(void (*hook)()) { Terminal.markHook = hook; }
void HeadlessSetInputEndHook(void (*hook)()) { Terminal.inputEndHook = hook; }
const ScreenCell* HeadlessShownCells() { return Terminal.shown; }
int HeadlessCursorColumn() { return Terminal.column; }
int HeadlessCursorRow() { return Terminal.row; }
CursorLook HeadlessCursorLook() { return Terminal.look; }
const char* HeadlessPlainOutput() { return Terminal.plain.c_str(); }
long HeadlessCellsSent() { return Terminal.cellsSent; }
void HeadlessResetCellsSent() { Terminal.cellsSent = 0; }
void HeadlessSetMilliseconds(long now) { Terminal.now = now; }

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
void TerminalStop() {
  TerminalSendNow();
  Terminal.fullScreen = false;
}
void TerminalSuspend() {
  TerminalSendNow();
  Terminal.fullScreen = false;
}
void TerminalResume() { Terminal.fullScreen = true; }

bool TerminalIsMonochrome() {
  if (Terminal.colours == 0) return true;
  const char* noColor = getenv("NO_COLOR");
  return noColor != nullptr && noColor[0] != '\0';
}

void TerminalShow(const ScreenCell* cells, int column, int row, CursorLook look) {
  if (HoldFrame(&Terminal.frame, cells, column, row, look, Terminal.now)) TerminalSendNow();
}

void TerminalSendNow() {
  HeldFrame& frame = Terminal.frame;
  if (!frame.pending) return;
  frame.pending = false;
  for (int i = 0; i < ScreenCellCount; i++) {
    if (frame.cells[i].character != Terminal.shown[i].character ||
        frame.cells[i].attribute != Terminal.shown[i].attribute ||
        frame.cells[i].tableText != Terminal.shown[i].tableText) {
      Terminal.shown[i] = frame.cells[i];
      Terminal.cellsSent++;
    }
  }
  Terminal.column = frame.column;
  Terminal.row = frame.row;
  Terminal.look = frame.look;
}

void TerminalSetTableCodePage(int codePage) {
  Terminal.tablePage =
      codePage > CodePage437 && codePage < CodePageCount ? CodePage(codePage) : CodePage437;
}
void TerminalSetTableTyping(bool on) { Terminal.tableTyping = on; }
CodePage HeadlessTableCodePage() { return Terminal.tablePage; }

// A script's bytes are typed as the characters they are in code page 437;
// while table data is typed they become the table code page's bytes, and a
// character that page lacks is refused like an untypeable key.
int TerminalReadKey(KeyPress* key) {
  TerminalSendNow();
  for (;;) {
    if (Terminal.snapshotEveryKey) SendSnapshot();
    int rc = ReadQueuedKey(ScriptedKeys, key);
    if (rc != 0 && Terminal.inputEndHook != nullptr) Terminal.inputEndHook();
    if (rc != 0 || !Terminal.tableTyping || key->character < 0x80) return rc;
    int byte = UnicodeToTableByte(Terminal.tablePage, CodePage437ToUnicode(key->character));
    if (byte < 0) continue;
    key->character = static_cast<unsigned char>(byte);
    return 0;
  }
}

bool TerminalKeyWaiting() {
  if (!QueuedKeyWaiting(ScriptedKeys)) return false;
  TerminalSendNow();
  return true;
}

void TerminalFlushKeys() { FlushQueuedKeys(ScriptedKeys); }

// Every poll of a script is a real one: it may take the script's next key.
volatile sig_atomic_t TerminalQuietPolls = 0;
