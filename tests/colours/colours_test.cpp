// The colour scheme's defaults and the colour file's reading and writing rules.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "colours/colours.h"
#include "support/harness.h"

namespace {

using Slots = std::vector<unsigned>;

const Slots ColourDefaults = {31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 23, 31, 31, 31, 79, 49};
const Slots MonochromeDefaults = {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 7, 15, 15, 15, 79, 48};

class ColourFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path());
    unsetenv("TALVOR");
    DefaultBackground = 1;
  }
  void TearDown() override {
    unsetenv("TALVOR");
    DefaultBackground = 1;
    std::filesystem::current_path(saved_);
  }
  static Slots Scheme() { return Slots(ColourScheme, ColourScheme + ColourSlotCount); }
  // Fills the scheme with a value the reader must overwrite or clear.
  static void Scribble() {
    for (uint16_t& slot : ColourScheme) slot = 0xEE;
    ReportLineWidth = ReportPageLength = 7;
  }
  static std::string Lines(const Slots& values, const char* end) {
    std::string text;
    for (unsigned value : values) text += std::to_string(value) + end;
    return text;
  }
  TempDir dir_;
  std::filesystem::path saved_;
};

TEST_F(ColourFileTest, DefaultsFollowTheBackground) {
  Scribble();
  SetDefaultScheme();
  EXPECT_EQ(Scheme(), ColourDefaults);
  EXPECT_EQ(ReportLineWidth, 80);
  EXPECT_EQ(ReportPageLength, 58);
  DefaultBackground = 0;
  SetDefaultScheme();
  EXPECT_EQ(Scheme(), MonochromeDefaults);
  EXPECT_EQ(SlotForeground(BrowseWindowHighlighted), 0u);
  EXPECT_EQ(SlotBackground(BrowseWindowHighlighted), 3u);
}

TEST_F(ColourFileTest, MissingFileGivesDefaults) {
  Scribble();
  ReadColourFile();
  EXPECT_EQ(Scheme(), ColourDefaults);
  EXPECT_EQ(ReportLineWidth, 80);
  EXPECT_EQ(ReportPageLength, 58);
}

TEST_F(ColourFileTest, ReadingRules) {
  Slots sixteen = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  Slots tenThenZero = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0, 0, 0, 0, 0};
  struct Case { const char* what; std::string content; Slots slots; unsigned width, page; };
  const Case cases[] = {
      {"empty file", "", Slots(16, 0), 80, 58},
      {"defaults as saved", Lines(ColourDefaults, "\r\n") + " 80\r\n", ColourDefaults, 80, 58},
      {"LF line ends", Lines(sixteen, "\n") + "132\n 40\n", sixteen, 132, 40},
      {"width too small", Lines(sixteen, "\r\n") + " 40\r\n", sixteen, 80, 58},
      {"width and page at the limits", Lines(sixteen, "\r\n") + " 80\r\n112\r\n", sixteen, 80, 112},
      {"page outside", Lines(sixteen, "\r\n") + "100\r\n 31\r\n", sixteen, 100, 58},
      {"ten lines", Lines(Slots(sixteen.begin(), sixteen.begin() + 10), "\r\n"), tenThenZero, 80, 58},
      {"last slot without line end", Lines(Slots(sixteen.begin(), sixteen.end() - 1), "\n") + "16",
       sixteen, 80, 58},
      {"width without line end", Lines(sixteen, "\n") + "132", sixteen, 80, 58},
      {"page without line end", Lines(sixteen, "\n") + "100\n100", sixteen, 100, 58},
      {"signs, blanks and junk", " +7\n-1\nabc\n12x\n   \n" + Lines(Slots(11, 9), "\n"),
       {7, 65535, 0, 12, 0, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, 80, 58},
      {"a long line spills into the next slot", "12345\n" + Lines(Slots(14, 1), "\n") + "90\n",
       {1234, 5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 90, 58},
      {"width read as three characters", Lines(sixteen, "\n") + "1000\n", sixteen, 100, 58},
  };
  for (const Case& c : cases) {
    dir_.Write("TALVOR.CLR", c.content);
    Scribble();
    ReadColourFile();
    EXPECT_EQ(Scheme(), c.slots) << c.what;
    EXPECT_EQ(ReportLineWidth, c.width) << c.what;
    EXPECT_EQ(ReportPageLength, c.page) << c.what;
  }
}

TEST_F(ColourFileTest, WritesSeventeenRightAlignedLines) {
  SetDefaultScheme();
  ColourScheme[MainMenu] = 7;
  ColourScheme[EditMenu] = 0;
  ColourScheme[SpecialWindow] = 255;
  ReportLineWidth = 132;
  ReportPageLength = 40;
  ASSERT_EQ(WriteColourFile(), 0);
  std::string expected;
  for (const char* line : {" 31", " 31", " 31", " 31", " 31", " 31", "  0", "  7", " 31", " 31",
                           " 23", "255", " 31", " 31", " 79", " 49", "132"})
    expected += std::string(line) + "\r\n";
  EXPECT_EQ(dir_.Read("TALVOR.CLR"), expected);
  Slots written = Scheme();
  Scribble();
  ReadColourFile();
  EXPECT_EQ(Scheme(), written);
  EXPECT_EQ(ReportLineWidth, 132);
  EXPECT_EQ(ReportPageLength, 58) << "the page length is never written";
}

TEST_F(ColourFileTest, LocationFollowsTheTalvorVariable) {
  const std::string fits = "/" + std::string(67, 'd');     // 68 + 11 = 79
  const std::string tooLong = "/" + std::string(68, 'd');
  struct Case { const char* value; std::string path; };
  const Case cases[] = {
      {nullptr, "TALVOR.CLR"},
      {"", "TALVOR.CLR"},
      {"C:\\TOOLS", "C:\\TOOLS\\TALVOR.CLR"},
      {"C:\\TOOLS\\", "C:\\TOOLS\\TALVOR.CLR"},
      {"/opt/talvor/", "/opt/talvor/TALVOR.CLR"},
      {fits.c_str(), fits + "\\TALVOR.CLR"},   // 79 characters in all
      {tooLong.c_str(), ""},                     // 80: no file at all, rather than another one
  };
  for (const Case& c : cases) {
    if (c.value) setenv("TALVOR", c.value, 1); else unsetenv("TALVOR");
    char path[128] = "junk";
    ColourFilePath(path, sizeof path);
    EXPECT_EQ(std::string(path), c.path) << (c.value ? c.value : "(unset)");
  }
  std::filesystem::create_directory(dir_.File("conf"));
  setenv("TALVOR", (dir_.Path() + "/conf").c_str(), 1);
  dir_.Write("conf/TALVOR.CLR", Lines(Slots(16, 2), "\n") + "99\n");
  dir_.Write("TALVOR.CLR", Lines(Slots(16, 3), "\n"));
  ReadColourFile();
  EXPECT_EQ(Scheme(), Slots(16, 2));
  EXPECT_EQ(ReportLineWidth, 99);
  setenv("TALVOR", (dir_.Path() + "/missing").c_str(), 1);
  ASSERT_EQ(WriteColourFile(), -1);
}

}  // namespace
