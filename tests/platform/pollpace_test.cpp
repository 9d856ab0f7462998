// The pacing of key polls against a fake clock: a loop whose polls each
// take a set time, the quiet polls granted passing on the counter alone.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/frames.h"
#include "platform/pollpace.h"

namespace {

struct PacedLoop {
  PollPace pace = {};
  long now = 5000000000L;  // the clock of a machine up for a while
  int quiet = 0;
  long lastRead = 0, lastLook = 0;
  long longestReadGap = 0, shortestReadGap = 0, longestLookGap = 0, shortestLookGap = 0;
  long looks = 0;

  void Measure() { longestReadGap = shortestReadGap = longestLookGap = shortestLookGap = -1; }
  // Polls for the given time, each poll taking cost nanoseconds.
  void Run(long cost, long duration) {
    for (const long end = now + duration; now < end;) {
      now += cost;
      if (quiet > 0) {
        quiet--;
        continue;
      }
      const bool look = PacePoll(&pace, now, &quiet);
      Note(now - lastRead, &longestReadGap, &shortestReadGap);
      lastRead = now;
      if (!look) continue;
      looks++;
      Note(now - lastLook, &longestLookGap, &shortestLookGap);
      lastLook = now;
    }
  }
  static void Note(long gap, long* longest, long* shortest) {
    if (*longest < 0) {  // the first gap after Measure
      *longest = *shortest = gap;
      return;
    }
    *longest = std::max(*longest, gap);
    *shortest = std::min(*shortest, gap);
  }
};

// Whatever a poll costs, once the stretch has settled the clock is read
// neither much more often than every tenth of a millisecond (the stretch
// has grown as far as it may) nor much less often; the terminal is looked
// at about every millisecond, so a key typed is seen that soon, and never
// twice within one.
TEST(PollPace, TheStretchFollowsThePollsSoTheTerminalIsLookedAtEveryMillisecond) {
  for (long cost : {2L, 19L, 300L, 1000L, 30000L, 150000L, 700000L, 2500000L}) {
    SCOPED_TRACE(std::to_string(cost) + " ns a poll");
    PacedLoop loop;
    loop.Run(cost, 30000000L);
    loop.Measure();
    loop.Run(cost, 30000000L);
    EXPECT_GE(loop.shortestReadGap, std::min(QuickStretchNanoseconds, (MostQuietPolls + 1) * cost));
    EXPECT_LE(loop.longestReadGap, std::max(2 * SlowStretchNanoseconds, cost));
    EXPECT_GE(loop.shortestLookGap, std::max(LookNanoseconds, cost));
    EXPECT_LE(loop.longestLookGap, std::max(LookNanoseconds + 2 * SlowStretchNanoseconds, cost));
    if (cost * (MostQuietPolls + 1) < QuickStretchNanoseconds) {
      EXPECT_EQ(loop.pace.run, MostQuietPolls);
    }
  }
}

// Polls that turn slow at once, up to some 300 times: the stretch granted
// while they were quick still passes (which delays a key by a frame at
// worst), and the next ones are short again; when the polls turn quick
// again the stretch grows back.
TEST(PollPace, TheStretchShrinksWhenPollsTurnSlowAndGrowsWhenTheyTurnQuick) {
  struct {
    long quick, slow;
  } cases[] = {{10, 20000}, {10, 900}, {250, 800}, {90, 30000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.quick) + " then " + std::to_string(c.slow) + " ns a poll");
    PacedLoop loop;
    loop.Run(c.quick, 20000000L);
    const int quickRun = loop.pace.run;
    loop.Measure();
    loop.Run(c.slow, 2 * FrameMilliseconds * 1000000L);
    EXPECT_LE(loop.longestLookGap, FrameMilliseconds * 1000000L);
    EXPECT_LT(loop.pace.run, quickRun);
    loop.Measure();
    loop.Run(c.slow, 10000000L);
    EXPECT_LE(loop.longestReadGap, 2 * SlowStretchNanoseconds);
    EXPECT_LE(loop.longestLookGap, LookNanoseconds + 2 * SlowStretchNanoseconds);
    loop.Run(c.quick, 20000000L);
    EXPECT_EQ(loop.pace.run, quickRun);
  }
}

// A wait for a key, however short, starts the stretch over; after a long
// one the first poll looks at the terminal.
TEST(PollPace, AfterAWaitThePollsStartOver) {
  PacedLoop loop;
  loop.Run(10, 5000000L);
  ASSERT_EQ(loop.pace.run, MostQuietPolls);
  ForgetPollPace(&loop.pace);
  int quiet = -1;
  EXPECT_FALSE(PacePoll(&loop.pace, loop.now + 10, &quiet));
  EXPECT_EQ(quiet, 1);
  ForgetPollPace(&loop.pace);
  EXPECT_TRUE(PacePoll(&loop.pace, loop.now + 3000000000L, &quiet));
  EXPECT_EQ(quiet, 0);
}

}  // namespace
