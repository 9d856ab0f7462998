// Reading typed and stored record values: whole numbers, decimal numbers
// and MM/DD/YY dates, the same way for editing and for locating.
#pragma once
#include <cstddef>
#include <cstdint>

// Leading blanks skipped, an optional sign, digits up to the first other
// character; no digits give 0.  Saturates instead of overflowing.
int64_t ReadLeadingInteger(const char* text, size_t length);
// Leading blanks skipped, the longest decimal number at the start (sign,
// digits, a point, an exponent); no number gives 0.  Never locale-dependent.
double ReadLeadingDecimal(const char* text, size_t length);
// A date typed as MM/DD/YY read by position into YYYYMMDD (9 bytes with the
// terminator).  centuryHint is the stored century (19, 20, ...) or -1 when
// the field held no date: then 69-99 mean 19yy and 00-68 mean 20yy.
void TypedDateToStored(const char* text, int centuryHint, char* stored);
// The century of a stored YYYYMMDD when all 8 bytes are digits, else -1.
int StoredCentury(const unsigned char* field, size_t length);
// A number right-aligned in width with decimals places, "%*.*f" in the C locale.
// Writes at most size - 1 characters and a terminator.
void FormatFixed(double value, int width, int decimals, char* buffer, size_t size);
