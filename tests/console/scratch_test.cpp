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

}  // namespace
