// The real terminal's translations: code page 437 glyphs, keys and
// attributes, checked without a terminal.
#include <curses.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <cwchar>
#include <set>

#include "platform/terminal_curses.h"

// Going there and back for 80h to FFh also proves that no two of these bytes share a glyph: if two
// did, the reverse lookup could return only one of them. For example 82h gives U+00E9, which must
// give 82h again.
TEST(TerminalGlyphs, HighHalfRoundTripsThroughUnicode) {
  for (int byte = 0x80; byte < 256; byte++) {
    char32_t glyph = CodePage437ToUnicode(static_cast<unsigned char>(byte));
    EXPECT_GE(glyph, 0x80u) << byte;
    EXPECT_EQ(UnicodeToCodePage437(glyph), byte) << std::hex << byte;
  }
}

TEST(TerminalGlyphs, EveryByteHasItsOwnGlyphOfOneCell) {
  // wcwidth depends on the LC_CTYPE locale and may answer -1 for characters beyond ASCII in the
  // plain C locale. Without this locale the width checks mean nothing, so the test stops here.
  ASSERT_NE(setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  std::set<char32_t> seen;
  // Starts at 1 because 00h is drawn as a space, the glyph of 20h, and would count as a repeat.
  for (int byte = 1; byte < 256; byte++) {
    char32_t glyph = CodePage437ToUnicode(static_cast<unsigned char>(byte));
    EXPECT_TRUE(seen.insert(glyph).second) << "byte " << byte << " repeats a glyph";
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(glyph)), 1) << "byte " << byte;
  }
  EXPECT_EQ(CodePage437ToUnicode(0), U' ');  // 00h is drawn blank
  // The locale belongs to the whole process, so it is put back for the tests that run afterwards.
  // The checks above are EXPECTs, which do not return early and so cannot skip this line.
  setlocale(LC_CTYPE, "C");
}

// The round trip would still pass if two entries of the table were exchanged; these fixed pairs
// tie bytes to their actual glyphs.
TEST(TerminalGlyphs, KnownGlyphs) {
  struct Case { unsigned char byte; char32_t glyph; } cases[] = {
      {0x04, 0x2666}, {0x18, 0x2191}, {0x1B, 0x2190}, {0x10, 0x25BA}, {0x7F, 0x2302},
      {0x41, U'A'},   {0x82, 0x00E9}, {0x9B, 0x00A2}, {0xB3, 0x2502}, {0xC4, 0x2500},
      {0xC9, 0x2554}, {0xCD, 0x2550}, {0xDA, 0x250C}, {0xD9, 0x2518}, {0xE1, 0x00DF},
      {0xFE, 0x25A0}, {0xFF, 0x00A0},
  };
  for (const Case& c : cases) EXPECT_EQ(CodePage437ToUnicode(c.byte), c.glyph) << int(c.byte);
}

TEST(TerminalGlyphs, CharactersOutsideTheCodePageHaveNoByte) {
  // The reverse lookup answers for the high half only. 'A' is byte 41h and U+263A is the glyph of
  // 01h, yet both must give -1, so a caller has to deal with ASCII before asking.
  for (char32_t c : {U'\u20AC', U'\u0100', U'\u263A', U'A', U'\U0001F600'})
    EXPECT_EQ(UnicodeToCodePage437(c), -1) << int(c);
}

TEST(TerminalGlyphs, AsciiStandInsArePrintableAndDrawBoxes) {
  for (int byte = 0; byte < 256; byte++) {
    char c = CodePage437ToAscii(static_cast<unsigned char>(byte));
    EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << byte;
    if (byte >= 0x20 && byte <= 0x7E) {
      EXPECT_EQ(c, byte);
    }
  }
  for (int byte = 0xB3; byte <= 0xDA; byte++)
    EXPECT_NE(strchr("+-|=", CodePage437ToAscii(static_cast<unsigned char>(byte))), nullptr)
        << byte;
  EXPECT_EQ(CodePage437ToAscii(0x00), ' ');
  EXPECT_EQ(CodePage437ToAscii(0xC9), '+');
  EXPECT_EQ(CodePage437ToAscii(0xC4), '-');
  EXPECT_EQ(CodePage437ToAscii(0xBA), '|');
  EXPECT_EQ(CodePage437ToAscii(0x04), '*');  // the tag of a file
}

