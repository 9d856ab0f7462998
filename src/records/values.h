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
// terminator); the two-digit year means 19yy for 69-99 and 20yy for 00-68.
void TypedDateToStored(const char* text, char* stored);
// A stored YYYYMMDD as browse shows it, MM/DD/YY, into shown (9 bytes with
// the terminator): of the field only the inside bytes are read (a damaged
// table may end a field early), the others count as zeros.
void StoredDateToShown(const unsigned char* field, size_t inside, char* shown);
// A number right-aligned in width with decimals places, "%*.*f" in the C locale.
// Writes at most size - 1 characters and a terminator.
void FormatFixed(double value, int width, int decimals, char* buffer, size_t size);
