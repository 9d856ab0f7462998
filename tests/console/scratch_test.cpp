// The shared scratch text never overflows and is always terminated.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "console/scratch.h"

namespace {

TEST(Scratch, FormatsAndCutsToItsSize) {
  EXPECT_STREQ(FormatScratch("%d-%s-%c", 7, "ab", 0x43), "7-ab-C");
  const std::string longText(200, 'x');
  const char* text = FormatScratch("%s", longText.c_str());
  EXPECT_EQ(text, ScratchText);
  EXPECT_EQ(strlen(text), static_cast<size_t>(ScratchTextSize - 1));
}

TEST(Scratch, CountIsTheSameTextAsPrintfGives) {
  const uint32_t values[] = {0, 1, 9, 10, 50, 99, 100, 12345, 99999, 100000, 999999,
                             1000000, 1234567890, 4294967295u};
  for (uint32_t value : values)
    for (int width : {0, 1, 6, 10, 11, 20}) {
      char expected[ScratchTextSize];
      std::snprintf(expected, sizeof expected, "%-*lu", width, static_cast<unsigned long>(value));
      EXPECT_STREQ(FormatScratchCount(value, width), expected) << value << " in " << width;
    }
  EXPECT_EQ(FormatScratchCount(7, 6), ScratchText);
}

// Each walk gives the counter its numbers in turn: runs counted up across
// every new digit, the reach's edge, jumps past it, numbers going down, a
// width changing, and the largest number.
TEST(Scratch, CountTextCountedUpIsTheSameTextAsPrintfGives) {
  struct Walk {
    uint32_t first, step, count;
    int width;
  };
  const Walk walks[] = {
      {0, 1, 1200, 6},         {1, 50, 20001, 6},       {9999, 1, 3, 6},
      {99990, 7, 4, 6},        {999950, 50, 3, 6},      {1, 999, 1002, 6},
      {1, 1000, 1000, 6},      {5, 1001, 40, 6},        {1000000, 4000000000u, 2, 6},
      {4294967000u, 1, 296, 6}, {4294966295u, 1000, 2, 3}, {12, 3, 5, 0},
      {12, 3, 5, 20},          {98, 1, 4, 1},
  };
  CountText count = {};
  for (const Walk& walk : walks) {
    uint32_t value = walk.first;
    for (uint32_t i = 0; i < walk.count; ++i, value += walk.step) {
      char expected[ScratchTextSize];
      std::snprintf(expected, sizeof expected, "%-*lu", walk.width, static_cast<unsigned long>(value));
      ASSERT_STREQ(FormatCountText(&count, value, walk.width), expected)
          << value << " in " << walk.width << " after " << count.counter.value;
    }
  }
  // A number lower than the last, and the same number again.
  EXPECT_STREQ(FormatCountText(&count, 7, 6), "7     ");
  EXPECT_STREQ(FormatCountText(&count, 7, 6), "7     ");
  EXPECT_STREQ(FormatCountText(&count, 3, 2), "3 ");
}

}  // namespace