TEST(TerminalKeys, CursesCodesBecomePcKeys) {
  // The flag is needed because key codes and characters arrive as plain numbers. Enter and
  // Backspace come either way and must end as the same key: KEY_ENTER and character 13 both give
  // 13 with scan 28. Cursor and function keys have character 0 and are told apart by scan code
  // alone. F1 to F10 run from 59 to 68, but F11 jumps to 133, so the scan code cannot be one sum
  // over the key number.
  struct Case { uint32_t code; bool isKeyCode; unsigned char character, scan; } cases[] = {
      {KEY_UP, true, 0, 72},     {KEY_DOWN, true, 0, 80},   {KEY_LEFT, true, 0, 75},
      {KEY_RIGHT, true, 0, 77},  {KEY_HOME, true, 0, 71},   {KEY_END, true, 0, 79},
      {KEY_PPAGE, true, 0, 73},  {KEY_NPAGE, true, 0, 81},  {KEY_IC, true, 0, 82},
      {KEY_DC, true, 0, 83},     {KEY_A1, true, 0, 71},     {KEY_C3, true, 0, 81},
      {KEY_F(1), true, 0, 59},   {KEY_F(3), true, 0, 61},   {KEY_F(10), true, 0, 68},
      {KEY_F(11), true, 0, 133}, {KEY_F(12), true, 0, 134}, {KEY_F(13), true, 0, 84},
      {KEY_F(25), true, 0, 94},  {KEY_F(49), true, 0, 104}, {KEY_F(60), true, 0, 140},
      {KEY_BACKSPACE, true, 8, 14}, {KEY_ENTER, true, 13, 28},
      {13, false, 13, 28}, {127, false, 8, 14}, {8, false, 8, 14}, {27, false, 27, 1},
      {9, false, 9, 15},   {20, false, 20, 20}, {21, false, 21, 22}, {3, false, 3, 46},
      {'a', false, 'a', 30}, {'Q', false, 'Q', 16}, {' ', false, ' ', 57}, {'1', false, '1', 2},
      {0x00E9, false, 0x82, 0}, {0x00C7, false, 0x80, 0}, {0x00A0, false, 0xFF, 0},
  };
  for (const Case& c : cases) {
    // Filled with EEh, a value no case expects, so a translation that returns true but leaves a
    // field unset fails.
    KeyPress key = {0xEE, 0xEE};
    ASSERT_TRUE(KeyOfCursesCode(c.code, c.isKeyCode, &key)) << c.code;
    EXPECT_EQ(key.character, c.character) << c.code;
    EXPECT_EQ(key.scan, c.scan) << c.code;
  }
}

TEST(TerminalKeys, CodesThatAreNoKeyAreDropped) {
  // A resize or mouse report is an event without a PC key. KEY_F(40) falls between the accepted
  // F25 and F49, so the function key numbers have gaps. The last two are characters that have no
  // byte when no typing page is passed.
  struct Case { uint32_t code; bool isKeyCode; } cases[] = {
      {KEY_RESIZE, true}, {KEY_MOUSE, true}, {KEY_F(40), true}, {0x20AC, false}, {0x4E2D, false},
  };
  for (const Case& c : cases) {
    KeyPress key = {0xEE, 0xEE};
    EXPECT_FALSE(KeyOfCursesCode(c.code, c.isKeyCode, &key)) << c.code;
  }
}

// While table data is typed a character becomes the table code page's
// byte, or is no key when that page has none; keys without a character and
// ASCII are the same in every page.
TEST(TerminalKeys, TypedCharactersInTheTableCodePage) {
  // The expected character is an int so that -1 can stand for "no key". One code gives different
  // bytes by page: U+00E9 is E9h in 1252, 82h in 850 and 437, and nothing in 866.
  struct Case { uint32_t code; CodePage typing; int character; } cases[] = {
      {0x00E9, CodePage1252, 0xE9}, {0x20AC, CodePage1252, 0x80}, {0x0416, CodePage1252, -1},
      {0x0416, CodePage866, 0x86},  {0x0416, CodePage1251, 0xC6}, {0x0105, CodePageLatin2, 0xB1},
      {0x00E9, CodePage850, 0x82},  {0x00E9, CodePage866, -1},    {0x00E9, CodePage437, 0x82},
      {0x2554, CodePage437, 0xC9},  {0x2554, CodePage1252, -1},   {'a', CodePage1252, 'a'},
  };
  for (const Case& c : cases) {
    KeyPress key = {0xEE, 0xEE};
    bool typed = KeyOfCursesCode(c.code, false, &key, c.typing);
    EXPECT_EQ(typed, c.character >= 0) << std::hex << c.code << " in page " << c.typing;
    if (typed) {
      EXPECT_EQ(key.character, c.character) << std::hex << c.code << " in page " << c.typing;
    }
  }
  KeyPress key = {0, 0};
  // A key code must bypass the typing page: Left keeps scan 75 although page 866 is passed.
  ASSERT_TRUE(KeyOfCursesCode(KEY_LEFT, true, &key, CodePage866));
  EXPECT_EQ(key.scan, 75);
}

