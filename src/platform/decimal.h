// Decimal digits of record numbers and counts, for the loops that run once
// a record and would otherwise go through printf.
#pragma once

#include <cstdint>
#include <cstring>

constexpr int DecimalDigitsMax = 10;  // 4,294,967,295

// Writes the digits of value, without sign or padding, to out (room for
// DecimalDigitsMax) and returns their count.
inline int PutDecimal(uint32_t value, char* out) {
  char reversed[DecimalDigitsMax];
  int count = 0;
  do {
    reversed[count++] = char('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
  return count;
}

// A number's digits kept beside it from one number to the next: a number
// a little above the last is counted up from the digits already made
// instead of being divided out digit by digit.  Zero-initialise it.
constexpr int DecimalCounterBytes = 16;
struct DecimalCounter {
  uint32_t value;                  // the number text shows
  int digits;                      // digits at the start of text; 0 before the first number
  char text[DecimalCounterBytes];  // the digits, then blanks
};

namespace decimal_detail {

// How far above the last number a new one is still counted up: a carry
// through every digit costs no more than dividing the number out.
constexpr uint32_t CountUpReach = 1000;

// The three digits of each number below 1000.
struct DigitTriples {
  char digits[1000][3];
};
constexpr DigitTriples MakeDigitTriples() {
  DigitTriples triples = {};
  for (int i = 0; i < 1000; ++i) {
    triples.digits[i][0] = char('0' + i / 100);
    triples.digits[i][1] = char('0' + i / 10 % 10);
    triples.digits[i][2] = char('0' + i % 10);
  }
  return triples;
}
inline constexpr DigitTriples Triples = MakeDigitTriples();

// Puts count bytes at text[at] and at mirror[at] (when there is one).
inline void PutDigits(char* text, char* mirror, int at, const char* bytes, int count) {
  std::memcpy(text + at, bytes, size_t(count));
  if (mirror != nullptr) std::memcpy(mirror + at, bytes, size_t(count));
}

// Adds step to the first count digits; false when the sum needs one digit more.
inline bool AddToDigits(char* text, char* mirror, int count, uint32_t step) {
  for (int i = count - 1; step != 0; --i) {
    if (i < 0) return false;
    uint32_t digit = uint32_t(text[i] - '0') + step % 10;
    step /= 10;
    if (digit >= 10) {
      digit -= 10;
      ++step;
    }
    const char put = char('0' + digit);
    PutDigits(text, mirror, i, &put, 1);
  }
  return true;
}

// Adds step (up to CountUpReach) to the number the counter shows: its last
// three digits are put whole from the table, and only a carry out of them
// goes further.  False when the sum needs one digit more.
inline bool CountUp(DecimalCounter* counter, char* mirror, uint32_t step) {
  if (counter->digits < 3) return AddToDigits(counter->text, mirror, counter->digits, step);
  const uint32_t low = counter->value % 1000 + step;
  PutDigits(counter->text, mirror, counter->digits - 3, Triples.digits[low % 1000], 3);
  return low < 1000 || AddToDigits(counter->text, mirror, counter->digits - 3, 1);
}

}  // namespace decimal_detail

// Makes the counter show value and returns its digit count.  Every byte
// that changes is put at mirror too, when there is one: mirror holds the
// counter's sixteen bytes as they were, so that a caller who copies the
// text need not load bytes just stored one at a time.
inline int CountDecimalTo(DecimalCounter* counter, uint32_t value, char* mirror) {
  if (counter->digits > 0 && value >= counter->value &&
      value - counter->value <= decimal_detail::CountUpReach &&
      decimal_detail::CountUp(counter, mirror, value - counter->value)) {
    counter->value = value;
    return counter->digits;
  }
  std::memset(counter->text, ' ', DecimalCounterBytes);
  counter->digits = PutDecimal(value, counter->text);
  counter->value = value;
  if (mirror != nullptr) std::memcpy(mirror, counter->text, DecimalCounterBytes);
  return counter->digits;
}
