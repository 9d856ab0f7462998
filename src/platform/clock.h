// The local clock; tests can fix it.
#pragma once

struct LocalTime {
  int year;     // e.g. 2026
  int month;    // 1-12
  int day;      // 1-31
  int hour;     // 0-23
  int minute;   // 0-59
  int second;   // 0-59
  int weekday;  // 0 Sunday - 6 Saturday
};

void GetLocalTime(LocalTime* now);
// From now on GetLocalTime returns this time; nullptr goes back to the real clock.
void SetFixedClock(const LocalTime* fixed);
// Milliseconds on a clock that never goes back, from an arbitrary start,
// for pacing what is shown while work goes on.
long long ElapsedMilliseconds();
