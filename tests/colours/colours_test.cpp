// The colour scheme's defaults and the colour file's reading and writing rules.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "colours/colours.h"
#include "platform/process.h"
#include "support/harness.h"

namespace {

using Slots = std::vector<unsigned>;

// One value per slot, in file order, with the foreground in the low four bits and the background
// above them: 31 is 0x1F, foreground 15 on background 1. These hold while DefaultBackground is 1.
const Slots ColourDefaults = {31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 23, 31, 31, 31, 79, 49};
// The same scheme with DefaultBackground at 0: 31 becomes 15 and 23 becomes 7 as the background
// part drops out. Slot 14 stays 79, and in slot 15 it is the foreground that follows, from 49 (1
// on 3) to 48 (0 on 3).
const Slots MonochromeDefaults = {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 7, 15, 15, 15, 79, 48};

// The code under test works on globals (ColourScheme, ReportLineWidth, ReportPageLength,
// DefaultBackground) and looks at the environment, the current directory and the program
// directory. The fixture therefore points all of these into one temporary tree before a test and
// puts the surroundings back afterwards. A test usually writes files, calls Scribble, reads, and
// compares Scheme() with what it expects.
class ColourFileTest : public ::testing::Test {
 protected:
  // The run happens in dir_/work, the user's home is dir_/home and the
  // program lies in dir_/prefix/bin, none of them with a colour file yet.
  void SetUp() override {
    // Taken before the change of directory below, since TearDown needs it to leave the temporary
    // tree before dir_ is destroyed.
    saved_ = std::filesystem::current_path();
    for (const char* name : {"work", "home", "prefix/bin"})
      std::filesystem::create_directories(dir_.File(name));
    std::filesystem::current_path(dir_.File("work"));
    // The values are copied into strings here, before the calls below change the environment,
    // because a pointer from getenv may not outlive a later setenv or unsetenv. A variable that is
    // not set gets no entry.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"})
      if (const char* value = getenv(name)) savedEnvironment_.emplace_back(name, value);
    unsetenv("TALVOR");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", dir_.File("home").c_str(), 1);
    // Kept in a member so that the pointer handed over on the next line stays valid until TearDown
    // replaces it.
    programDirectory_ = dir_.File("prefix/bin");
    ProcessSetProgramDirectory(programDirectory_.c_str());
    DefaultBackground = 1;
  }
  void TearDown() override {
    // Clearing first and restoring second means that HOME or XDG_CONFIG_HOME ends up unset again
    // if it had no value before the test, for then savedEnvironment_ has no entry for it.
    unsetenv("TALVOR");
    unsetenv("HOME");
    unsetenv("XDG_CONFIG_HOME");
    for (const auto& [name, value] : savedEnvironment_) setenv(name.c_str(), value.c_str(), 1);
    // A null pointer goes back to the real program's directory, so programDirectory_ is no longer
    // referred to once the fixture is gone.
    ProcessSetProgramDirectory(nullptr);
    DefaultBackground = 1;
    std::filesystem::current_path(saved_);
  }
  // Widens the uint16_t slots to unsigned, so that they compare directly with the Slots tables.
  static Slots Scheme() { return Slots(ColourScheme, ColourScheme + ColourSlotCount); }
  // Fills the scheme with a value the reader must overwrite or clear.
  static void Scribble() {
    // 0xEE is 238, a value that no default uses, and 7 is neither the default width nor the
    // default page length. A slot or number the reader forgets to set therefore shows up as a
    // mismatch.
    for (uint16_t& slot : ColourScheme) slot = 0xEE;
    ReportLineWidth = ReportPageLength = 7;
  }
  // The end is added after the last value too, so a case that wants an unfinished last line
  // appends that text itself.
  static std::string Lines(const Slots& values, const char* end) {
    std::string text;
    for (unsigned value : values) text += std::to_string(value) + end;
    return text;
  }
  // Writes a colour file of sixteen slots of one value, making its directory.
  void WriteScheme(const std::string& name, unsigned value) {
    // Does nothing when the directory is already there, which lets one call serve both the
    // existing work directory and deeper paths such as xdg/talvor.
    std::filesystem::create_directories(std::filesystem::path(dir_.File(name)).parent_path());
    // Sixteen slots and a width but no page length, so reading such a file leaves the page length
    // at its default of 58.
    dir_.Write(name, Lines(Slots(16, value), "\n") + "80\n");
  }
  TempDir dir_;
  std::filesystem::path saved_;
  std::string programDirectory_;
  std::vector<std::pair<std::string, std::string>> savedEnvironment_;
};

TEST_F(ColourFileTest, DefaultsFollowTheBackground) {
  Scribble();
  SetDefaultScheme();
  EXPECT_EQ(Scheme(), ColourDefaults);
  EXPECT_EQ(ReportLineWidth, 80);
  EXPECT_EQ(ReportPageLength, 58);
  // Set after a first call, which shows that SetDefaultScheme looks at the background anew when it
  // is called.
  DefaultBackground = 0;
  SetDefaultScheme();
  EXPECT_EQ(Scheme(), MonochromeDefaults);
  // The slot holds 48, which is 3 * 16 + 0, hence foreground 0 and background 3.
  EXPECT_EQ(SlotForeground(BrowseWindowHighlighted), 0u);
  EXPECT_EQ(SlotBackground(BrowseWindowHighlighted), 3u);
}

// SetUp leaves no colour file at any step of the search, so nothing needs removing first.
TEST_F(ColourFileTest, MissingFileGivesDefaults) {
  Scribble();
  ReadColourFile();
  EXPECT_EQ(Scheme(), ColourDefaults);
  EXPECT_EQ(ReportLineWidth, 80);
  EXPECT_EQ(ReportPageLength, 58);
}

TEST_F(ColourFileTest, ReadingRules) {
  // Sixteen different values, so that a slot read from the wrong line cannot pass unnoticed.
  Slots sixteen = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // A slot whose line is missing reads as 0, not as its default. That differs from a value out of
  // range, which does give the default.
  Slots tenThenZero = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0, 0, 0, 0, 0};
  struct Case { const char* what; std::string content; Slots slots; unsigned width, page; };
  // Some results need tracing. In "12345" the reader takes 1234 first, which is above 255 and
  // gives the default 31; the 5 left over fills slot 1 and the fourteen ones fill the rest. The
  // width "1000" is cut to 100, and what remains of the line is no valid page length, so that
  // stays 58. A slot line counts without its line end, but a width or page length does not. Text
  // without a leading number reads as 0, and "12x" as 12.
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
       {7, 31, 0, 12, 0, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, 80, 58},
      {"values the screen cannot show read as the slot's default",
       "256\n999\n-99\n-0\n255\n" + Lines(Slots(9, 2), "\n") + "-1\n300\n",
       {31, 31, 31, 0, 255, 2, 2, 2, 2, 2, 2, 2, 2, 2, 79, 49}, 80, 58},
      {"a long line spills into the next slot", "12345\n" + Lines(Slots(14, 1), "\n") + "90\n",
       {31, 5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 90, 58},
      {"width read as three characters", Lines(sixteen, "\n") + "1000\n", sixteen, 100, 58},
  };
  for (const Case& c : cases) {
    // With TALVOR unset and the run in work, this is the first file the search comes to.
    dir_.Write("work/TALVOR.CLR", c.content);
    // Repeated for each case, so that results of the case before cannot stand in for a slot the
    // reader skipped.
    Scribble();
    ReadColourFile();
    EXPECT_EQ(Scheme(), c.slots) << c.what;
    EXPECT_EQ(ReportLineWidth, c.width) << c.what;
    EXPECT_EQ(ReportPageLength, c.page) << c.what;
  }
}