TEST(TerminalKeys, ExtendedNamesOfCtrlCursorKeys) {
  KeyPress key = {1, 1};
  ASSERT_TRUE(KeyOfExtendedName("kLFT5", &key));
  EXPECT_EQ(key.character, 0);
  EXPECT_EQ(key.scan, 115);
  ASSERT_TRUE(KeyOfExtendedName("kPRV5", &key));
  EXPECT_EQ(key.scan, 132);
  // The digit at the end of the name is the modifier, 5 for Ctrl. The same cursor key with another
  // modifier is refused, not taken for the Ctrl key.
  EXPECT_FALSE(KeyOfExtendedName("kLFT3", &key));
  EXPECT_FALSE(KeyOfExtendedName("", &key));
}

// Feeds a sequence to the decoder one byte at a time, as the backend reads
// it; gives the first answer that is not "needs more" and how many bytes it took.
static EscapeRead DecodeByByte(const char* bytes, KeyPress* key, int* taken) {
  char32_t codes[EscapeSequenceLimit];
  int length = 0;
  EscapeRead read = EscapeNeedsMore;
  for (const char* p = bytes; *p != 0 && read == EscapeNeedsMore && length < EscapeSequenceLimit; p++) {
    codes[length++] = static_cast<unsigned char>(*p);
    read = DecodeEscapeSequence(codes, length, key);
  }
  *taken = length;
  return read;
}

