// How often a busy loop's key polls read the clock and look at the
// terminal.  Long operations poll once per record; the terminal is looked
// at (a system call) at most once a millisecond, which no typist notices,
// and the clock is read once per stretch of polls, the polls in between
// passing on a counter alone (TerminalQuietPolls).  The stretch follows the
// time between clock readings, so the clock is read about every tenth of a
// millisecond whether a poll costs a few nanoseconds or many microseconds.
#pragma once

// The longest stretch of polls that pass without the clock.
constexpr int MostQuietPolls = 1023;
// A stretch shorter than this grows (doubles) ...
constexpr long QuickStretchNanoseconds = 100000;
// ... one longer than this shrinks (halves) ...
constexpr long SlowStretchNanoseconds = 400000;
// ... and one of a look's spacing or more ends: each poll reads the clock.
constexpr long LookNanoseconds = 1000000;

struct PollPace {
  long lastClock;  // nanoseconds of the last clock reading
  long lastLook;   // nanoseconds of the last look at the terminal
  int run;         // quiet polls granted after each clock reading
};

// Paces a poll that read the clock at now (nanoseconds, never going back):
// sets *quiet to the polls that may pass before the next clock reading, and
// returns true when the terminal is to be looked at now.
bool PacePoll(PollPace* pace, long now, int* quiet);
// After a wait for a key: the next poll reads the clock and starts over.
void ForgetPollPace(PollPace* pace);
