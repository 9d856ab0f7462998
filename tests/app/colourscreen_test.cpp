// The colour selection screen: its keys, the 17 lines it saves, ESC and No
// dropping the changes, a colour file that cannot be written, and terminals
// without colours or with eight.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <vector>

#include "app_support.h"
#include "support/golden.h"

namespace {

constexpr unsigned char Marker[] = {0xCD, 0x10};

// A directory with one table and the distinct colour file.
void MakeColourDirectory(TempDir& dir) {
  dir.Write("ALPHA.DBF", SmallTable());
  dir.Write("TALVOR.CLR", DistinctColourFile());
  SetFileDate(dir.File("ALPHA.DBF"), 2026, 3, 15);
}

// The numbers of a colour file, one a line.
std::vector<unsigned> FileNumbers(const std::string& text) {
  std::vector<unsigned> numbers;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) numbers.push_back(unsigned(std::stoul(line)));
  return numbers;
}

// The colour file a scheme of 16 values and a line width is saved as.
std::string SavedFile(const std::vector<unsigned>& slots, unsigned width) {
  std::string text;
  char line[16];
  for (unsigned value : slots) {
    std::snprintf(line, sizeof line, "%3u\r\n", value);
    text += line;
  }
  std::snprintf(line, sizeof line, "%3u\r\n", width);
  return text + line;
}

// The slot row (0-15) that carries the marker, or -1.
int MarkedSlot(const ScreenShot& shot) {
  int found = -1;
  for (int slot = 0; slot < 16; ++slot)
    if (shot.Character(23, 6 + slot) == Marker[0] && shot.Character(24, 6 + slot) == Marker[1])
      found = found == -1 ? slot : -2;
  return found;
}

TEST(ColourScreens, SelectionAndSaveQuestion) {
  TempDir dir;
  MakeColourDirectory(dir);
  RunResult run = RunTalvorScript(dir.Path(), "X{SNAP}Q{SNAP}");
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  ExpectRecordedScreen("colour_selection", run.shots[0], dir);
  ExpectRecordedScreen("colour_save_question", run.shots[1], dir);
  // Named points of the recording: each row in its slot's colours, the
  // numbers right-aligned, the mode indicator, the fixed window colours.
  const ScreenShot& shot = run.shots[0];
  EXPECT_EQ(shot.Text(17, 6, 43), " 0  2 \xCD\x10 Main Screen Color                 ");
  EXPECT_EQ(shot.Text(17, 21, 43), "15  2    Browse Window Highlighted Color   ");
  for (int slot = 0; slot < 16; ++slot) EXPECT_EQ(shot.Attribute(40, 6 + slot), SlotColour(ColourSlot(slot)));
  EXPECT_EQ(shot.Attribute(17, 4), 143u);
  EXPECT_EQ(shot.Attribute(20, 4), 15u);
  EXPECT_EQ(shot.Attribute(30, 23), 0x07u);
}

