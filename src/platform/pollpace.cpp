// The pacing of key polls shared by the terminal backends that pace them.
#include "platform/pollpace.h"

bool PacePoll(PollPace* pace, long now, int* quiet) {
  const long stretch = now - pace->lastClock;
  pace->lastClock = now;
  if (stretch >= LookNanoseconds) {
    pace->run = 0;
  } else if (stretch > SlowStretchNanoseconds) {
    pace->run /= 2;
  } else if (stretch < QuickStretchNanoseconds) {
    pace->run = pace->run * 2 + 1 > MostQuietPolls ? MostQuietPolls : pace->run * 2 + 1;
  }
  *quiet = pace->run;
  const long sinceLook = now - pace->lastLook;
  if (sinceLook >= 0 && sinceLook < LookNanoseconds) return false;
  pace->lastLook = now;
  return true;
}

void ForgetPollPace(PollPace* pace) { pace->run = 0; }
