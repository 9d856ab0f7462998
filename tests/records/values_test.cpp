// Conversions of typed values: dates by position with the two-digit year
// rule, decimal numbers without the locale, fixed-point formatting.
#include <gtest/gtest.h>
#include <clocale>
#include <cstring>
#include "records/values.h"

namespace {

TEST(Values, TypedDatesUseThe69Rule) {
  struct {
    const char* typed;
    const char* stored;
  } cases[] = {
      {"01/02/90", "19900102"}, {"01/02/05", "20050102"}, {"12/31/68", "20681231"},
      {"12/31/69", "19691231"}, {"12/25/99", "19991225"}, {"01/01/00", "20000101"},
      {"1/2/89", "20000100"},   {"/", "20000000"},
  };
  for (const auto& c : cases) {
    char stored[9];
    TypedDateToStored(c.typed, stored);
    EXPECT_STREQ(stored, c.stored) << c.typed;
  }
}

// Only the bytes inside the record are read: the rest of a field that a
// damaged table ends early shows as zero bytes.
TEST(Values, StoredDatesShowAsBrowseShowsThem) {
  const unsigned char date[] = "20261225";
  struct {
    size_t inside;
    std::string shown;
  } cases[] = {
      {8, "12/25/26"},
      {6, std::string("12/\0\0/26", 8)},
      {0, std::string("\0\0/\0\0/\0\0", 8)},
  };
  for (const auto& c : cases) {
    char shown[9];
    StoredDateToShown(date, c.inside, shown);
    EXPECT_EQ(std::string(shown, 9), c.shown + '\0') << c.inside;
  }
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
