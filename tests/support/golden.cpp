// Golden screens: a screen rendered as text and compared with its recording.
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/codepage.h"

namespace {

// Turns a snapshot into text and compares it with a recording stored under the given name.
// RenderScreen writes the characters as UTF-8, then a legend giving the colour attributes their
// letters, then the screen again in those letters, then the cursor. ExpectRecordedScreen either
// stores that text or holds it against the stored one, so a change to the rendering format makes
// earlier recordings differ.
const char RecordVariable[] = "TALVOR_RECORD_SCREENS";
const char AttributeLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

std::string ScreenFile(const std::string& name) {
  return std::string(TALVOR_TEST_DATA) + "/screens/" + name + ".txt";
}

// One cell's character as UTF-8; a zero byte, which a terminal shows as a
// blank, is written as a symbol no cell can hold, so it is told from 20h.
void AppendGlyph(std::string* text, unsigned char byte) {
  // CDh, a double line, becomes U+2550 and is written as the three bytes E2 95 90.
  char32_t c = byte == 0 ? U'\u2400' : CodePage437ToUnicode(byte);
  if (c < 0x80) {
    *text += char(c);
  } else if (c < 0x800) {
    *text += char(0xC0 | (c >> 6));
    *text += char(0x80 | (c & 0x3F));
  } else {
    *text += char(0xE0 | (c >> 12));
    *text += char(0x80 | ((c >> 6) & 0x3F));
    *text += char(0x80 | (c & 0x3F));
  }
}

// The letters standing for attributes, in the order they first appear.
std::string AttributeLegend(const ScreenShot& shot, std::string* letterOf) {
  std::string legend;
  int used = 0;
  for (const ScreenCell& cell : shot.cells) {
    // A zero means the attribute has no letter yet.
    if ((*letterOf)[cell.attribute] != 0) continue;
    // sizeof counts the closing zero, hence the - 1: 52 attributes get a letter of their own and
    // any further ones share '?'.
    char letter = used < int(sizeof AttributeLetters) - 1 ? AttributeLetters[used++] : '?';
    (*letterOf)[cell.attribute] = letter;
    char entry[8];
    std::snprintf(entry, sizeof entry, " %c=%02X", letter, cell.attribute);
    legend += entry;
  }
  return legend;
}

}  // namespace

std::string RenderScreen(const ScreenShot& shot, const std::string& directory) {
  std::string text = "characters:\n";
  for (int row = 0; row < ScreenRows; ++row) {
    std::string line = shot.Row(row);
    size_t at = line.find(directory);
    // The replacement is as long as what it covers, so the row keeps its width; the size test
    // keeps the subtraction from wrapping.
    if (at != std::string::npos && directory.size() > 6)
      line.replace(at + directory.size() - 6, 6, "XXXXXX");
    text += '|';
    for (unsigned char c : line) AppendGlyph(&text, c);
    text += "|\n";
  }
  std::string letterOf(256, '\0');
  // The legend has to come first: building it fills letterOf, which the rows below read.
  text += "attributes:" + AttributeLegend(shot, &letterOf) + "\n";
  for (int row = 0; row < ScreenRows; ++row) {
    text += '|';
    for (int column = 0; column < ScreenColumns; ++column)
      text += letterOf[shot.Attribute(column, row)];
    text += "|\n";
  }
  char cursor[64];
  std::snprintf(cursor, sizeof cursor, "cursor: column %d row %d look %d\n", shot.cursorColumn,
                shot.cursorRow, int(shot.look));
  return text + cursor;
}

namespace {

std::string ReadWhole(const std::string& path, bool* found) {
  std::ifstream in(path, std::ios::binary);
  *found = in.good();
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines where two renderings differ, numbered, for the failure message.
std::string DifferingLines(const std::string& expected, const std::string& actual) {
  std::istringstream a(expected), b(actual);
  std::string report;
  // The loop runs until both texts are used up; once the shorter has ended, its lines read as
  // empty.
  for (int line = 1; a || b; ++line) {
    std::string left, right;
    std::getline(a, left);
    std::getline(b, right);
    if (left == right) continue;
    report += "line " + std::to_string(line) + "\n  recorded: " + left + "\n  now:      " + right + "\n";
  }
  return report;
}

}  // namespace

void ExpectRecordedScreen(const std::string& name, const ScreenShot& shot, const TempDir& dir) {
  std::string actual = RenderScreen(shot, dir.Path());
  std::string path = ScreenFile(name);
  const char* record = std::getenv(RecordVariable);
  // A recording run overwrites the file and compares nothing, so it passes whatever the screen
  // shows.
  if (record != nullptr && record[0] == '1') {
    std::ofstream(path, std::ios::binary) << actual;
    std::printf("recorded screen %s\n", path.c_str());
    return;
  }
  bool found = false;
  std::string expected = ReadWhole(path, &found);
  ASSERT_TRUE(found) << path << " is missing; record it with " << RecordVariable << "=1\n"
                     << actual;
  EXPECT_EQ(expected, actual) << name << " differs from " << path << ":\n"
                              << DifferingLines(expected, actual);
}

