// Decimal digits of record numbers and counts, for the loops that run once
// a record and would otherwise go through printf.
#pragma once

#include <cstdint>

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
