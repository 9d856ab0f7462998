// The field checks written byte by byte, as the tests state them: the
// kernels and the validation report are held against these.
#pragma once
#include <cstddef>
#include <string>

// All blanks; or blanks, then only digits, "." and "-" to the end.
inline bool NumberRule(const unsigned char* text, size_t count) {
  size_t i = 0;
  while (i < count && text[i] == ' ') ++i;
  for (; i < count; ++i)
    if (!((text[i] >= '0' && text[i] <= '9') || text[i] == '.' || text[i] == '-')) return false;
  return true;
}

// An F field takes the exponent form as well: a mantissa of number bytes,
// E or e, an optional sign, digits.
inline bool FloatRule(const unsigned char* text, size_t count) {
  if (NumberRule(text, count)) return true;
  const std::string s(reinterpret_cast<const char*>(text), count);
  const size_t e = s.find_last_of("Ee");
  if (e == std::string::npos) return false;
  const std::string mantissa = s.substr(0, e), power = s.substr(e + 1);
  const size_t first = mantissa.find_first_not_of(' ');
  const size_t sign = !power.empty() && (power[0] == '+' || power[0] == '-') ? 1 : 0;
  return first != std::string::npos && NumberRule(text, e) && power.size() > sign &&
         power.find_first_not_of("0123456789", sign) == std::string::npos;
}

// The number rule of a field type: F's, or N's for N.
inline bool NumberRuleOf(char type, const unsigned char* text, size_t count) {
  return type == 'F' ? FloatRule(text, count) : NumberRule(text, count);
}

// Eight blanks, eight zeros, or YYYYMMDD, a day of the calendar from year 1 on.
inline bool DateRule(const unsigned char* text) {
  std::string s(reinterpret_cast<const char*>(text), 8);
  if (s == "        " || s == "00000000") return true;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  int year = std::stoi(s.substr(0, 4)), month = std::stoi(s.substr(4, 2)), day = std::stoi(s.substr(6, 2));
  const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return year >= 1 && month >= 1 && month <= 12 && day >= 1 &&
         day <= (month == 2 && leap ? 29 : days[month - 1]);
}

// Blank, "?", or one of T F Y N in either case.
inline bool LogicalRule(unsigned char c) {
  return c != 0 && std::string(" ?TFYNtfyn").find(char(c)) != std::string::npos;
}
