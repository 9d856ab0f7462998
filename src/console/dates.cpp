// Julian day numbers to and from month/day/year text, by the integer
// algorithms of Fliegel and Van Flandern for the proleptic Gregorian
// calendar.  The arithmetic is 32-bit with truncating division, as the
// stored day numbers were made with; sums and products wrap rather than
// overflow, so a damaged day number still gives some text.
#include "console/dates.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr int ShortestDate = 8;   // MM/DD/YY
constexpr int LongestDate = 10;   // MM/DD/YYYY

// 32-bit two's-complement sum, difference and product, defined for every input.
int32_t Add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t Sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t Mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// The value of the leading decimal digits of at most count characters.
int32_t LeadingNumber(const char* text, int count) {
  int32_t value = 0;
  for (int i = 0; i < count && text[i] >= '0' && text[i] <= '9'; i++) value = value * 10 + (text[i] - '0');
  return value;
}
}  // namespace

// Reads month, day and year by position; a two-digit year is in the 1900s.
int32_t DateToDayNumber(const char* text) {
  if (text == nullptr) return 0;
  const int length = static_cast<int>(strnlen(text, LongestDate + 1));
  if (length < ShortestDate || length > LongestDate) return 0;
  char date[LongestDate + 1] = {};
  memcpy(date, text, static_cast<size_t>(length));
  if (length < LongestDate) {
    date[8] = date[6];
    date[9] = date[7];
    date[6] = '1';
    date[7] = '9';
  }
  const int32_t m = LeadingNumber(date, 2);
  const int32_t d = LeadingNumber(date + 3, 2);
  const int32_t y = LeadingNumber(date + 6, 4);
  const int32_t a = (m - 14) / 12;
  return d - 32075 + 1461 * (y + 4800 + a) / 4 + 367 * (m - 2 - 12 * a) / 12 -
         3 * ((y + 4900 + a) / 100) / 4;
}

int32_t FullYearOfTwoDigits(int32_t twoDigits) { return twoDigits + (twoDigits >= 69 ? 1900 : 2000); }

// Writes the day number as month/day/year, cut to the buffer's size.
void DayNumberToDate(int32_t dayNumber, char* buffer, int size) {
  if (buffer == nullptr || size < 1) return;
  int32_t l = Add(dayNumber, 68569);
  const int32_t n = Mul(4, l) / 146097;
  l = Sub(l, Add(Mul(146097, n), 3) / 4);
  const int32_t i = Mul(4000, Add(l, 1)) / 1461001;
  l = Add(Sub(l, Mul(1461, i) / 4), 31);
  const int32_t j = Mul(80, l) / 2447;
  const int32_t day = Sub(l, Mul(2447, j) / 80);
  l = j / 11;
  const int32_t month = Sub(Add(j, 2), Mul(12, l));
  const int32_t year = Add(Add(Mul(100, Sub(n, 49)), i), l);
  // Unsigned 32-bit values, each at least two digits with leading zeros.
  snprintf(buffer, static_cast<size_t>(size), "%2.2lu/%2.2lu/%2.2lu",
           static_cast<unsigned long>(static_cast<uint32_t>(month)),
           static_cast<unsigned long>(static_cast<uint32_t>(day)),
           static_cast<unsigned long>(static_cast<uint32_t>(year)));
}

// Packed as (year - 1980) * 512 + month * 32 + day.
void FormatPackedDate(uint16_t date, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return;
  unsigned month = (date / 32u) & 15u;
  unsigned day = date & 31u;
  unsigned year = (date / 512u + 80u) % 100u;
  snprintf(buffer, static_cast<size_t>(size), "%02u/%02u/%02u", month, day, year);
}