// Every value a line of three characters can hold, in every slot: read,
// saved and read again, it gives the same colours, and the save is 17
// lines of three characters.
TEST_F(ColourFileTest, EveryLineValueSurvivesASave) {
  // The range is what fits in three characters with a sign: from "-99" to "999".
  for (int value = -99; value <= 999; ++value) {
    // Each value is tried in one slot, and the slots take turns: -99 goes to slot 0, 0 to slot 99
    // % 16 = 3 and 999 to slot 1098 % 16 = 10.
    int slot = (value + 99) % ColourSlotCount;
    std::string text;
    for (int i = 0; i < ColourSlotCount; ++i) text += (i == slot ? std::to_string(value) : "7") + "\r\n";
    dir_.Write("work/TALVOR.CLR", text + "132\r\n");
    Scribble();
    ReadColourFile();
    // Copied before the save and the Scribble below, because the global scheme is overwritten by
    // the second read.
    Slots read = Scheme();
    ASSERT_EQ(WriteColourFile("TALVOR.CLR"), 0);
    std::string saved = dir_.Read("work/TALVOR.CLR");
    // Seventeen lines of three characters plus CR and LF make 85 bytes. The assertions stop at the
    // first bad value rather than reporting over a thousand.
    ASSERT_EQ(saved.size(), 17u * 5) << value << ":\n" << saved;
    for (size_t at = 0; at < saved.size(); at += 5) ASSERT_EQ(saved.substr(at + 3, 2), "\r\n") << value;
    Scribble();
    ReadColourFile();
    ASSERT_EQ(Scheme(), read) << "line " << value << " in slot " << slot;
    ASSERT_EQ(ReportLineWidth, 132);
    // 0 to 255 come through as written, anything else as the default of its own slot: 300 lands in
    // slot 399 % 16 = 15 and reads as 49.
    ASSERT_EQ(read[slot], value >= 0 && value <= 255 ? unsigned(value) : ColourDefaults[slot]) << value;
  }
}

