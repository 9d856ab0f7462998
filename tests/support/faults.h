// Fault injection over a whole command: the command is run again and again
// with the 1st, 2nd, 3rd ... file call after {ARM} failing (once, and then
// from that call on for good), until a run meets no injected failure.
// After every run the original data must be whole, a failure that left
// the command undone (or lost a write) must have been shown, in words the
// command has for what failed, each message must tell the truth about the
// files ("Left Unchanged": the bytes as they were; "Kept In X": X is the
// original), and no file may be left open.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/harness.h"

// Writes the scenario's files into a fresh directory.
using FaultSetUp = std::function<void(TempDir& dir)>;

struct FaultScenario {
  std::string script;                  // keys; {ARM} before the command, ends at the main loop
  std::vector<std::string> originals;  // files that must survive, under their name or .OLD
  // True when the command's whole effect is on the disk; when empty, the
  // directory must hold exactly the files a run without failures leaves.
  std::function<bool(const TempDir& dir)> completed;
  // A state short of completion that still keeps the data sound (a first
  // write done, a second one not); it must be shown as a failure too.
  std::function<bool(const TempDir& dir)> partial;
  // An outcome the command documents for a file it cannot use and reaches
  // without a message (an index file that does not open is listed without
  // its key); only failures that lose no data may end there.
  std::function<bool(const TempDir& dir)> unshown;
  // The texts an error box of the command may show (each the start of the
  // box's line): a failure is named by what failed.  Empty: any text.
  std::vector<std::string> messages;
  std::function<RunOptions(const TempDir& dir)> options;  // may be empty
  // The command puts an original back after a failure: a second failure
  // is tried at each of the calls that follow the first.
  bool putsBack = false;
  FaultSetUp setUp;                                       // or given to InjectFaults
};

struct FaultFigures {
  int runs = 0;      // runs with a failure injected
  int survived = 0;  // of them, runs that met every check
  int shown = 0;          // runs that showed an error box
  int absorbed = 0;       // runs whose write was cut short or interrupted, and finished all the same
  int silentDone = 0;     // runs of a failure without a box that did the whole command all the same
  int silentUnshown = 0;  // runs of a failure without a box that ended in a documented silent outcome
  int silentBy[FileOpCount + 1] = {};  // the silent runs by the operation that failed first
  int originalsLost = 0;  // originals of unfinished runs neither whole under their name nor in their backup
  unsigned failedFirst = 0;  // a bit (1 << FileOperation) for each operation that failed first in a run
};

// A run of the scenario without failures gives the files the command
// leaves when it succeeds; then N = 1, 2, ... in both modes; then the Nth
// system write cut short, interrupted (both must leave the command's
// success) and failed; then, when it puts back, calls N and N + k.  Every finding
// is a test failure naming N, the mode and the failed operation; limit
// bounds N.
FaultFigures InjectFaults(const FaultScenario& scenario, int limit = 400);
FaultFigures InjectFaults(const FaultSetUp& setUp, const FaultScenario& scenario, int limit = 400);

// True when a screen of the run showed an error box.
bool ShowedError(const RunResult& run);
// The lines of the error boxes the run showed, each once, in order.
std::vector<std::string> ShownErrors(const RunResult& run);

// The ".OLD" name of a table name (the stem up to its first dot).
std::string BackupOf(const std::string& name);
