// Golden screens: a screen written out as text and compared with its file.
#include "support/golden.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/codepage.h"

namespace {

// Appends a character as UTF-8.
void AppendUtf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string ScreenPath(const std::string& name) {
  return std::string(TALVOR_TEST_DATA) + "/screens/" + name + ".txt";
}

constexpr int DirectoryRow = 19;
constexpr int DirectoryColumn = 22;
constexpr int DirectoryWidth = 55;

// True for a cell of the main screen's directory line.
bool IsDirectoryCell(const ScreenShot& shot, int column, int row) {
  return row == DirectoryRow && column >= DirectoryColumn && column < DirectoryColumn + DirectoryWidth &&
         shot.Text(2, DirectoryRow, 19) == "Current Directory :";
}

}  // namespace

std::string ScreenFileText(const ScreenShot& shot) {
  std::string text;
  char directory[DirectoryWidth + 1];
  std::snprintf(directory, sizeof directory, "%-55s", "<directory>");
  for (int row = 0; row < ScreenRows; ++row) {
    for (int column = 0; column < ScreenColumns; ++column) {
      unsigned char c = shot.Character(column, row);
      if (IsDirectoryCell(shot, column, row)) c = static_cast<unsigned char>(directory[column - DirectoryColumn]);
      AppendUtf8(&text, CodePage437ToUnicode(c));
    }
    text += "\n";
  }
  text += "--\n";
  char hex[3];
  for (int row = 0; row < ScreenRows; ++row) {
    for (int column = 0; column < ScreenColumns; ++column) {
      std::snprintf(hex, sizeof hex, "%02X", shot.Attribute(column, row));
      text += hex;
    }
    text += "\n";
  }
  return text;
}

std::string CompareWithScreenFile(const ScreenShot& shot, const std::string& name) {
  const std::string actual = ScreenFileText(shot);
  const char* update = std::getenv("TALVOR_UPDATE_SCREENS");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(ScreenPath(name), std::ios::binary) << actual;
    return "";
  }
  std::ifstream in(ScreenPath(name), std::ios::binary);
  if (!in) return "no screen file " + ScreenPath(name);
  std::stringstream expected;
  expected << in.rdbuf();
  if (expected.str() == actual) return "";
  std::vector<std::string> want = Lines(expected.str()), have = Lines(actual);
  std::string report = "screen differs from " + name + ":\n";
  for (size_t i = 0; i < want.size() || i < have.size(); ++i) {
    const std::string w = i < want.size() ? want[i] : "<none>";
    const std::string h = i < have.size() ? have[i] : "<none>";
    if (w == h) continue;
    const bool attributes = i > static_cast<size_t>(ScreenRows);
    const size_t row = attributes ? i - ScreenRows - 1 : i;
    report += (attributes ? "attributes of row " : "row ") + std::to_string(row) + "\n  want " + w +
              "\n  have " + h + "\n";
  }
  return report;
}
