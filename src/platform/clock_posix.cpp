// The local clock, which a test can fix at one moment.
#include <time.h>

#include "platform/clock.h"

namespace {

// clock_posix.cpp: the fixed moment, when one is set.
constinit bool ClockFixed = false;
constinit LocalTime FixedTime = {};

}  // namespace

// The local time now, or the fixed moment.
void GetLocalTime(LocalTime* now) {
  if (ClockFixed) {
    *now = FixedTime;
    return;
  }
  // Reports put the time on every page: the conversion is done once a second.
  static time_t lastSeconds = -1;
  static LocalTime lastTime = {};
  time_t seconds = time(nullptr);
  if (seconds == lastSeconds) {
    *now = lastTime;
    return;
  }
  struct tm local;
  if (localtime_r(&seconds, &local) == nullptr) {
    *now = LocalTime{1980, 1, 1, 0, 0, 0, 2};
    return;
  }
  *now = LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                   local.tm_hour, local.tm_min, local.tm_sec, local.tm_wday};
  lastSeconds = seconds;
  lastTime = *now;
}

// Fixes the clock at a moment; nullptr lets it run again.
void SetFixedClock(const LocalTime* fixed) {
  ClockFixed = fixed != nullptr;
  if (fixed) FixedTime = *fixed;
}

long long ElapsedMilliseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
