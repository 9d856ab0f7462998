#include "platform/sixteen.h"

#include <gtest/gtest.h>

namespace {

// Both ways of gathering the mask agree with a byte-by-byte rule, for every
// byte value at every place and for mixed patterns.
TEST(SixteenBytes, MasksAgreeWithTheBytes) {
  unsigned char bytes[16];
  uint32_t seed = 12345;
  for (int round = 0; round < 4096 + 256 * 16; ++round) {
    if (round < 256 * 16) {
      std::memset(bytes, 'A', sizeof bytes);
      bytes[round % 16] = static_cast<unsigned char>(round / 16);
    } else {
      for (unsigned char& b : bytes) b = static_cast<unsigned char>((seed = seed * 1103515245u + 12345u) >> 24);
    }
    for (unsigned char c : {static_cast<unsigned char>(0), static_cast<unsigned char>('A'), bytes[3]}) {
      SixteenBytes marks = SixteenBytes(LoadSixteen(bytes) == SixteenOf(c));
      unsigned expected = 0;
      for (int i = 0; i < 16; ++i)
        if (bytes[i] == c) expected |= 1u << i;
      ASSERT_EQ(SixteenMask(marks), expected) << "round " << round;
      ASSERT_EQ(SixteenMaskByWords(marks), expected) << "round " << round;
    }
  }
}

}  // namespace