TEST_F(ColourFileTest, WritesSeventeenRightAlignedLines) {
  SetDefaultScheme();
  // Values of one and three digits beside the defaults of two digits, to show the padding with
  // blanks at each length. In the file EditMenu is the seventh line, MainMenu the eighth and
  // SpecialWindow the twelfth.
  ColourScheme[MainMenu] = 7;
  ColourScheme[EditMenu] = 0;
  ColourScheme[SpecialWindow] = 255;
  ReportLineWidth = 132;
  // 40 is a page length the reader would accept, so getting 58 back below can only mean that the
  // save left it out.
  ReportPageLength = 40;
  ASSERT_EQ(WriteColourFile("TALVOR.CLR"), 0);
  std::string expected;
  for (const char* line : {" 31", " 31", " 31", " 31", " 31", " 31", "  0", "  7", " 31", " 31",
                           " 23", "255", " 31", " 31", " 79", " 49", "132"})
    expected += std::string(line) + "\r\n";
  EXPECT_EQ(dir_.Read("work/TALVOR.CLR"), expected);
  Slots written = Scheme();
  Scribble();
  ReadColourFile();
  EXPECT_EQ(Scheme(), written);
  EXPECT_EQ(ReportLineWidth, 132);
  EXPECT_EQ(ReportPageLength, 58) << "the page length is never written";
}

// A save goes to a new file that takes the old one's place: a colour file
// that is a link stays a link and leads to the new colours, and a new file
// left by an earlier save that failed is no obstacle.
TEST_F(ColourFileTest, SaveReplacesTheFileWhereItsLinkPoints) {
  WriteScheme("dotfiles/TALVOR.CLR", 2);
  // A relative link target is resolved from the directory holding the link, here work, not from
  // the current directory.
  std::filesystem::create_symlink("../dotfiles/TALVOR.CLR", dir_.File("work/TALVOR.CLR"));
  // The new file is made beside the link's target under this name, so this is where a leftover
  // would be in the way.
  dir_.Write("dotfiles/TALVOR.$$$", "left over");
  SetDefaultScheme();
  ColourScheme[MainScreen] = 7;
  ASSERT_EQ(WriteColourFile("TALVOR.CLR"), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.File("work/TALVOR.CLR")));
  // Ten characters are the first two lines: MainScreen, the first slot, with its new 7, and the
  // unchanged 31 after it.
  EXPECT_EQ(dir_.Read("dotfiles/TALVOR.CLR").substr(0, 10), "  7\r\n 31\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.File("dotfiles/TALVOR.$$$")));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("work/TALVOR.$$$")));
}

