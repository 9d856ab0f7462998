// Value conversions shared by record editing and locate.  Nothing here looks
// at the locale: a table's numbers always use a decimal point.
#include "records/values.h"
#include <charconv>
#include <cstring>

#include "console/dates.h"

namespace {

// Index of the first character that is not a blank.
size_t SkipBlanks(const char* text, size_t length) {
  size_t i = 0;
  while (i < length && text[i] == ' ') ++i;
  return i;
}

// The number in the (up to) two characters at a 1-based position of a date text.
int DatePart(const char* text, size_t length, size_t position) {
  if (position > length) return 0;
  size_t count = length - (position - 1) < 2 ? length - (position - 1) : 2;
  int64_t value = ReadLeadingInteger(text + position - 1, count);
  return value < 0 ? 0 : static_cast<int>(value);
}

}  // namespace

// Signed whole number at the start of a text.
int64_t ReadLeadingInteger(const char* text, size_t length) {
  size_t i = SkipBlanks(text, length);
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value < INT64_MAX / 10) value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

// Decimal number at the start of a text; names such as "inf" are no number.
double ReadLeadingDecimal(const char* text, size_t length) {
  size_t i = SkipBlanks(text, length);
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= length || !((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) return 0.0;
  size_t end = i;
  while (end < length && text[end] != 0) ++end;
  double value = 0.0;
  auto result = std::from_chars(text + i, text + end, value, std::chars_format::general);
  if (result.ec != std::errc()) return 0.0;
  return negative ? -value : value;
}

// MM/DD/YY by position into YYYYMMDD.
void TypedDateToStored(const char* text, char* stored) {
  size_t length = strnlen(text, 8);
  int month = DatePart(text, length, 1);
  int day = DatePart(text, length, 4);
  int year = FullYearOfTwoDigits(DatePart(text, length, 7));
  const int parts[3][2] = {{year % 10000, 4}, {month % 100, 2}, {day % 100, 2}};
  int at = 0;
  for (const auto& part : parts) {
    for (int i = part[1] - 1, value = part[0]; i >= 0; --i, value /= 10)
      stored[at + i] = char('0' + value % 10);
    at += part[1];
  }
  stored[at] = 0;
}

// Month, day and the last two year digits, byte for byte.
void StoredDateToShown(const unsigned char* field, size_t inside, char* shown) {
  unsigned char stored[8] = {};
  std::memcpy(stored, field, inside < sizeof stored ? inside : sizeof stored);
  const char text[9] = {char(stored[4]), char(stored[5]), '/', char(stored[6]), char(stored[7]),
                        '/', char(stored[2]), char(stored[3]), 0};
  std::memcpy(shown, text, sizeof text);
}

// "%*.*f" without the locale: to_chars, then right-aligned with blanks.
void FormatFixed(double value, int width, int decimals, char* buffer, size_t size) {
  char digits[720];
  auto result =
      std::to_chars(digits, digits + sizeof digits - 1, value, std::chars_format::fixed, decimals);
  size_t count = result.ec == std::errc() ? static_cast<size_t>(result.ptr - digits) : 0;
  size_t pad = width > 0 && static_cast<size_t>(width) > count ? width - count : 0;
  size_t out = 0;
  for (; out < pad && out + 1 < size; ++out) buffer[out] = ' ';
  for (size_t i = 0; i < count && out + 1 < size; ++i) buffer[out++] = digits[i];
  if (size > 0) buffer[out] = 0;
}
