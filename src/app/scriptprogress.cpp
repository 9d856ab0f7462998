// The progress line on standard error: drawn over itself with a carriage
// return, paced by a clock that never goes back, wiped at the end.
#include "app/scriptprogress.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/process.h"

namespace {

constexpr long long RedrawMilliseconds = 100;  // ten redraws a second at most

struct ProgressLine {
  bool shown;             // standard error is a terminal
  bool drawn;             // a line stands there now
  uint32_t total;         // records of the operation
  long long started;      // milliseconds at the start
  long long lastDrawn;    // milliseconds of the last redraw
};

ProgressLine Line = {};

// Redraws the line for the record when a tenth of a second has passed.
void ShowRecord(uint32_t record) {
  if (!Line.shown) return;
  long long now = ElapsedMilliseconds();
  if (Line.drawn && now - Line.lastDrawn < RedrawMilliseconds) return;
  long long elapsed = now - Line.started;
  unsigned percent = Line.total == 0 ? 100 : unsigned(uint64_t(record) * 100 / Line.total);
  unsigned long long rate = elapsed > 0 ? uint64_t(record) * 1000 / uint64_t(elapsed) : 0;
  std::fprintf(stderr, "\r%10lu records %3u%% %10llu/s ", static_cast<unsigned long>(record), percent, rate);
  std::fflush(stderr);
  Line.drawn = true;
  Line.lastDrawn = now;
}

constexpr TableProgress Progress = {ShowRecord, nullptr};

}  // namespace

void BeginScriptProgress(uint32_t total) {
  Line = ProgressLine{StandardErrorIsTerminal(), false, total, ElapsedMilliseconds(), 0};
}

const TableProgress* ScriptProgress() { return &Progress; }

void EndScriptProgress() {
  if (Line.drawn) std::fputs("\r                                            \r", stderr);
  Line.drawn = false;
}
