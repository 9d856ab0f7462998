// Names as Linux spells them, turned into the screen's code page 437 bytes.
#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"

namespace {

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
  char out[4] = "zzz";
  SystemTextToCodePage437("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", out, sizeof out);
  EXPECT_EQ(std::string(out), "\x82\x82\x82");
}

}  // namespace