TEST(ColourScreen, KeysChangeTheCurrentSlot) {
  // Slot values start as 0x20 + slot: green background, foreground = slot.
  struct Case { const char* label; const char* keys; int slot; unsigned value; };
  const Case cases[] = {
      {"Up raises the foreground", "{UP}", 0, 0x21},
      {"Down below 0 wraps to 15", "{DOWN}", 0, 0x2F},
      {"15 wraps to 0", "A{DOWN}{DOWN}{UP}{UP}{UP}", 1, 0x22},
      {"sixteen Ups come back", "{UP}{UP}{UP}{UP}{UP}{UP}{UP}{UP}{UP}{UP}{UP}{UP}{UP}{UP}{UP}{UP}", 0, 0x20},
      {"B: Up raises the background", "B{UP}", 0, 0x30},
      {"B: Down lowers it", "b{DOWN}{DOWN}{DOWN}", 0, 0xF0},
      {"B: sixteen Ups come back",
       "B{UP}{UP}{UP}{UP}{UP}{UP}{UP}{UP}{UP}{UP}{UP}{UP}{UP}{UP}{UP}{UP}", 0, 0x20},
      {"F after B: the foreground again", "B{UP}F{UP}", 0, 0x31},
      {"A moves to the next slot", "AA{UP}", 2, 0x23},
      {"A after the last slot is the first", "AAAAAAAAAAAAAAAA{UP}", 0, 0x21},
      {"other keys do nothing", "Z1{LEFT}{UP}", 0, 0x21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    MakeColourDirectory(dir);
    RunResult run = RunTalvorScript(dir.Path(), std::string("X") + c.keys + "{SNAP}QY");
    ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
    const ScreenShot& shot = run.shots[0];
    EXPECT_EQ(MarkedSlot(shot), c.slot);
    EXPECT_EQ(shot.Attribute(40, 6 + c.slot), c.value) << "the row is drawn in its new colours";
    char numbers[24];
    std::snprintf(numbers, sizeof numbers, "%2u %2u", c.value & 15, c.value / 16);
    EXPECT_EQ(shot.Text(17, 6 + c.slot, 5), numbers);
    std::vector<unsigned> saved = FileNumbers(dir.Read("TALVOR.CLR"));
    ASSERT_EQ(saved.size(), 17u);
    for (int slot = 0; slot < 16; ++slot)
      EXPECT_EQ(saved[slot], slot == c.slot ? c.value : SlotColour(ColourSlot(slot))) << "slot " << slot;
  }
}

TEST(ColourScreen, FromTheSecondMenuComesBackToTheFirst) {
  TempDir dir;
  MakeColourDirectory(dir);
  RunResult run = RunTalvorScript(dir.Path(), "{SNAP}2X{SNAP}{ESC}{SNAP}Q{SNAP}");
  ASSERT_EQ(run.shots.size(), 4u) << run.Describe();
  EXPECT_NE(run.shots[1].Row(3).find(" Color Selection "), std::string::npos) << run.shots[1].Dump();
  EXPECT_TRUE(SameCells(run.shots[2], run.shots[0])) << run.shots[2].Dump();
  // The first menu's Q asks to quit.
  const std::string box = run.shots[3].Row(22) + run.shots[3].Row(23) + run.shots[3].Row(24);
  EXPECT_NE(box.find("Are you sure you wish to quit? (Y/N) "), std::string::npos) << run.shots[3].Dump();
}

TEST(ColourScreen, ModeIndicatorBlinksOnTheHalfThatChanges) {
  TempDir dir;
  MakeColourDirectory(dir);
  RunResult run = RunTalvorScript(dir.Path(), "XB{SNAP}F{SNAP}");
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  EXPECT_EQ(run.shots[0].Attribute(17, 4), 15u);
  EXPECT_EQ(run.shots[0].Attribute(20, 4), 143u);
  EXPECT_EQ(run.shots[1].Attribute(17, 4), 143u);
  EXPECT_EQ(run.shots[1].Attribute(20, 4), 15u);
}

TEST(ColourScreen, SavingWritesSeventeenLinesAndTheMainScreenTakesTheColours) {
  TempDir dir;
  dir.Write("ALPHA.DBF", SmallTable());
  // No colour file: the defaults of a colour display are saved, with an
  // Up on the main screen's foreground (white wraps to black), into the
  // user's file (the harness's XDG_CONFIG_HOME), not the data directory.
  RunResult run = RunTalvorScript(dir.Path(), "X{UP}QY{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  EXPECT_FALSE(std::filesystem::exists(dir.File("TALVOR.CLR")));
  EXPECT_EQ(dir.Read(".config/talvor/TALVOR.CLR"),
            SavedFile({16, 31, 31, 31, 31, 31, 31, 31, 31, 31, 23, 31, 31, 31, 79, 49}, 80));
  EXPECT_EQ(run.shots[0].Attribute(0, 0), 16u) << run.shots[0].Dump();
  EXPECT_EQ(run.shots[0].Text(2, 1, 16), "DBF File Name : ");
}

TEST(ColourScreen, SavingDropsAnEighteenthLineAndKeepsTheLineWidth) {
  TempDir dir;
  dir.Write("ALPHA.DBF", SmallTable());
  std::vector<unsigned> slots;
  for (int slot = 0; slot < 16; ++slot) slots.push_back(SlotColour(ColourSlot(slot)));
  dir.Write("TALVOR.CLR", SavedFile(slots, 132) + " 66\r\n");
  RunResult run = RunTalvorScript(dir.Path(), "XQy{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  EXPECT_EQ(dir.Read("TALVOR.CLR"), SavedFile(slots, 132));
}

TEST(ColourScreen, EscapeAndNoDropTheChanges) {
  for (const char* leave : {"{ESC}", "QN", "Q{ESC}"}) {
    SCOPED_TRACE(leave);
    TempDir dir;
    MakeColourDirectory(dir);
    const std::string before = dir.Read("TALVOR.CLR");
    RunResult run = RunTalvorScript(dir.Path(), std::string("{SNAP}X{UP}AB{DOWN}") + leave + "{SNAP}");
    ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
    EXPECT_TRUE(SameCells(run.shots[1], run.shots[0])) << run.shots[1].Dump();
    EXPECT_EQ(dir.Read("TALVOR.CLR"), before);
  }
}

TEST(ColourScreen, FileThatCannotBeWrittenIsReportedAndTheColoursHold) {
  TempDir dir;
  dir.Write("ALPHA.DBF", SmallTable());
  // The colours come from the user's file; TALVOR names a directory that
  // does not exist, where the new ones cannot be written.
  std::filesystem::create_directories(dir.File(".config/talvor"));
  dir.Write(".config/talvor/TALVOR.CLR", DistinctColourFile());
  RunOptions options;
  options.environment = {{"TALVOR", dir.File("missing")}};
  RunResult run = RunTalvorScript(dir.Path(), "X{UP}QY{SNAP} {SNAP}", options);
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  EXPECT_NE(run.shots[0].Row(22).find(" ERROR, Press any key "), std::string::npos) << run.shots[0].Dump();
  EXPECT_NE(run.shots[0].Row(23).find("Unable To Write Color File."), std::string::npos);
  EXPECT_EQ(run.shots[1].Attribute(0, 0), 0x21u) << "the new colours hold for the run";
  EXPECT_EQ(dir.Read(".config/talvor/TALVOR.CLR"), DistinctColourFile());
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
}

TEST(ColourScreen, StaysReadableWhenTheFileLeftSlotsBlackOnBlack) {
  TempDir dir;
  dir.Write("ALPHA.DBF", SmallTable());
  std::string tenLines;
  for (int slot = 0; slot < 10; ++slot) tenLines += " 31\r\n";
  dir.Write("TALVOR.CLR", tenLines);
  RunResult run = RunTalvorScript(dir.Path(), "X{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  const ScreenShot& shot = run.shots[0];
  EXPECT_EQ(shot.Attribute(40, 6 + 9), 31u);
  for (int slot = 10; slot < 16; ++slot) {
    EXPECT_EQ(shot.Attribute(40, 6 + slot), 0u) << "slot " << slot;
    EXPECT_EQ(shot.Text(17, 6 + slot, 5), " 0  0") << "slot " << slot;
  }
  // The window's own texts keep light grey on black.
  EXPECT_EQ(shot.Text(17, 23, 46), "UP/DN Arrows, <F>rgnd, <B>kgnd, <A>rea, <Q>uit");
  EXPECT_EQ(shot.Attribute(17, 23), 0x07u);
  EXPECT_EQ(shot.Attribute(26, 4), 0x07u);
  EXPECT_EQ(shot.Attribute(15, 3), 0x07u);
}

TEST(ColourScreen, TerminalsWithoutColourOrWithEight) {
  struct Case { const char* label; int colours; bool noColor; unsigned slot0, slot15; };
  const Case cases[] = {
      {"NO_COLOR", 256, true, 15, 48},
      {"no colours at all", 0, false, 15, 48},
      {"eight colours", 8, false, 31, 49},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    dir.Write("ALPHA.DBF", SmallTable());
    RunOptions options;
    options.colours = c.colours;
    if (c.noColor) options.environment = {{"NO_COLOR", "1"}};
    // All sixteen backgrounds are offered everywhere: fifteen Downs from
    // the default background reach the one below it.
    RunResult run = RunTalvorScript(
        dir.Path(), "X{SNAP}B{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{SNAP}QY",
        options);
    ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
    EXPECT_EQ(run.shots[0].Attribute(40, 6), c.slot0);
    EXPECT_EQ(run.shots[0].Attribute(40, 21), c.slot15);
    const unsigned background = ((c.slot0 / 16) + 1) & 15;
    char numbers[24];
    std::snprintf(numbers, sizeof numbers, "15 %2u", background);
    EXPECT_EQ(run.shots[1].Text(17, 6, 5), numbers);
    std::vector<unsigned> saved = FileNumbers(dir.Read(".config/talvor/TALVOR.CLR"));
    ASSERT_EQ(saved.size(), 17u);
    EXPECT_EQ(saved[0], background * 16 + 15);
    EXPECT_EQ(saved[15], c.slot15);
  }
}

}  // namespace
