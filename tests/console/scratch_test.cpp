// The shared scratch text never overflows and is always terminated.
#include <gtest/gtest.h>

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

}  // namespace
