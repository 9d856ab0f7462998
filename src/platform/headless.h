// Test controls of the headless terminal backend (terminal_headless.cpp).
// Only tests include this header.
#pragma once
#include <cstddef>
#include "platform/codepage.h"
#include "platform/terminal.h"

// A key of the queue that is not a key: it sends the shown screen as a
// snapshot to the snapshot descriptor and is then skipped.
constexpr KeyPress HeadlessSnapshotKey = {0, 0xFF};

// A marker key: the key after it counts as typed ahead, before the program
// asked for it, so that a flush of the keyboard drops it.
constexpr KeyPress HeadlessTypeAheadKey = {0, 0xFE};

// A marker key: calls the hook of HeadlessSetMarkHook and is then skipped,
// so that a test can start something (a fault plan) at a point of a script.
constexpr KeyPress HeadlessMarkKey = {0, 0xFD};

// A marker key: the key after it reaches only a read that waits for a key,
// never a poll or a flush, as a key typed once a long command has ended.
constexpr KeyPress HeadlessWaitedKey = {0, 0xFA};

// Markers around keys that reach the program together, in one read (a
// burst from a terminal driver).  With a type-ahead marker before it the
// whole burst is typed ahead.
constexpr KeyPress HeadlessBurstStartKey = {0, 0xFC};
constexpr KeyPress HeadlessBurstEndKey = {0, 0xFB};

// A snapshot: character and attribute of each cell, the cursor column, row
// and look, the table code page, then the table-data mark of each cell.
constexpr int HeadlessFrameBytes = ScreenCellCount * 3 + 4;

// Replaces the key queue. When the queue runs dry, input has ended.
void HeadlessSetKeys(const KeyPress* keys, size_t count);
// Number of colours the pretend terminal has (0, 8 or 256) and its locale.
void HeadlessSetTerminal(int colours, bool utf8);
// Where snapshots go: a file descriptor, or -1 for nowhere.
void HeadlessSetSnapshotFd(int fd);
// With every true, a snapshot is also sent before each key is handed to the
// program (and when the script has run dry): every screen that waited for a key.
void HeadlessSetSnapshotEveryKey(bool every);
// What a marker key calls (nullptr: nothing).
void HeadlessSetMarkHook(void (*hook)());
// Called when the program asks for a key after the script has run dry,
// before the read fails (a test running the program in-process leaves
// through it); nullptr: none.
void HeadlessSetInputEndHook(void (*hook)());
// The code page the pretend terminal shows table data in.
CodePage HeadlessTableCodePage();
// The cells the pretend terminal shows now, and its cursor.
const ScreenCell* HeadlessShownCells();
int HeadlessCursorColumn();
int HeadlessCursorRow();
CursorLook HeadlessCursorLook();
// Everything written to the plain terminal so far.
const char* HeadlessPlainOutput();
// Cells sent by TerminalShow since the last reset of the count.
long HeadlessCellsSent();
void HeadlessResetCellsSent();
// The pretend clock the frame timing reads, in milliseconds; it stands
// still unless a test moves it, so frames go out only when the program
// waits for or finds a key.
void HeadlessSetMilliseconds(long now);