TEST_F(ColourFileTest, LocationFollowsTheTalvorVariable) {
  // The 11 characters added are a separator and TALVOR.CLR. The limit of 79 belongs to the path
  // itself and applies although the buffer below has room for 128.
  const std::string fits = "/" + std::string(67, 'd');     // 68 + 11 = 79
  const std::string tooLong = "/" + std::string(68, 'd');
  struct Case { const char* value; std::string path; };
  // A backslash is put between directory and name unless the value already ends in a slash or a
  // backslash. An empty TALVOR counts as unset and gives the bare name.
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
    // Starts with other text, so that the empty result for the overlong value must really have
    // been written.
    char path[128] = "junk";
    ColourFilePath(path, sizeof path);
    EXPECT_EQ(std::string(path), c.path) << (c.value ? c.value : "(unset)");
  }
  std::filesystem::create_directory(dir_.File("conf"));
  setenv("TALVOR", (dir_.Path() + "/conf").c_str(), 1);
  dir_.Write("conf/TALVOR.CLR", Lines(Slots(16, 2), "\n") + "99\n");
  // A decoy in the current directory: reading threes would mean that TALVOR had been passed over.
  dir_.Write("work/TALVOR.CLR", Lines(Slots(16, 3), "\n"));
  ReadColourFile();
  EXPECT_EQ(Scheme(), Slots(16, 2));
  EXPECT_EQ(ReportLineWidth, 99);
  setenv("TALVOR", (dir_.Path() + "/missing").c_str(), 1);
  char missing[128];
  ColourFilePath(missing, sizeof missing);
  // A missing TALVOR directory makes the save fail; it is not created, unlike the directory of the
  // user's file.
  EXPECT_EQ(WriteColourFile(missing), -1);
  // The empty path is what ColourFilePath gives for an overlong TALVOR, so saving then fails
  // instead of writing elsewhere.
  EXPECT_EQ(WriteColourFile(""), -1);
}

