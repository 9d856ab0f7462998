// Names as Linux spells them, turned into the screen's code page 437 bytes;
// the code pages of table data.
#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"

namespace {

// A valid character missing from the page becomes a single question mark, however many bytes it
// took: three for the euro sign, four for the emoji. Bytes that do not decode pass through
// unchanged, including a lead byte with nothing after it. The overlong case would decode to a
// slash, which must not appear in a name that has none.
TEST(SystemTextToCodePage437, CharactersTheCodePageHasBecomeItsBytes) {
  struct Case { const char* what; std::string text; std::string bytes; };
  const Case cases[] = {
      {"plain ASCII", "/home/user/data", "/home/user/data"},
      {"accented letters", "/home/Donn\xC3\xA9" "es/\xC3\x9C" "bung", "/home/Donn\x82" "es/\x9A" "bung"},
      {"a box line and a Greek letter", "\xE2\x94\x82\xCF\x80", "\xB3\xE3"},
      {"no such character", "x\xE2\x82\xAC" "y\xF0\x9F\x98\x80", "x?y?"},
      {"bytes that are not UTF-8 stay", "a\xE9" "b\xC3", "a\xE9" "b\xC3"},
      {"an overlong form is not a character", "\xE0\x80\xAF", "\xE0\x80\xAF"},
  };
  for (const Case& c : cases) {
    char out[64];
    SystemTextToCodePage437(c.text.c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), c.bytes) << c.what;
  }
}

TEST(SystemTextToCodePage437, CutToTheBuffer) {
  // Room for three converted bytes and the terminator. The limit counts output bytes: the input
  // needs eight, and three of its four letters fit.
  char out[4] = "zzz";
  SystemTextToCodePage437("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", out, sizeof out);
  EXPECT_EQ(std::string(out), "\x82\x82\x82");
}

}  // namespace

// The names TALVOR_CODEPAGE takes, exactly as written; nothing else.
TEST(TableCodePages, Names) {
  // Case, a prefix, a trailing space or a missing hyphen each make a name unknown, which gives -1,
  // as do the empty string and a null pointer.
  struct Case { const char* name; int page; } cases[] = {
      {"437", CodePage437},       {"850", CodePage850},        {"852", CodePage852},
      {"866", CodePage866},       {"1250", CodePage1250},      {"1251", CodePage1251},
      {"1252", CodePage1252},     {"8859-1", CodePageLatin1},  {"8859-2", CodePageLatin2},
      {"auto", CodePageAuto},     {"AUTO", -1},                {"cp1252", -1},
      {"1252 ", -1},              {"88591", -1},               {"1253", -1},
      {"", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(CodePageByName(c.name), c.page) << '"' << c.name << '"';
  EXPECT_EQ(CodePageByName(nullptr), -1);
}

TEST(TableCodePages, LanguageDriverBytes) {
  // Several driver bytes may share a page, as 65h and 26h do. A byte without a page of its own,
  // such as FFh, gives 437 and not an error.
  struct Case { unsigned char driver; CodePage page; } cases[] = {
      {0x00, CodePage437},  {0x01, CodePage437},  {0x02, CodePage850},  {0x03, CodePage1252},
      {0x57, CodePage1252}, {0x64, CodePage852},  {0x65, CodePage866},  {0x26, CodePage866},
      {0xC8, CodePage1250}, {0xC9, CodePage1251}, {0x13, CodePage437},  {0x7D, CodePage437},
      {0xFF, CodePage437},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CodePageOfLanguageDriver(c.driver), c.page) << std::hex << int(c.driver);
}

// Known characters of each page, bytes the page has no character for, and
// the lower half, which is the screen's own in every page.
TEST(TableCodePages, BytesAndCharacters) {
  struct Case { CodePage page; unsigned char byte; char32_t character; } cases[] = {
      {CodePage850, 0x82, U'é'},    {CodePage850, 0xD5, U'ı'},    {CodePage852, 0xA5, U'ą'},
      {CodePage866, 0x80, U'А'},    {CodePage866, 0x86, U'Ж'},    {CodePage1250, 0x8A, U'Š'},
      {CodePage1251, 0xC0, U'А'},   {CodePage1252, 0xE9, U'é'},   {CodePage1252, 0x80, U'€'},
      {CodePageLatin1, 0xE9, U'é'}, {CodePageLatin2, 0xB1, U'ą'}, {CodePage437, 0xE9, U'Θ'},
      {CodePage1252, 0x81, NoCharacter}, {CodePageLatin1, 0x85, NoCharacter},
      {CodePage1251, 0x98, NoCharacter}, {CodePage1252, 0x41, U'A'}, {CodePage1252, 0x01, U'☺'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TableByteToUnicode(c.page, c.byte), c.character) << c.page << " " << std::hex << int(c.byte);
    // Only the upper half is typed back through the table; for the lower half the reverse lookup
    // gives -1, as the check on 'A' below shows.
    if (c.byte >= 0x80 && c.character != NoCharacter) {
      EXPECT_EQ(UnicodeToTableByte(c.page, c.character), c.byte) << c.page << " " << std::hex << int(c.byte);
    }
  }
  EXPECT_EQ(UnicodeToTableByte(CodePage1252, U'Ж'), -1);
  EXPECT_EQ(UnicodeToTableByte(CodePage866, U'é'), -1);
  EXPECT_EQ(UnicodeToTableByte(CodePage1252, NoCharacter), -1);
  EXPECT_EQ(UnicodeToTableByte(CodePage1252, U'A'), -1) << "ASCII is typed as it is";
}

// Every byte a page has a character for is typed back as that byte, and no
// two bytes of a page share a character.
TEST(TableCodePages, EveryCharacterTypesBackToItsByte) {
  for (int page = CodePage437; page < CodePageCount; page++) {
    int defined = 0;
    for (int byte = 0x80; byte < 256; byte++) {
      char32_t character = TableByteToUnicode(CodePage(page), static_cast<unsigned char>(byte));
      if (character == NoCharacter) continue;
      defined++;
      EXPECT_GE(character, 0xA0u) << page << " " << byte << ": a control character";
      // This also proves that no two bytes share a character, since the lookup could return only
      // one of them.
      EXPECT_EQ(UnicodeToTableByte(CodePage(page), character), byte) << page << " " << byte;
    }
    // Keeps a page with an empty table from passing because every byte was skipped. The floor of
    // 96 is the number of bytes from A0h to FFh.
    EXPECT_GE(defined, 96) << page;
  }
}
