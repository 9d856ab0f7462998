// The decimal counter against printf: counted up, jumped, going down, and
// the mirror that a caller copies its text into.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/decimal.h"

namespace {

// Each walk gives the counter its numbers in turn: runs counted up across
// every new digit, the reach's edge, jumps past it, numbers going down and
// the largest number.  After every number the counter's sixteen bytes are
// the digits and blanks, and so are the mirror's, which got only the bytes
// that changed.
TEST(DecimalCounter, CountedUpIsTheNumberPrintfGivesAndTheMirrorFollows) {
  struct Walk {
    uint32_t first, step, count;
  };
  const Walk walks[] = {
      {0, 1, 1200},       {1, 50, 20001},         {9999, 1, 3},        {99990, 7, 4},
      {999950, 50, 3},    {1, 999, 1002},         {1, 1000, 1000},     {5, 1001, 40},
      {1000000, 4000000000u, 2}, {4294967000u, 1, 296}, {4294966295u, 1000, 2}, {98, 1, 4},
      {500, 0, 2},        {123456, 4294967295u, 3},
  };
  DecimalCounter counter = {};
  char mirror[DecimalCounterBytes];
  std::memset(mirror, 'x', sizeof mirror);
  for (const Walk& walk : walks) {
    uint32_t value = walk.first;
    for (uint32_t i = 0; i < walk.count; ++i, value += walk.step) {
      char expected[DecimalCounterBytes + 1];
      std::snprintf(expected, sizeof expected, "%-16lu", static_cast<unsigned long>(value));
      const uint32_t before = counter.value;
      const int digits = CountDecimalTo(&counter, value, mirror);
      ASSERT_EQ(std::string(counter.text, DecimalCounterBytes), expected) << value << " after " << before;
      ASSERT_EQ(std::string(mirror, DecimalCounterBytes), expected) << value << " after " << before;
      ASSERT_EQ(digits, int(std::strlen(std::to_string(value).c_str())));
      ASSERT_EQ(counter.value, value);
    }
  }
}

// Without a mirror the counter alone changes.
TEST(DecimalCounter, NoMirrorIsNeeded) {
  DecimalCounter counter = {};
  EXPECT_EQ(CountDecimalTo(&counter, 998, nullptr), 3);
  EXPECT_EQ(CountDecimalTo(&counter, 1003, nullptr), 4);
  EXPECT_EQ(std::string(counter.text, 6), "1003  ");
}

}  // namespace