// Each step of the search, with the files of the earlier steps missing or
// passed over: the value read tells which file won.
TEST_F(ColourFileTest, SearchTakesTheFirstFileFound) {
  const std::string talvor = dir_.File("conf"), xdg = dir_.File("xdg");
  struct Case {
    const char* what;
    const char* talvorValue;  // nullptr: unset
    const char* xdgValue;     // nullptr: unset; "xdg": the xdg directory
    std::vector<const char*> files;
    unsigned slot;            // value of every slot read, 0 for the defaults
    ColourFilePlace place;
  };
  // Listed in search order. The cases below take tails of this list, and the position of a name
  // also picks its value from values, so the two must stay in step.
  const std::vector<const char*> all = {"conf/TALVOR.CLR", "work/TALVOR.CLR", "xdg/talvor/TALVOR.CLR",
                                        "home/.config/talvor/TALVOR.CLR",
                                        "prefix/share/talvor/TALVOR.CLR"};
  const Case cases[] = {
      {"the TALVOR directory first", "conf", "xdg", all, 2, ColourFileTalvor},
      {"without TALVOR the current directory", nullptr, "xdg", all, 3, ColourFileCurrent},
      {"an empty TALVOR is unset", "", "xdg", all, 3, ColourFileCurrent},
      {"TALVOR without a file: the user's, never the current directory's", "conf", "xdg",
       {"work/TALVOR.CLR", "xdg/talvor/TALVOR.CLR"}, 4, ColourFileUser},
      {"then XDG_CONFIG_HOME", nullptr, "xdg", {all.begin() + 2, all.end()}, 4, ColourFileUser},
      {"then ~/.config without XDG_CONFIG_HOME", nullptr, nullptr, {all.begin() + 2, all.end()}, 5,
       ColourFileUser},
      {"a relative XDG_CONFIG_HOME counts as unset", nullptr, "xdg-relative",
       {all.begin() + 2, all.end()}, 5, ColourFileUser},
      {"XDG_CONFIG_HOME without a file passes over ~/.config", nullptr, "xdg",
       {all.begin() + 3, all.end()}, 6, ColourFileInstalled},
      {"then the installed default", nullptr, nullptr, {all.begin() + 4, all.end()}, 6,
       ColourFileInstalled},
      {"no file anywhere: the defaults", "conf", "xdg", {}, 0, ColourFileNowhere},
  };
  // The value for the file at the same place in all: 2 for the TALVOR directory up to 6 for the
  // installed default. None of them is a default colour.
  const unsigned values[] = {2, 3, 4, 5, 6};
  for (const Case& c : cases) {
    // Clears the files of the case before; the directories may stay, as the search asks for files.
    for (const char* name : all) std::filesystem::remove(dir_.File(name));
    // The lookup goes through a string_view so that names are compared by their characters;
    // comparing two char pointers would depend on where the literals are stored.
    for (const char* name : c.files)
      WriteScheme(name, values[std::find(all.begin(), all.end(), std::string_view(name)) - all.begin()]);
    if (c.talvorValue) setenv("TALVOR", c.talvorValue[0] ? talvor.c_str() : "", 1);
    else unsetenv("TALVOR");
    // Any value other than "xdg" stands for the relative case and sets the bare name xdg, which is
    // not an absolute path.
    if (!c.xdgValue) unsetenv("XDG_CONFIG_HOME");
    else setenv("XDG_CONFIG_HOME", std::string(c.xdgValue) == "xdg" ? xdg.c_str() : "xdg", 1);
    Scribble();
    ReadColourFile();
    EXPECT_EQ(Scheme(), c.slot ? Slots(16, c.slot) : ColourDefaults) << c.what;
    EXPECT_EQ(ColourFileSource, c.place) << c.what;
  }
}

// Paths that do not fit, a home that is not absolute and a program whose
// directory is unknown leave their step out rather than read another file.
TEST_F(ColourFileTest, SearchSkipsStepsWithoutAPath) {
  char path[ColourSearchPathSize];
  // One character longer than the buffer even before the rest of the path is added.
  setenv("XDG_CONFIG_HOME", ("/" + std::string(ColourSearchPathSize, 'x')).c_str(), 1);
  EXPECT_TRUE(UserColourFilePath(path, sizeof path)) << "an overlong XDG_CONFIG_HOME counts as unset";
  EXPECT_EQ(std::string(path), dir_.File("home") + "/.config/talvor/TALVOR.CLR");
  setenv("HOME", "relative/home", 1);
  EXPECT_FALSE(UserColourFilePath(path, sizeof path));
  // On failure the buffer is emptied as well, so the path of the earlier call does not linger.
  EXPECT_EQ(path[0], 0);
  unsetenv("HOME");
  EXPECT_FALSE(UserColourFilePath(path, sizeof path));
  ASSERT_TRUE(InstalledColourFilePath(path, sizeof path));
  EXPECT_EQ(std::string(path), programDirectory_ + "/../share/talvor/TALVOR.CLR");
  // The directory alone fits, at 19 characters below the size, but "/../share/talvor/TALVOR.CLR"
  // adds 27 and takes the whole 8 above it.
  const std::string deep = "/" + std::string(ColourSearchPathSize - 20, 'd');
  ProcessSetProgramDirectory(deep.c_str());
  EXPECT_FALSE(InstalledColourFilePath(path, sizeof path));
  ProcessSetProgramDirectory(nullptr);
  ASSERT_TRUE(InstalledColourFilePath(path, sizeof path)) << "the real program's directory";
  // The test does not know where its own program lies, so it checks just the part that is added to
  // that directory.
  EXPECT_NE(std::string(path).find("/../share/talvor/TALVOR.CLR"), std::string::npos);
}

