// Day numbers (Julian day numbers) to and from MM/DD/YYYY text.
#pragma once
#include <cstdint>

// 0 when the text is shorter than 8 or longer than 10 characters.
int32_t DateToDayNumber(const char* text);
// A two-digit year as the program reads it everywhere: 69-99 are 19yy, 00-68 20yy.
int32_t FullYearOfTwoDigits(int32_t twoDigits);
// "%02.2u/%02.2u/%02.2u" of a packed date (year modulo 100) into buffer.
void FormatPackedDate(uint16_t date, char* buffer, int size);
// buffer holds at least 11 bytes (more for years beyond 9999).
void DayNumberToDate(int32_t dayNumber, char* buffer, int size);
