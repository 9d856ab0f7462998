// Choosing the output device as the user does (the window's keys, the
// printer readiness message, the disk file name and the overwrite
// question), and the report driver over tagged files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "../support/harness.h"
#include "app/filelist.h"
#include "app/reportcommands.h"
#include "console/screen.h"
#include "platform/headless.h"
#include "reports/output.h"
#include "reports_support.h"
#include "tables/dbf.h"

namespace {

// The five ports write to these files under DevicesToFiles; the last name is the default of the
// disk choice.
const char* const DeviceFiles[] = {"lpt1.out", "lpt2.out", "lpt3.out", "com1.out", "com2.out",
                                   "TALVOR.TXT"};

// Which device file a run of P wrote, or "" when none.
std::string ReportDestination(const std::string& keys) {
  // A new directory for each call means that an output file found here can only come from this
  // run.
  TempDir dir;
  dir.Write("T.DBF", MakeTable({"NAME,C,8"}, {{"X"}}));
  RunTalvorScript(dir.Path(), keys, DevicesToFiles(dir));
  std::string found;
  // Names are joined, so a run that wrote to two devices gives a text that matches no expected
  // destination.
  for (const char* name : DeviceFiles)
    if (Exists(dir.File(name))) found += name;
  // rfind with position 0 can match only at the very start, which makes it a test for the prefix.
  if (!found.empty() && dir.Read(found).rfind("Printed ", 0) != 0) return found + " (no report)";
  return found;
}

TEST(DeviceWindow, KeysMoveTheCursorAndEnterSelects) {
  struct Case { const char* keys; const char* destination; };
  // The window lists LPT1, LPT2, LPT3, COM1, COM2, DISK and QUIT, and the cursor goes round at
  // both ends. A letter jumps to an item in either case: D then UP twice passes COM2 and stops on
  // COM1. DISK needs a second ENTER, which accepts the default file name.
  const Case cases[] = {
      {"P{ENTER}", "lpt1.out"},
      {"P{DOWN}{ENTER}", "lpt2.out"},
      {"PC{ENTER}", "com1.out"},
      {"PC{DOWN}{ENTER}", "com2.out"},
      {"PD{UP}{UP}{ENTER}", "com1.out"},
      {"Pq{DOWN}{DOWN}{DOWN}{ENTER}", "lpt3.out"},  // from QUIT round to LPT1
      {"PCl{ENTER}", "lpt1.out"},
      {"PX9{ENTER}", "lpt1.out"},                   // other keys do nothing
      {"P{UP}{ENTER}", ""},                         // LPT1 up is QUIT
      {"PQ{ENTER}", ""},
      {"PC{ESC}", ""},
      {"Pd{ENTER}{ENTER}", "TALVOR.TXT"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReportDestination(c.keys), c.destination) << c.keys;
}

TEST(DeviceWindow, DrawsTheListAndHighlightsTheCursorItem) {
  TempDir dir;
  dir.Write("T.DBF", MakeTable({"NAME,C,8"}, {{"X"}}));
  // The colour file lets an attribute read from the screen be matched to the slot that painted it.
  dir.Write("TALVOR.CLR", ReportColourFile());
  RunResult run = RunTalvorScript(dir.Path(), "P{SNAP}{DOWN}{SNAP}{ESC}{SNAP}", DevicesToFiles(dir));
  ASSERT_EQ(run.shots.size(), 3u) << run.Describe();
  const ScreenShot& first = run.shots[0];
  // The label takes 20 columns from column 23, so the device names stand at column 43, with LPT1
  // on row 8 and the others below it.
  EXPECT_EQ(first.Text(23, 8, 24), "Available Devices : LPT1");
  const char* names[] = {"LPT2", "LPT3", "COM1", "COM2", "DISK", "QUIT"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(first.Text(43, 9 + i, 4), names[i]);
  EXPECT_EQ(first.Text(23, 16, 31), "UP/DN Arrows, <ENTER> To Select");
  EXPECT_NE(first.Row(6).find(" Output Device Selection "), std::string::npos) << first.Dump();
  EXPECT_EQ(first.Attribute(43, 8), DistinctSlot(SpecialWindowHighlighted));
  EXPECT_EQ(first.Attribute(43, 9), DistinctSlot(SpecialWindow));
  // Moving the cursor must also give the item it left its normal colour back.
  EXPECT_EQ(run.shots[1].Attribute(43, 8), DistinctSlot(SpecialWindow));
  EXPECT_EQ(run.shots[1].Attribute(43, 9), DistinctSlot(SpecialWindowHighlighted));
  EXPECT_FALSE(ScreenShows(run.shots[2], "Available Devices"));  // the window is gone
}

TEST(DeviceWindow, PrinterThatCannotBeOpenedIsNotAvailable) {
  TempDir dir;
  dir.Write("T.DBF", MakeTable({"NAME,C,8"}, {{"X"}}));
  RunOptions options = DevicesToFiles(dir);
  // LPT2 gets a path whose directory does not exist and LPT3 a command that cannot be found, one
  // failing case for each kind of destination.
  options.environment.push_back({"TALVOR_LPT2", dir.File("no/such/dir/printer")});
  options.environment.push_back({"TALVOR_LPT3", "|no-such-command-for-talvor"});
  for (const char* keys : {"P{DOWN}{ENTER}{SNAP}", "P{DOWN}{DOWN}{ENTER}{SNAP}"}) {
    RunResult run = RunTalvorScript(dir.Path(), keys, options);
    ASSERT_EQ(run.shots.size(), 1u);
    // Only the second script holds two DOWN keys in a row, so this tells which port it selects.
    std::string port = std::strstr(keys, "{DOWN}{DOWN}") ? "LPT3" : "LPT2";
    EXPECT_TRUE(ScreenShows(run.shots[0], " PRINTER ERROR ")) << run.shots[0].Dump();
    EXPECT_TRUE(ScreenShows(run.shots[0], "Selected Printer (" + port + ") Not Available!"))
        << run.shots[0].Dump();
  }
  // A refused printer must not make the report go to another device instead.
  for (const char* name : DeviceFiles) EXPECT_FALSE(Exists(dir.File(name))) << name;
}

TEST(DiskFileName, NameRules) {
  struct Case {
    const char* what;
    const char* keys;      // after P, D and ENTER
    const char* created;   // the file that gets the report, or ""
    bool refused;          // the name does not open: the failure is shown
  };
  // Typed names are padded with blanks to ten characters, the length of TALVOR.TXT, so that
  // nothing of the default name stays behind them: OUT.TXT needs three blanks. A name that is
  // empty up to its first blank cancels the report without a message, while one that cannot be
  // opened brings up the failure box.
  const Case cases[] = {
      {"default name", "{ENTER}", "TALVOR.TXT", false},
      {"typed name", "OUT.TXT   {ENTER}", "OUT.TXT", false},
      {"cut at the first blank", "REPORT LIST.TXT{ENTER}", "REPORT", false},
      {"blanked out", "          {ENTER}", "", false},
      {"begins with a blank", " X.TXT    {ENTER}", "", false},
      {"escape", "NEW.TXT{ESC}", "", false},
      {"a directory", "SUB       {ENTER}", "", true},
      {"a missing directory", "NODIR/X.TX{ENTER}", "", true},
      {"wildcards", "R*.TXT    {ENTER}", "", true},
      {"a newline", "A\nB.TXT   {ENTER}", "", true},
      {"a tab", "A\tB.TXT   {ENTER}", "", true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("T.DBF", MakeTable({"NAME,C,8"}, {{"X"}}));
    // SUB exists for the case that names a directory; NODIR is left out on purpose.
    mkdir(dir.File("SUB").c_str(), 0755);
    RunResult run = RunTalvorScript(dir.Path(), std::string("PD{ENTER}") + c.keys + "{SNAP}");
    ASSERT_EQ(run.shots.size(), 1u) << c.what;
    // A cancelled report and a finished one both end at the menu, so the screen only tells a
    // refusal apart; the files checked below settle the rest.
    EXPECT_TRUE(ScreenShows(run.shots[0], c.refused ? "Unable To Open Report Output: " : "<P>rint DBF Struct"))
        << c.what << run.shots[0].Dump();
    // Every case looks for all the names, which also catches a report written under a wrong one,
    // such as X.TXT after a leading blank.
    for (const char* name :
         {"TALVOR.TXT", "OUT.TXT", "REPORT", "X.TXT", "NEW.TXT", "R*.TXT", "A\nB.TXT", "A\tB.TXT"}) {
      bool expected = std::strcmp(name, c.created) == 0;
      EXPECT_EQ(Exists(dir.File(name)), expected) << c.what << ": " << name;
    }
    if (c.created[0] != '\0') {
      EXPECT_EQ(dir.Read(c.created).rfind("Printed ", 0), 0u) << c.what;
    }
  }
}

TEST(DiskFileName, ExistingFileIsOverwrittenOnlyAfterYes) {
  struct Case { const char* answer; bool overwritten; };
  // Only Y or y confirmed with ENTER overwrites. ENTER alone counts as no, and ESC cancels even
  // after a Y.
  const Case cases[] = {{"Y{ENTER}", true}, {"y{ENTER}", true}, {"N{ENTER}", false},
                        {"{ENTER}", false},  {"Y{ESC}", false},  {"X{ENTER}", false}};
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("T.DBF", MakeTable({"NAME,C,8"}, {{"X"}}));
    // The file's name is in lower case while the question shows TALVOR.TXT, so the match must
    // ignore case. The report must then land in this same file, which is read back below by its
    // lower-case name.
    dir.Write("talvor.txt", "keep me");
    RunResult run = RunTalvorScript(dir.Path(), std::string("PD{ENTER}{ENTER}{RIGHT}{SNAP}") + c.answer);
    ASSERT_EQ(run.shots.size(), 1u);
    EXPECT_EQ(run.shots[0].Text(2, 11, 45), "Overwrite Existing File : TALVOR.TXT ? (Y/N) ")
        << run.shots[0].Dump();
    EXPECT_TRUE(ScreenShows(run.shots[0], " Duplicate Output File Name "));
    std::string text = dir.Read("talvor.txt");
    EXPECT_EQ(text != "keep me", c.overwritten) << c.answer;
    if (c.overwritten) {
      EXPECT_EQ(text.rfind("Printed ", 0), 0u);
    }
  }
}

TEST(DiskFileName, WindowShowsTheDefaultName) {
  TempDir dir;
  dir.Write("T.DBF", MakeTable({"NAME,C,8"}, {{"X"}}));
  RunResult run = RunTalvorScript(dir.Path(), "PD{ENTER}{RIGHT}{SNAP}{ESC}");
  ASSERT_EQ(run.shots.size(), 1u);
  const ScreenShot& shot = run.shots[0];
  // The brackets enclose 35 columns: the ten characters of the default name and 25 blanks.
  EXPECT_EQ(shot.Text(14, 11, 52), "Disk File Name [TALVOR.TXT                         ]");
  EXPECT_EQ(shot.Text(14, 12, 38), "(Leave Blank or Press <ESC> To Cancel)");
  EXPECT_NE(shot.Row(9).find(" Disk Output Filename Entry "), std::string::npos) << shot.Dump();
}

// The report driver, called directly over a file list made by the test.
class RunReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests open tables and outputs by bare name, so they must run inside the temporary
    // directory; TearDown goes back to the old one.
    ASSERT_NE(getcwd(oldDirectory_, sizeof oldDirectory_), nullptr);
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
    std::memset(entries_, 0, sizeof entries_);
    savedEntries_ = FileList.Entries;
    // The global list borrows the fixture's array for the length of a test, and the capacity must
    // match the size of that array.
    FileList.Entries = entries_;
    FileList.Capacity = FileListFirstCapacity;
    FileList.Count = 0;
    FileList.HighlightIndex = 0;
    FileList.FileListRow = 0;
    ListKind = TableMode;
    // Seen is static and outlives each fixture object, so the names left by the test before must
    // go.
    Seen.clear();
    for (const char* name : {"A.DBF", "B.DBF", "C.DBF", "D.DBF"}) {
      dir_.Write(name, MakeTable({"NAME,C,8"}, {{"X"}}));
      AddEntry(name);
    }
    // RunReport polls the keyboard between files, and a key left over from another test could end
    // the run early.
    HeadlessSetKeys(nullptr, 0);
  }
  void TearDown() override {
    // The global list must let go of entries_ before the fixture is destroyed, or it would point
    // into dead memory.
    FileList.Entries = savedEntries_;
    FileList.Capacity = FileList.Count = 0;
    HeadlessSetKeys(nullptr, 0);
    ASSERT_EQ(chdir(oldDirectory_), 0);
  }
  void AddEntry(const char* name) {
    // Entries keep the order in which they are added, so A.DBF to D.DBF are 0 to 3 and the next
    // one is 4. There is no bounds check: a test must stay within FileListFirstCapacity.
    FileEntry& entry = entries_[count_++];
    FileList.Count = count_;
    std::strcpy(entry.name, name);
    entry.tag = TagOff;
  }
  void Tag(int i) { entries_[i].tag = TagOn; }
  void MakeCurrent(const char* name) {
    // This only sets the name and loads nothing. Clearing the whole buffer first leaves no tail of
    // a longer name.
    std::memset(Structure.CurrentTableName, 0, TableNameSize);
    std::strcpy(Structure.CurrentTableName, name);
  }
  // A callback that notes each file it runs on and writes its name.
  static int NoteTable() {
    // The function is static so that it can be passed to RunReport as a plain callback, and for
    // that reason it records into a static vector.
    Seen.push_back(Structure.CurrentTableName);
    WriteReport(Structure.CurrentTableName);
    WriteReport("\n");
    return 0;
  }
  static std::vector<std::string> Seen;
  TempDir dir_;
  FileEntry entries_[FileListFirstCapacity];
  FileEntry* savedEntries_ = nullptr;
  int count_ = 0;
  char oldDirectory_[4096];
};
std::vector<std::string> RunReportTest::Seen;

TEST_F(RunReportTest, TaggedFilesInListOrderThenTheCurrentFileAgain) {
  // The tags are set in reverse, so the expected A then C proves that the list decides the order.
  Tag(2);
  Tag(0);
  MakeCurrent("B.DBF");
  // The name is set directly, in place of the device window. A run given 1 opens this output; the
  // tests that pass 0 check only which tables were visited.
  std::strcpy(OutputDeviceName, "OUT.TXT");
  EXPECT_EQ(RunReport(NoteTable, 1), 0);
  EXPECT_EQ(Seen, (std::vector<std::string>{"A.DBF", "C.DBF"}));
  // B.DBF is not tagged and so is not reported, but it must be the current table again afterwards.
  EXPECT_STREQ(Structure.CurrentTableName, "B.DBF");
  // The callback writes no form feed, so the single one here comes from the driver at the end of
  // the run.
  EXPECT_EQ(dir_.Read("OUT.TXT"), "A.DBF\r\nC.DBF\r\n\f");
  EXPECT_EQ(ReportStream, -1);
}

TEST_F(RunReportTest, NothingTaggedRunsOnceOnTheCurrentFile) {
  MakeCurrent("C.DBF");
  EXPECT_EQ(RunReport(NoteTable, 0), 0);
  EXPECT_EQ(Seen, (std::vector<std::string>{"C.DBF"}));
  MakeCurrent("");  // no current file: the highlighted one becomes current
  // Index 3 is the fourth entry, D.DBF.
  FileList.HighlightIndex = 3;
  FileList.FileListRow = 3;
  Seen.clear();
  EXPECT_EQ(RunReport(NoteTable, 0), 0);
  EXPECT_EQ(Seen, (std::vector<std::string>{"D.DBF"}));
  EXPECT_STREQ(Structure.CurrentTableName, "D.DBF");
}

TEST_F(RunReportTest, EscapeBetweenFilesEndsTheRunOtherKeysAreDropped) {
  Tag(0);
  Tag(1);
  Tag(2);
  MakeCurrent("D.DBF");
  std::strcpy(OutputDeviceName, "OUT.TXT");
  // One key is taken after each file: x after A.DBF is dropped, ESC after B.DBF stops the run
  // before C.DBF, and y is never read.
  const KeyPress escape[] = {{'x', 45}, {27, 1}, {'y', 21}};
  HeadlessSetKeys(escape, 3);
  EXPECT_EQ(RunReport(NoteTable, 1), 0);
  EXPECT_EQ(Seen, (std::vector<std::string>{"A.DBF", "B.DBF"}));
  EXPECT_EQ(dir_.Read("OUT.TXT"), "A.DBF\r\nB.DBF\r\n\f");  // the final form feed all the same
  EXPECT_STREQ(Structure.CurrentTableName, "D.DBF");
  EXPECT_TRUE(TerminalKeyWaiting());  // the key after ESC is left alone
}

TEST_F(RunReportTest, FilesThatDoNotLoadAreSkipped) {
  // This entry gets index 4 and has no file on disk, so loading it must fail.
  AddEntry("GONE.DBF");
  Tag(4);
  Tag(1);
  MakeCurrent("A.DBF");
  // The poll for ESC after B.DBF takes the first key, the box that names
  // GONE.DBF the second.
  const KeyPress keys[] = {{'x', 45}, {' ', 57}};
  HeadlessSetKeys(keys, 2);
  EXPECT_EQ(RunReport(NoteTable, 0), 0);
  EXPECT_EQ(Seen, (std::vector<std::string>{"B.DBF"}));
  // An empty queue shows that both keys were used, and so that the box did wait for one.
  EXPECT_FALSE(TerminalKeyWaiting());
}

TEST_F(RunReportTest, StreamThatCannotBeOpenedRunsNothing) {
  mkdir("SUB", 0755);
  MakeCurrent("A.DBF");
  for (const char* name : {"SUB", "NODIR/OUT.TXT"}) {
    std::strcpy(OutputDeviceName, name);
    const KeyPress dismiss[] = {{' ', 57}};  // for the box that says the output did not open
    HeadlessSetKeys(dismiss, 1);
    // The result is 0 here as well, so it does not tell a caller that the output failed to open.
    EXPECT_EQ(RunReport(NoteTable, 1), 0);
    // The key is gone only if the box came up and took it.
    EXPECT_FALSE(TerminalKeyWaiting()) << name;
  }
  EXPECT_TRUE(Seen.empty());
  EXPECT_EQ(ReportStream, -1);
}

}  // namespace