// Where X saves: the TALVOR directory when TALVOR is set; the file read,
// when it was the current directory's (found again after a change of
// directory) or the user's; else the user's file, whose directory is made.
TEST_F(ColourFileTest, SavedWhereTheUserKeepsThem) {
  const std::string xdg = dir_.File("xdg"), conf = dir_.File("conf");
  // The TALVOR directory has to exist beforehand, since a save there does not make it.
  std::filesystem::create_directories(conf);
  struct Case {
    const char* what;
    bool talvor, xdgSet;
    std::vector<const char*> files;  // colour files present before the run
    std::string destination;
  };
  // In the first case conf holds no colour file and the work file is not read either, yet TALVOR
  // alone decides the destination.
  const Case cases[] = {
      {"TALVOR set, whatever was read", true, true, {"work/TALVOR.CLR"}, conf + "\\TALVOR.CLR"},
      {"read from the current directory", false, true, {"work/TALVOR.CLR", "xdg/talvor/TALVOR.CLR"},
       dir_.File("work") + "/TALVOR.CLR"},
      {"read from the user's file", false, true, {"xdg/talvor/TALVOR.CLR"}, xdg + "/talvor/TALVOR.CLR"},
      {"read from the installed default", false, true, {"prefix/share/talvor/TALVOR.CLR"},
       xdg + "/talvor/TALVOR.CLR"},
      {"nothing read, XDG_CONFIG_HOME set", false, true, {}, xdg + "/talvor/TALVOR.CLR"},
      {"nothing read, only HOME", false, false, {}, dir_.File("home") + "/.config/talvor/TALVOR.CLR"},
  };
  for (const Case& c : cases) {
    // Whole directories go, not just the files, so that the save has to make the user's directory
    // again.
    std::filesystem::remove_all(xdg);
    std::filesystem::remove_all(dir_.File("home/.config"));
    std::filesystem::remove_all(dir_.File("prefix/share"));
    std::filesystem::remove(dir_.File("work/TALVOR.CLR"));
    for (const char* name : c.files) WriteScheme(name, 9);
    if (c.talvor) setenv("TALVOR", conf.c_str(), 1); else unsetenv("TALVOR");
    if (c.xdgSet) setenv("XDG_CONFIG_HOME", xdg.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
    ReadColourFile();
    std::filesystem::current_path(dir_.File("home"));  // a D since start-up changes nothing
    // Differs from the 9 in the files and from the default 31, so finding it after the second read
    // proves that it came from the save.
    ColourScheme[MainScreen] = 0x3E;
    char path[ColourSearchPathSize] = "junk";
    ColourFileDestination(path, sizeof path);
    EXPECT_EQ(std::string(path), c.destination) << c.what;
    ASSERT_EQ(WriteColourFile(path), 0) << c.what << ": the directory was not made";
    // Back to where the run began, because the next start must find a file saved in the current
    // directory by its bare name.
    std::filesystem::current_path(dir_.File("work"));
    Scribble();
    ReadColourFile();
    EXPECT_EQ(ColourScheme[MainScreen], 0x3E) << c.what << ": the next start reads them back";
  }
  // Without any home the current directory keeps them, as it always has.
  unsetenv("TALVOR");
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  std::filesystem::remove(dir_.File("work/TALVOR.CLR"));
  std::filesystem::remove_all(dir_.File("home/.config"));
  // This read finds nothing, which also replaces the source remembered from the last case; the
  // destination depends on that source.
  ReadColourFile();
  char path[ColourSearchPathSize];
  ColourFileDestination(path, sizeof path);
  EXPECT_EQ(std::string(path), "TALVOR.CLR");
}

}  // namespace
