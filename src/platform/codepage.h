// Code page 437, the character set of the screen cells, and the Unicode
// characters that stand for its bytes on a terminal and in file names.
#pragma once

// The Unicode character of a code page 437 byte; 00h gives a blank.
char32_t CodePage437ToUnicode(unsigned char byte);
// The code page 437 byte of a typed character at or above 80h, or -1 when
// the code page has none.
int UnicodeToCodePage437(char32_t character);
// A text as Linux spells it (UTF-8: directory and file names) in code page
// 437 bytes, cut to size - 1 bytes: each character the code page has
// becomes its byte, any other one "?"; bytes that are not UTF-8 stay.
void SystemTextToCodePage437(const char* text, char* out, int size);
