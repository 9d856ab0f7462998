// Code page 437, the character set of the screen cells, and the Unicode
// characters that stand for its bytes on a terminal and in file names; and
// the code pages table data may be written in, for showing and typing it.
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

// The code pages of table data, as TALVOR_CODEPAGE names them.
enum CodePage : int {
  CodePage437 = 0,  // the screen's own: table data shown and typed as every other cell
  CodePage850 = 1,
  CodePage852 = 2,
  CodePage866 = 3,
  CodePage1250 = 4,
  CodePage1251 = 5,
  CodePage1252 = 6,
  CodePageLatin1 = 7,  // ISO 8859-1
  CodePageLatin2 = 8,  // ISO 8859-2
  CodePageCount = 9,
};
constexpr int CodePageAuto = -2;            // "auto": each table's language-driver byte decides
constexpr char32_t NoCharacter = 0xFFFD;    // shown for a byte its code page has no character for

// The code page of a TALVOR_CODEPAGE value ("437", "1252", "8859-1", ...),
// CodePageAuto for "auto", or -1 for a name it does not know.
int CodePageByName(const char* name);
// The code page a language-driver byte (header byte 29) names, or
// CodePage437 for a byte that names none of them.
CodePage CodePageOfLanguageDriver(unsigned char driver);
// The character a byte of table data stands for: below 80h as in code page
// 437 (ASCII, and the glyphs of the control bytes), above it the page's
// character or NoCharacter.
char32_t TableByteToUnicode(CodePage page, unsigned char byte);
// The page's byte for a typed character at or above 80h, or -1 when the
// page has none.
int UnicodeToTableByte(CodePage page, char32_t character);
