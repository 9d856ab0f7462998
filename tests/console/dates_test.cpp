// Day numbers to and from month/day/year text, checked against the
// standard library's civil calendar.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "console/dates.h"

namespace {

// The calendar type counts days from this date as 0, so adding this gives the console's day
// number.
constexpr int32_t UnixEpochDayNumber = 2440588;  // 1 January 1970

// The buffer starts full of '#' without a terminator, so the returned text ends correctly only if
// DayNumberToDate wrote one.
std::string DateText(int32_t dayNumber) {
  char text[40];
  memset(text, '#', sizeof text);
  DayNumberToDate(dayNumber, text, sizeof text);
  return text;
}

TEST(Dates, TextToDayNumber) {
  // Text of eight to ten characters is read and other lengths give 0. The separators may be other
  // characters than a slash. A two-digit year belongs to 1900, so 00 is 1900, and of the three
  // digits in 995 only 99 count.
  const struct {
    const char* text;
    int32_t dayNumber;
  } cases[] = {
      {"01/01/2000", 2451545}, {"12/31/99", 2451544},   {"12/31/1999", 2451544}, {"01-01-2000", 2451545},
      {"01.01.2000", 2451545}, {"01/01/00", 2415021},   {"02/29/2024", 2460370}, {"12/31/995", 2451544},
      {"1/1/200", 0},          {"01/01/20001", 0},      {"", 0},                 {"1234567", 0},
      {"03/01/1900", 2415080}, {"01/01/1970", UnixEpochDayNumber},
  };
  for (const auto& c : cases) EXPECT_EQ(DateToDayNumber(c.text), c.dayNumber) << c.text;
  EXPECT_EQ(DateToDayNumber(nullptr), 0);
}

TEST(Dates, OutOfRangeFieldsStillGiveANumber) {
  // Month 13 of 1999 is January 2000; day 32 of December is 1 January.
  EXPECT_EQ(DateToDayNumber("13/01/1999"), 2451545);
  // Fields are not checked but carried over: day 32 is one day after 2451544. Letters count like
  // zeros.
  EXPECT_EQ(DateToDayNumber("12/32/1999"), 2451545);
  EXPECT_EQ(DateToDayNumber("ab/cd/efgh"), DateToDayNumber("00/00/0000"));
}

TEST(Dates, DayNumberToText) {
  EXPECT_EQ(DateText(2451545), "01/01/2000");
  EXPECT_EQ(DateText(2451544), "12/31/1999");
  // The year is padded to two digits only, not to four.
  EXPECT_EQ(DateText(1721426), "01/01/01");  // 1 January of year 1
}

TEST(Dates, EveryDayFrom1900To2100MatchesTheCivilCalendarBothWays) {
  using namespace std::chrono;
  const sys_days first = year{1900} / January / 1;
  const sys_days last = year{2100} / December / 31;
  for (sys_days day = first; day <= last; day += days{1}) {
    const year_month_day ymd{day};
    char expected[16];
    snprintf(expected, sizeof expected, "%02u/%02u/%04d", static_cast<unsigned>(ymd.month()),
             static_cast<unsigned>(ymd.day()), static_cast<int>(ymd.year()));
    // For example 1 January 2000 is day 10957 of the calendar type, and 10957 + 2440588 = 2451545.
    const int32_t dayNumber = static_cast<int32_t>(day.time_since_epoch().count()) + UnixEpochDayNumber;
    // ASSERT stops at the first wrong day, where EXPECT could report some 73,000 of them.
    ASSERT_EQ(DateText(dayNumber), expected);
    ASSERT_EQ(DateToDayNumber(expected), dayNumber) << expected;
  }
}

TEST(Dates, OutputIsCutToTheBufferAndDamagedNumbersAreSafe) {
  // Six bytes hold five characters and the terminator, so "01/01/2000" is cut after the day.
  char small[6];
  DayNumberToDate(2451545, small, sizeof small);
  EXPECT_STREQ(small, "01/01");
  // Any stored 32-bit value gives some terminated text of bounded length.
  for (const int32_t n : {INT32_MIN, INT32_MIN + 1, -1, 0, INT32_MAX - 68569, INT32_MAX}) {
    char text[40];
    DayNumberToDate(n, text, sizeof text);
    EXPECT_LT(strlen(text), sizeof text) << n;
  }
}

}  // namespace