// Both forms of a key are the key, with or without a modifier, under any
// terminfo; the whole of a sequence of no key is dropped.
TEST(TerminalKeys, EscapeSequencesInCsiAndSs3Forms) {
  struct Case { const char* bytes; EscapeRead read; unsigned char character, scan; int taken; } cases[] = {
      {"\033[A", EscapeIsKey, 0, 72, 3},     {"\033OA", EscapeIsKey, 0, 72, 3},
      {"\033[B", EscapeIsKey, 0, 80, 3},     {"\033OB", EscapeIsKey, 0, 80, 3},
      {"\033[C", EscapeIsKey, 0, 77, 3},     {"\033OD", EscapeIsKey, 0, 75, 3},
      {"\033[H", EscapeIsKey, 0, 71, 3},     {"\033OF", EscapeIsKey, 0, 79, 3},
      {"\033[1;5D", EscapeIsKey, 0, 115, 6}, {"\033[1;5C", EscapeIsKey, 0, 116, 6},
      {"\033[1;2A", EscapeIsKey, 0, 72, 6},  {"\033O5A", EscapeIsKey, 0, 141, 4},
      {"\033[2~", EscapeIsKey, 0, 82, 4},    {"\033[3~", EscapeIsKey, 0, 83, 4},
      {"\033[5~", EscapeIsKey, 0, 73, 4},    {"\033[6;5~", EscapeIsKey, 0, 118, 6},
      {"\033[1~", EscapeIsKey, 0, 71, 4},    {"\033[8~", EscapeIsKey, 0, 79, 4},
      {"\033OP", EscapeIsKey, 0, 59, 3},     {"\033[1;2R", EscapeIsKey, 0, 86, 6},
      {"\033[11~", EscapeIsKey, 0, 59, 5},   {"\033[17~", EscapeIsKey, 0, 64, 5},
      {"\033[21~", EscapeIsKey, 0, 68, 5},   {"\033[24~", EscapeIsKey, 0, 134, 5},
      {"\033[15;5~", EscapeIsKey, 0, 98, 7}, {"\033[[C", EscapeIsKey, 0, 61, 4},
      {"\033OM", EscapeIsKey, 13, 28, 3},    {"\033Op", EscapeIsKey, '0', 11, 3},
      {"\033Ok", EscapeIsKey, '+', 13, 3},   {"\033[Z", EscapeIsKey, 0, 15, 3},
      // complete sequences of no key: dropped whole, never ESC and letters
      {"\033[1;3B", EscapeDropped, 0, 0, 6}, {"\033[99~", EscapeDropped, 0, 0, 5},
      {"\033[27;5;66~", EscapeDropped, 0, 0, 10}, {"\033[200~", EscapeDropped, 0, 0, 6},
      {"\033[?1;2c", EscapeDropped, 0, 0, 7}, {"\033[57B", EscapeDropped, 0, 0, 5},
      {"\033OZ", EscapeDropped, 0, 0, 3},    {"\033[[Q", EscapeDropped, 0, 0, 4},
      {"\033[1;6P", EscapeDropped, 0, 0, 6}, {"\033[1234~", EscapeDropped, 0, 0, 7},
      // ESC before a byte that begins no sequence is the ESC key alone
      {"\033q", EscapeAlone, 0, 0, 2},       {"\033\033", EscapeAlone, 0, 0, 2},
      // a byte no sequence holds cuts it short and is read on its own
      {"\033[1\033[B", EscapeCut, 0, 0, 4},  {"\033[\r", EscapeCut, 0, 0, 3},
      {"\033[", EscapeNeedsMore, 0, 0, 2},   {"\033[1;5", EscapeNeedsMore, 0, 0, 5},
  };
  for (const Case& c : cases) {
    KeyPress key = {0xEE, 0xEE};
    int taken = 0;
    EXPECT_EQ(DecodeByByte(c.bytes, &key, &taken), c.read) << testing::PrintToString(c.bytes);
    EXPECT_EQ(taken, c.taken) << testing::PrintToString(c.bytes);
    if (c.read != EscapeIsKey) continue;
    EXPECT_EQ(key.character, c.character) << testing::PrintToString(c.bytes);
    EXPECT_EQ(key.scan, c.scan) << testing::PrintToString(c.bytes);
  }
}

// A parameter list that never ends is dropped at the limit.
TEST(TerminalKeys, EndlessEscapeSequenceIsDroppedAtTheLimit) {
  char bytes[EscapeSequenceLimit + 8] = "\033[";
  memset(bytes + 2, '1', sizeof bytes - 3);
  bytes[sizeof bytes - 1] = 0;
  KeyPress key = {0, 0};
  int taken = 0;
  EXPECT_EQ(DecodeByByte(bytes, &key, &taken), EscapeDropped);
  EXPECT_EQ(taken, EscapeSequenceLimit);
}

TEST(TerminalAttributes, PcColoursSwapBlueWithRedAndCyanWithBrown) {
  // PC colours keep blue in bit 0 and red in bit 2, ANSI the reverse; green and the bright bit
  // stay put. So 3 (cyan, 011) becomes 6 (110), while 5 has both bits set and does not change.
  // Exchanging two bits undoes itself, which is why the function applied twice must return its
  // input.
  const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int c = 0; c < 16; c++) {
    EXPECT_EQ(PcToAnsiColour(c), ansi[c]) << c;
    EXPECT_EQ(PcToAnsiColour(PcToAnsiColour(c)), c) << c;
  }
}

