// How a long operation on a file reports to the command that runs it: a
// progress display with a stop test.
// The format code calls it and shows nothing itself; the command opens
// the window, draws the counter and reads the keys.
#pragma once
#include <cstddef>
#include <cstdint>

// Either member may be null, and so may the pointer an operation takes.
struct TableProgress {
  void (*show)(uint32_t record);  // a record done, at the operation's interval
  bool (*stop)();                 // true: end the operation early
  // Optional, for a stop test that is nothing but a key poll: how many
  // tests from now on surely say no (polls the terminal knows to be
  // quiet), and taking count of them in place of as many tests.
  int64_t (*quietTests)() = nullptr;
  void (*takeQuietTests)(int64_t count) = nullptr;
};

// Calls the display for the record.
inline void ShowTableProgress(const TableProgress* progress, uint32_t record) {
  if (progress != nullptr && progress->show != nullptr) progress->show(record);
}

// True when the stop test asks to end.
inline bool TableStopRequested(const TableProgress* progress) {
  if (progress == nullptr || progress->stop == nullptr) return false;
  if (progress->quietTests != nullptr && progress->quietTests() > 0) {
    progress->takeQuietTests(1);
    return false;
  }
  return progress->stop();
}
