// The terminal on which the console's 80x25 cells are shown, and the
// plain (line) terminal used before and after full-screen mode.
// Two backends implement it: terminal_curses.cpp (ncursesw) for the
// program and terminal_headless.cpp (in memory) for the tests.
#pragma once
#include <csignal>
#include <cstdint>

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;
constexpr int ScreenCellCount = ScreenColumns * ScreenRows;

struct ScreenCell {
  unsigned char character;  // code page 437, or a byte of table data
  unsigned char attribute;  // background * 16 + foreground; bit 7 blinks
  unsigned char tableText;  // 1: table data, shown through the table's code page
};

enum CursorLook : int {
  CursorHidden = 0,  // no cursor
  CursorNormal = 1,  // the terminal's normal cursor (an underline where settable)
  CursorBlock = 2,   // the insert-mode cursor
};

struct KeyPress {
  unsigned char character;  // 0 for keys without one
  unsigned char scan;       // PC scan code
};

// True when standard input and output are both terminals.
bool TerminalAvailable();
// Writes text to the plain terminal (standard output), outside full-screen mode.
void TerminalWritePlain(const char* text);
// Clears the plain terminal and homes its cursor.
void TerminalClearPlain();
// Waits for one key on the plain terminal (any key; its codes are not kept).
// Returns 0, or -1 when input has ended.
[[nodiscard]] int TerminalWaitPlainKey();

// Enters full-screen mode. Returns 0, or -1 when the terminal cannot be used.
[[nodiscard]] int TerminalStart();
// Leaves full-screen mode and puts the terminal's own cursor shape back.
void TerminalStop();
// Leaves full-screen mode for a while (the command shell) and comes back.
void TerminalSuspend();
void TerminalResume();
// True when the terminal has no colours or NO_COLOR is set.
bool TerminalIsMonochrome();
// Hands over the 2,000 cells and the cursor to show; cells must stay valid
// (the console's buffer).  Only cells that changed are sent: when a frame
// is due (at most about 30 a second), or at once by TerminalSendNow, when
// the program waits for a key, a poll finds one, or full-screen mode ends.
void TerminalShow(const ScreenCell* cells, int column, int row, CursorLook look);
// Sends what was handed over and not yet sent.
void TerminalSendNow();

// The code page (a CodePage of codepage.h) that cells holding table data
// are shown through, and whether typed characters become its bytes (while
// table data is typed) rather than code page 437's.
void TerminalSetTableCodePage(int codePage);
void TerminalSetTableTyping(bool on);

// Waits for the next key. Returns 0, or -1 when input has ended
// (end of input, hang-up or SIGTERM).
[[nodiscard]] int TerminalReadKey(KeyPress* key);
// True when a key is waiting; the key stays waiting, and the screen is
// sent at once.
bool TerminalKeyWaiting();
// Drops every key typed ahead.
void TerminalFlushKeys();

// Key polls to come that the backend already knows find no key and need
// not read the clock: a loop that polls once per record may take one
// (TakeQuietKeyPoll) in place of a poll, at the cost of a counter.  The
// backend sets it while polls come faster than it asks the terminal, to a
// stretch that passes in well under a millisecond; a queued key, a stop
// signal and a key read set it to 0; a changed cell or cursor does not.
extern volatile sig_atomic_t TerminalQuietPolls;
inline bool TakeQuietKeyPoll() {
  if (TerminalQuietPolls <= 0) return false;
  TerminalQuietPolls = TerminalQuietPolls - 1;
  return true;
}
// The quiet polls left, and taking count of them at once, as count calls
// of TakeQuietKeyPoll would.
inline int64_t QuietKeyPolls() { return TerminalQuietPolls > 0 ? TerminalQuietPolls : 0; }
inline void TakeQuietKeyPolls(int64_t count) {
  const sig_atomic_t left = TerminalQuietPolls;
  TerminalQuietPolls = left > count ? sig_atomic_t(left - count) : 0;
}