// Every attribute must come out in its own colours, whichever pairing the
// terminal allows.
TEST(TerminalAttributes, EveryAttributeGetsPairOfItsColours) {
  for (ColourMode mode : {ColourModeSixteen, ColourModeEight}) {
    for (int attribute = 0; attribute < 256; attribute++) {
      CellLook look = LookOfAttribute(static_cast<unsigned char>(attribute), mode);
      // Pair 0 is never looked up, so these starting values are what the checks below compare for
      // it.
      int foreground = 7, background = 0;  // pair 0: the assumed grey on black
      if (look.pair != 0) {
        ASSERT_TRUE(ColoursOfPair(look.pair, mode, &foreground, &background));
      }
      // With sixteen colours the bright bit is part of the foreground; with eight it is dropped
      // from the colour and shown as bold. Attribute 1Eh wants PC colour 14, ANSI 11, in the first
      // mode, and PC colour 6, ANSI 3, plus bold in the second.
      int wantForeground = mode == ColourModeSixteen ? attribute & 15 : attribute & 7;
      EXPECT_EQ(foreground, PcToAnsiColour(wantForeground)) << mode << " " << attribute;
      // The background has only three bits because bit 7 of the attribute is blink.
      EXPECT_EQ(background, PcToAnsiColour((attribute >> 4) & 7)) << mode << " " << attribute;
      EXPECT_EQ(look.blink, (attribute & 0x80) != 0);
      EXPECT_EQ(look.bold, mode == ColourModeEight && (attribute & 8) != 0);
      EXPECT_FALSE(look.reverse || look.blank);
    }
  }
  int foreground, background;
  // Eight foregrounds on eight backgrounds make 64 combinations, which pairs 0 to 63 can hold, so
  // 64 is out of range. Without colour even pair 1 must be refused.
  EXPECT_FALSE(ColoursOfPair(64, ColourModeEight, &foreground, &background));
  EXPECT_FALSE(ColoursOfPair(129, ColourModeSixteen, &foreground, &background));
  EXPECT_FALSE(ColoursOfPair(1, ColourModeNone, &foreground, &background));
}

// Text whose foreground equals its background has to stay invisible without colour, hence blank.
// In F7h both are 7 and bit 7 adds blink, so blank and blink are set together.
TEST(TerminalAttributes, MonochromeUsesReverseBoldBlinkAndBlanks) {
  // Reverse video where the background is lighter than the text.
  struct Case { unsigned char attribute; bool bold, blink, reverse, blank; } cases[] = {
      {0x07, false, false, false, false},  // grey on black
      {0x0F, true, false, false, false},   // white on black
      {0x1F, true, false, false, false},   // white on blue
      {0x4F, true, false, false, false},   // white on red
      {0x70, false, false, true, false},   // black on grey
      {0x71, false, false, true, false},   // blue on grey
      {0x30, false, false, true, false},   // black on cyan
      {0x21, false, false, true, false},   // blue on green
      {0x8F, true, true, false, false},    // blinking white
      {0x00, false, false, false, true},   // black on black
      {0x11, false, false, false, true},   // blue on blue
      {0xF7, false, true, false, true},    // blinking grey on grey
  };
  for (const Case& c : cases) {
    CellLook look = LookOfAttribute(c.attribute, ColourModeNone);
    EXPECT_EQ(look.pair, 0) << int(c.attribute);
    EXPECT_EQ(look.bold, c.bold) << int(c.attribute);
    EXPECT_EQ(look.blink, c.blink) << int(c.attribute);
    EXPECT_EQ(look.reverse, c.reverse) << int(c.attribute);
    EXPECT_EQ(look.blank, c.blank) << int(c.attribute);
  }
}

// Only cells of table data are drawn through the table's code page, and
// only their bytes of 80h and above differ; without UTF-8 they fall back
// to the stand-in of the same letter.
TEST(TerminalGlyphs, CellsOfTableData) {
  struct Case { unsigned char byte; bool table; CodePage page; bool utf8; char32_t glyph; } cases[] = {
      {0xE9, true, CodePage1252, true, U'é'},   {0xE9, false, CodePage1252, true, U'Θ'},
      {0xE9, true, CodePage437, true, U'Θ'},    {0xC9, false, CodePage1252, true, U'╔'},
      {0x81, true, CodePage1252, true, NoCharacter}, {0x41, true, CodePage866, true, U'A'},
      {0x01, true, CodePage1252, true, U'☺'},   {0xE9, true, CodePage1252, false, U'e'},
      {0xC0, true, CodePage1251, false, U'?'},  {0xE9, false, CodePage1252, false, U'O'},
      {0x81, true, CodePage1252, false, U'?'},
  };
  for (const Case& c : cases) {
    // The last member marks the cell as table data; the middle one is the same in every case, so
    // the glyph differences come from the byte, the mark, the page and UTF-8.
    ScreenCell cell = {c.byte, 0x1F, static_cast<unsigned char>(c.table ? 1 : 0)};
    EXPECT_EQ(GlyphOfCell(cell, c.page, c.utf8), c.glyph)
        << std::hex << int(c.byte) << (c.table ? " table" : " screen") << " page " << c.page
        << (c.utf8 ? " UTF-8" : " ASCII");
  }
}
