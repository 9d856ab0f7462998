// Conversions of typed values: dates by position with the two-digit year
// rule, decimal numbers without the locale, fixed-point formatting.
#include <gtest/gtest.h>
#include <clocale>
#include <cstring>
#include "records/values.h"

namespace {

// A century of 0 or more is used as given, while -1 applies the two-digit rule: 68 becomes 2068
// and 69 becomes 1969. Digits are taken by position, not by slash, so in "1/2/89" the month pair
// "1/" reads as 1, the day pair "/8" as 0, and the year lies past the end, giving 20000100.
TEST(Values, TypedDatesKeepTheStoredCenturyOrUseThe69Rule) {
  struct {
    const char* typed;
    int century;
    const char* stored;
  } cases[] = {
      {"12/26/26", 20, "20261226"}, {"12/25/89", 19, "19891225"}, {"12/25/89", 20, "20891225"},
      {"01/02/90", -1, "19900102"}, {"01/02/05", -1, "20050102"}, {"12/31/68", -1, "20681231"},
      {"12/31/69", -1, "19691231"}, {"1/2/89", -1, "20000100"},   {"/", -1, "20000000"},
  };
  for (const auto& c : cases) {
    char stored[9];
    TypedDateToStored(c.typed, c.century, stored);
    EXPECT_STREQ(stored, c.stored) << c.typed << " century " << c.century;
  }
}

// The -1 for a blank, partly blank or short date is the same value that makes TypedDateToStored
// fall back to its two-digit rule.
TEST(Values, StoredCenturyOnlyForEightDigits) {
  const unsigned char date[] = "20261225", blank[] = "        ", part[] = "2026 225";
  EXPECT_EQ(StoredCentury(date, 8), 20);
  EXPECT_EQ(StoredCentury(blank, 8), -1);
  EXPECT_EQ(StoredCentury(part, 8), -1);
  EXPECT_EQ(StoredCentury(date, 7), -1);
}

TEST(Values, DecimalsReadTheLongestNumberWhateverTheLocale) {
  // A locale with a decimal comma must not change how a table's numbers read.
  const char* changed = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  struct {
    const char* text;
    double value;
  } cases[] = {
      {"  12.5", 12.5}, {"abc", 0},  {"-3.25xyz", -3.25},         {"", 0},   {"   ", 0},
      {"inf", 0},       {".5", 0.5}, {"2.035947E-01", 0.2035947}, {"+7", 7}, {"1,5", 1},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(ReadLeadingDecimal(c.text, std::strlen(c.text)), c.value) << c.text;
  }
  // The length bounds the text: digits past it are not read.
  EXPECT_DOUBLE_EQ(ReadLeadingDecimal("12345", 3), 123);
  char formatted[32];
  // 1234.50 takes seven characters, so three spaces fill the width of 10.
  FormatFixed(1234.5, 10, 2, formatted, sizeof formatted);
  EXPECT_STREQ(formatted, "   1234.50");
  // The locale is process-wide, so later tests would inherit it; a null result means the switch
  // failed and there is nothing to undo.
  if (changed != nullptr) std::setlocale(LC_NUMERIC, "C");
}

// The width is a minimum: 12345678.00 needs 11 characters and comes out whole at width 8.
TEST(Values, FixedFormatRightAlignsAndNeverCutsItself) {
  struct {
    double value;
    int width;
    int decimals;
    const char* text;
  } cases[] = {
      {12.5, 8, 2, "   12.50"},        {0, 8, 2, "    0.00"}, {-1.5, 6, 0, "    -2"},
      {12345678, 8, 2, "12345678.00"}, {7, 0, 0, "7"},
  };
  for (const auto& c : cases) {
    char text[64];
    FormatFixed(c.value, c.width, c.decimals, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.value;
  }
}

// Text without a leading number gives 0, and the long run of nines stops at a value that fits
// int64_t instead of wrapping.
TEST(Values, LeadingIntegerStopsAtTheFirstOtherCharacter) {
  struct {
    const char* text;
    int64_t value;
  } cases[] = {
      {" 12abc", 12},
      {"-5", -5},
      {"+7", 7},
      {"x1", 0},
      {"", 0},
      {"12 3", 12},
      {"99999999999999999999999", 999999999999999999},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadLeadingInteger(c.text, std::strlen(c.text)), c.value) << c.text;
  }
}

}  // namespace
