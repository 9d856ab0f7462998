// Memory files on the main screen: the variable pane and its highlight,
// the editor for each type, the write-back with its questions, and the
// files that do not load or may not be written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app_support.h"
#include "platform/files.h"
#include "support/golden.h"
#include "support/mem_bytes.h"

namespace {

// Scripted keys drive the program over memory files in a temporary directory, and the tests then
// compare screen text, colours and the bytes left on disk. These keys come first: M, then the mask
// *.MEM and Enter, so VARS.MEM matches though it does not begin with M. After that {LEFT} enters
// the variable pane, {UP} and {DOWN} move its highlight, F opens the editor, and {RIGHT} leaves
// the pane, which brings up the save question if an editor was opened. {SNAP} records a screen;
// shots are indexed in script order, so their number is asserted before one is read.
const std::string ToMemFiles = "M*.MEM{ENTER}";

// The Julian day number of a date, by the standard library's calendar.
double DayOf(int year, unsigned month, unsigned day) {
  using namespace std::chrono;
  // sys_days counts from 1 January 1970, whose Julian day number is 2440588. For 1 January 2000
  // the count is 10957, which gives 2451545.
  return double(sys_days{std::chrono::year{year} / month / day}.time_since_epoch().count() + 2440588);
}

// The entries of VARS.MEM in file order: one of each type and a long text.
std::vector<std::string> Entries() {
  // The order matters: EditCase::index, the {DOWN} counts in the scripts and the expected screen
  // rows all follow it. Index 0 stands on row 7, so NOTE, index 4, stands on row 11.
  return {MemTextEntry("CITY", "Leeds"),
          MemNumberEntry("RATE", 8, 2, 12.5),
          MemDateEntry("DUE", DayOf(2000, 1, 1)),
          MemLogicalEntry("PAID", '\x01'),
          MemTextEntry("NOTE", "abcdefghijklmnopqrstuvwxyz0123"),
          MemNumberEntry("COUNT", 3, 0, 7),
          MemDateEntry("NEVER", 0)};
}

std::string Join(const std::vector<std::string>& entries) {
  // The end mark is added here, once, so a list of entries can be changed and joined again to give
  // the exact bytes a saved file should hold.
  std::string file;
  for (const std::string& entry : entries) file += entry;
  return file + MemEnd;
}

class MemPaneTest : public ::testing::Test {
 protected:
  // googletest builds a new fixture for each test, so an edit saved by one test cannot reach
  // another. Runs within one test share the directory, and a later run starts from what an earlier
  // one wrote.
  void SetUp() override {
    dir.Write("TALVOR.CLR", DistinctColourFile());
    dir.Write("VARS.MEM", Join(Entries()));
    // A fixed date keeps the recorded screens from changing with the day of the run. Writing the
    // file again gives it a new time, so a test that does so and records a screen sets the date
    // again.
    SetFileDate(dir.File("VARS.MEM"), 2026, 3, 14);
  }
  RunResult Run(const std::string& keys, const RunOptions& options = {}) {
    return RunTalvorScript(dir.Path(), ToMemFiles + keys, options);
  }
  bool Exists(const char* name) { return access(dir.File(name).c_str(), F_OK) == 0; }
  TempDir dir;
};

// The three rows are joined with nothing between them, so a search finds a message or title
// whichever row it is on. It also lets a test check that a box is absent.
std::string Box(const ScreenShot& shot) { return shot.Row(22) + shot.Row(23) + shot.Row(24); }

TEST_F(MemPaneTest, PaneShowsEveryTypeAsGolden) {
  // {LEFT} enters the pane on CITY and {DOWN} moves to RATE, so row 8 has the highlight colour and
  // row 7 the ordinary one.
  RunResult run = Run("{LEFT}{DOWN}{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  const ScreenShot& shot = run.shots[0];
  EXPECT_EQ(shot.Text(1, 7, 44), "CITY       C     5     Leeds                ");
  EXPECT_EQ(shot.Text(1, 8, 44), "RATE       N     8   2 12.50                ");
  EXPECT_EQ(shot.Text(1, 9, 44), "DUE        D    10     01/01/2000           ");
  EXPECT_EQ(shot.Text(1, 10, 44), "PAID       L     1     T                    ");
  // The value starts 23 characters into the 44 compared, which leaves 21 for it: a to u of the
  // 30-character text. The length column still shows the full 30.
  EXPECT_EQ(shot.Text(1, 11, 44), "NOTE       C    30     abcdefghijklmnopqrstu");
  // A date stored as 0 is shown as blanks, not as a calendar date.
  EXPECT_EQ(shot.Text(1, 13, 44), "NEVER      D    10                          ");
  EXPECT_EQ(shot.Text(74, 1, 4), "   7");
  EXPECT_EQ(shot.Attribute(1, 8), SlotColour(BrowseWindowHighlighted));
  EXPECT_EQ(shot.Attribute(1, 7), SlotColour(FieldDisplay));
  ExpectRecordedScreen("mem_pane", shot, dir);
}

TEST_F(MemPaneTest, EditorsAsGolden) {
  // The highlight is on RATE when the number editor opens; three more {DOWN} reach NOTE for the
  // long one. Both editors are left with {ESC}, yet {RIGHT} still asks about saving, and the
  // closing N answers that.
  RunResult run = Run("{LEFT}{DOWN}F3.{SNAP}{ESC}{DOWN}{DOWN}{DOWN}F{END}{SNAP}{ESC}{RIGHT}{SNAP}N");
  ASSERT_EQ(run.shots.size(), 3u) << run.Describe();
  // The editor opens on 12.50 with the cursor at its start. The typed 3 replaces the 1 and the
  // point replaces the 2, leaving 3..50 until the edit is given up.
  EXPECT_EQ(run.shots[0].Text(24, 8, 8), "3..50   ");  // typing overwrites
  EXPECT_EQ(run.shots[0].Attribute(24, 8), SlotColour(CurrentInputArea));
  ExpectRecordedScreen("mem_number_editor", run.shots[0], dir);
  // After {END} the last 21 of the 30 characters are in view, from j to the final 3.
  EXPECT_EQ(run.shots[1].Text(24, 11, 21), "jklmnopqrstuvwxyz0123");
  ExpectRecordedScreen("mem_long_editor", run.shots[1], dir);
  EXPECT_NE(Box(run.shots[2]).find(" MODIFIED MEM FILE "), std::string::npos) << run.shots[2].Dump();
  ExpectRecordedScreen("mem_save_question", run.shots[2], dir);
}

TEST_F(MemPaneTest, TheHighlightScrollsThePaneAtItsEdges) {
  std::vector<std::string> entries;
  // Twelve variables over eleven rows leave exactly one step of scrolling, so both edges can be
  // tested with few keys.
  for (int i = 1; i <= 12; ++i) entries.push_back(MemLogicalEntry("V" + std::to_string(i), char(i % 2)));
  dir.Write("VARS.MEM", Join(entries));
  std::string down10;
  for (int i = 0; i < 10; ++i) down10 += "{DOWN}";
  std::string up10 = "{UP}{UP}{UP}{UP}{UP}{UP}{UP}{UP}{UP}{UP}";
  // Shot 0 follows an {UP} at the top, shot 1 ten {DOWN}, and shots 2 and 3 one more each. Shot 4
  // comes after ten {UP} and shot 5 after a last one. The rows of the table below follow these
  // shots.
  RunResult run = Run("{LEFT}{UP}{SNAP}" + down10 + "{SNAP}{DOWN}{SNAP}{DOWN}{SNAP}" + up10 + "{SNAP}{UP}{SNAP}");
  ASSERT_EQ(run.shots.size(), 6u) << run.Describe();
  // Three characters are needed to tell "V1 " from "V11".
  auto name = [&](int shot, int row) { return run.shots[shot].Text(1, 7 + row, 3); };
  auto highlighted = [&](int shot, int row) {
    return run.shots[shot].Attribute(1, 7 + row) == SlotColour(BrowseWindowHighlighted);
  };
  const struct {
    int shot;
    std::string top, bottom;
    int highlightRow;
  } expected[] = {
      {0, "V1 ", "V11", 0},   // Up on the first variable: nothing
      {1, "V1 ", "V11", 10},  // ten Downs reach the last row
      {2, "V2 ", "V12", 10},  // the eleventh scrolls
      {3, "V2 ", "V12", 10},  // Down on the last variable: nothing
      {4, "V2 ", "V12", 0},   // back up to the top row
      {5, "V1 ", "V11", 0},   // Up there scrolls the other way
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.shot);
    EXPECT_EQ(name(e.shot, 0), e.top);
    EXPECT_EQ(name(e.shot, 10), e.bottom);
    // Checking all eleven rows also catches a highlight left behind on a row it has moved away
    // from.
    for (int row = 0; row < 11; ++row) EXPECT_EQ(highlighted(e.shot, row), row == e.highlightRow) << row;
  }
}

// Editing one variable and saving: the entry the file then holds.
struct EditCase {
  // This becomes the last part of the test's name, so it has to be unique in the list and made of
  // letters and digits.
  const char* name;
  int index;           // the variable, counted from 0
  // Keys overwrite what the editor shows, so a shorter value needs spaces to clear the rest:
  // "12/31/26  " is ten keys, enough to cover 01/01/2000. In LongText, XY replaces ab, and after
  // {END} the ! replaces the final 3, so the length stays 30.
  std::string typed;   // keys after F, before Enter
  // The whole entry is compared, not just its value. York typed over Leeds keeps a value of six
  // bytes, four letters and two zeros, so the entry does not shrink with the text.
  std::string entry;   // the variable's entry in the written file
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// EditCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class MemEditTest : public MemPaneTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(MemEditTest, TheEditedValueIsWrittenWithABackup) {
  const EditCase& c = GetParam();
  std::string moves;
  for (int i = 0; i < c.index; ++i) moves += "{DOWN}";
  // {ENTER} accepts the value, {RIGHT} leaves the pane and Y agrees to save. The first shot is
  // taken while still in the pane, to check that the highlight stayed on the edited variable.
  RunResult run = Run("{LEFT}" + moves + "F" + c.typed + "{ENTER}{SNAP}{RIGHT}Y{SNAP}");
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  std::vector<std::string> entries = Entries();
  // Taken before the entry is replaced, because the backup must hold the bytes from before the
  // edit.
  const std::string original = Join(entries);
  entries[size_t(c.index)] = c.entry;
  EXPECT_EQ(dir.Read("VARS.MEM"), Join(entries));
  EXPECT_EQ(dir.Read("VARS.OLD"), original);
  EXPECT_EQ(run.shots[0].Attribute(1, 7 + c.index), SlotColour(BrowseWindowHighlighted));
}

INSTANTIATE_TEST_SUITE_P(
    Types, MemEditTest,
    ::testing::Values(
        EditCase{"ShortText", 0, "York ", MemEntry("CITY", 0xC3, 6, 0) + std::string("York\0\0", 6)},
        EditCase{"Number", 1, "3.25", MemNumberEntry("RATE", 8, 2, 3.25)},
        EditCase{"NumberWithExponent", 5, "1e2", MemNumberEntry("COUNT", 3, 0, 100)},
        EditCase{"DateTwoDigitYearThisCentury", 2, "12/31/26  ", MemDateEntry("DUE", DayOf(2026, 12, 31))},
        EditCase{"DateTwoDigitYearLastCentury", 2, "07/04/76  ", MemDateEntry("DUE", DayOf(1976, 7, 4))},
        EditCase{"DateFourDigitYear", 2, "02/29/2024", MemDateEntry("DUE", DayOf(2024, 2, 29))},
        EditCase{"DateOtherSeparatorTwoDigitYear", 2, "12-31-26  ", MemDateEntry("DUE", DayOf(2026, 12, 31))},
        // Read by fixed positions over what was there (01/01/2000): 7/4/762000 is month 7, day 0 of 2000.
        EditCase{"DateByFixedPositions", 2, "7/4/76", MemDateEntry("DUE", DayOf(2000, 6, 30))},
        EditCase{"DateNotADate", 2, "x         ", MemDateEntry("DUE", 0)},
        EditCase{"LogicalFalse", 3, "F", MemLogicalEntry("PAID", '\0')},
        EditCase{"LogicalLowerCaseIsNotFalse", 3, "f", MemLogicalEntry("PAID", '\x01')},
        EditCase{"LogicalTrue", 3, "Y", MemLogicalEntry("PAID", '\x01')},
        EditCase{"LongText", 4, "XY{END}!", MemTextEntry("NOTE", "XYcdefghijklmnopqrstuvwxyz012!")}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST_F(MemPaneTest, AnsweringNoDropsTheChangeAndEscapeStillAsks) {
  const std::string original = dir.Read("VARS.MEM");
  // The first N drops Oslo and the file is read again. The second visit opens the editor and gives
  // it up with {ESC}, so nothing has changed, but leaving the pane asks all the same.
  RunResult run = Run("{LEFT}FOslo {ENTER}{RIGHT}N{SNAP}{LEFT}F{ESC}{RIGHT}{SNAP}N");
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  EXPECT_EQ(run.shots[0].Text(24, 7, 5), "Leeds");  // loaded again from the disk
  EXPECT_NE(Box(run.shots[1]).find("Do You Wish To Save Modified MEM File? (Y/N) "), std::string::npos)
      << run.shots[1].Dump();
  EXPECT_EQ(dir.Read("VARS.MEM"), original);
  EXPECT_FALSE(Exists("VARS.OLD"));
}

TEST_F(MemPaneTest, QuittingOffersToSaveFirst) {
  // Q with an edit pending asks two questions in turn: the first Y saves the file, the second
  // confirms quitting.
  RunResult run = Run("{LEFT}FOslo {ENTER}Q{SNAP}Y{SNAP}Y");
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  EXPECT_NE(Box(run.shots[0]).find(" MODIFIED MEM FILE "), std::string::npos) << run.shots[0].Dump();
  EXPECT_NE(Box(run.shots[1]).find(" QUIT TALVOR "), std::string::npos) << run.shots[1].Dump();
  EXPECT_EQ(run.exitStatus, 0) << run.Describe();
  std::vector<std::string> entries = Entries();
  // The length 6 is given because the value ends in zero bytes; built from the bare literal, the
  // string would stop after Oslo.
  entries[0] = MemEntry("CITY", 0xC3, 6, 0) + std::string("Oslo\0\0", 6);
  EXPECT_EQ(dir.Read("VARS.MEM"), Join(entries));

  // No to both: the change is dropped as when the pane is left, and
  // leaving the pane then asks nothing.
  const std::string saved = dir.Read("VARS.MEM");
  // The first N refuses to save and the second refuses to quit, so the program goes on running in
  // the pane. The value comes back as Oslo, not Leeds, since the run before this one saved it.
  RunResult stay = Run("{LEFT}FRome {ENTER}QNN{SNAP}{RIGHT}{SNAP}");
  ASSERT_EQ(stay.shots.size(), 2u) << stay.Describe();
  EXPECT_EQ(stay.shots[0].Text(24, 7, 5), "Oslo ");
  EXPECT_EQ(stay.shots[0].Attribute(1, 7), SlotColour(BrowseWindowHighlighted));
  EXPECT_EQ(Box(stay.shots[1]).find(" MODIFIED MEM FILE "), std::string::npos) << stay.shots[1].Dump();
  EXPECT_EQ(dir.Read("VARS.MEM"), saved);
}

TEST_F(MemPaneTest, AnExistingBackupIsReplacedOnlyWhenTheUserAgrees) {
  const std::string original = dir.Read("VARS.MEM");
  dir.Write("VARS.OLD", "an older backup");
  // Y agrees to save, and N then refuses to replace the backup. That stops the save as a whole:
  // the memory file keeps its old bytes too.
  RunResult no = Run("{LEFT}FOslo {ENTER}{RIGHT}Y{SNAP}N");
  ASSERT_EQ(no.shots.size(), 1u) << no.Describe();
  EXPECT_NE(Box(no.shots[0]).find(" DUPLICATE FILES! "), std::string::npos) << no.shots[0].Dump();
  EXPECT_NE(Box(no.shots[0]).find("VARS.OLD Already Exists, Okay To Continue? (Y/N)"), std::string::npos);
  EXPECT_EQ(dir.Read("VARS.MEM"), original);
  EXPECT_EQ(dir.Read("VARS.OLD"), "an older backup");

  // The refused run left both files as they were, so this one meets the same question. Its first Y
  // saves and its second lets the old backup go.
  RunResult yes = Run("{LEFT}FOslo {ENTER}{RIGHT}YY");
  EXPECT_EQ(dir.Read("VARS.OLD"), original) << yes.Describe();
  EXPECT_NE(dir.Read("VARS.MEM"), original);
}

TEST_F(MemPaneTest, WritesThatCannotSucceedSayWhyAndChangeNothing) {
  const std::string original = dir.Read("VARS.MEM");
  const struct {
    const char* name;
    int64_t freeBytes;
    bool failQuery;
    const char* message;
  } cases[] = {
      {"LittleSpace", 10, false, "Not Enough Disk Space To Create MEM File Backup."},
      {"NoFigure", -1, true, "Error Getting Available Disk Space."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.freeBytes = c.freeBytes;
    // The switch outlasts a single run, so it is turned off right after the script. Doing that
    // before the ASSERT matters, because a failed ASSERT returns from the test and would leave it
    // on for the tests that follow.
    FilesFailFreeBytes(c.failQuery);
    // The space at the end answers the "Press any key" box.
    RunResult run = Run("{LEFT}FOslo {ENTER}{RIGHT}Y{SNAP} ", options);
    FilesFailFreeBytes(false);
    ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
    EXPECT_NE(Box(run.shots[0]).find(" ERROR, Press any key "), std::string::npos) << run.shots[0].Dump();
    EXPECT_NE(Box(run.shots[0]).find(c.message), std::string::npos);
    EXPECT_EQ(dir.Read("VARS.MEM"), original);
    EXPECT_FALSE(Exists("VARS.OLD"));
  }
}

TEST_F(MemPaneTest, AFailedWriteLeavesTheFileUnderItsName) {
  const std::string original = dir.Read("VARS.MEM");
  // The operation named is made to fail on its first use. With the sync failure the original has
  // already been renamed to VARS.OLD and must be renamed back, which is why no backup may remain
  // afterwards.
  const struct {
    FileOperation operation;
    const char* message;
  } cases[] = {
      {FileOpSync, "MEM File Write Failed, File Left Unchanged."},
      {FileOpCreate, "Unable To Create Destination MEM File Before Write."},
      // Not silent, though nothing was written: a failure must not pass for a save.
      {FileOpRename, "MEM File Write Failed, File Left Unchanged."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    FilesFailNth(c.operation, 1);
    RunResult run = Run("{LEFT}FOslo {ENTER}{RIGHT}Y{SNAP} ");
    // Zero ends the forced failure, again ahead of the ASSERT that may return early.
    FilesFailNth(c.operation, 0);
    ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
    EXPECT_NE(Box(run.shots[0]).find(" ERROR, Press any key "), std::string::npos) << run.shots[0].Dump();
    EXPECT_NE(Box(run.shots[0]).find(c.message), std::string::npos) << run.shots[0].Dump();
    EXPECT_EQ(dir.Read("VARS.MEM"), original);
    EXPECT_FALSE(Exists("VARS.OLD"));
  }
}

// A write whose put-back fails names where the original is; the next
// write's backup question, the file now cut short, says that the backup is
// the only whole copy.
TEST_F(MemPaneTest, AFailedPutBackNamesTheBackupAndItsQuestionSaysItIsTheOnlyCopy) {
  const std::string original = dir.Read("VARS.MEM");
  FilesFailNth(FileOpSync, 1);
  // The first rename moves the original to VARS.OLD and succeeds. The failed sync then calls for
  // the second, which would put it back; as that fails too, the original stays under the backup's
  // name.
  FilesFailNth(FileOpRename, 2);
  RunResult run = Run("{LEFT}FOslo {ENTER}{RIGHT}Y{SNAP} ");
  FilesFailNth(FileOpSync, 0);
  FilesFailNth(FileOpRename, 0);
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  EXPECT_NE(Box(run.shots[0]).find("MEM File Write Failed, Original Data Kept In VARS.OLD"), std::string::npos)
      << run.shots[0].Dump();
  EXPECT_EQ(dir.Read("VARS.OLD"), original);

  // The cut has to leave CITY usable, since the next script edits it to bring about a save.
  dir.Write("VARS.MEM", original.substr(0, 40));  // as a write cut short leaves it
  RunResult next = Run("{LEFT}FOslo {ENTER}{RIGHT}Y{SNAP}N");
  ASSERT_EQ(next.shots.size(), 1u) << next.Describe();
  EXPECT_NE(Box(next.shots[0]).find("VARS.OLD Is The Only Whole Copy Of VARS.MEM. Delete It? (Y/N)"),
            std::string::npos) << next.shots[0].Dump();
  // N must keep the backup, as the file under the usual name is no longer whole.
  EXPECT_EQ(dir.Read("VARS.OLD"), original);
}

// The size is checked before it is shown: a file that does not load shows
// none, only the box that says why.
TEST_F(MemPaneTest, ATooLargeFileIsRefusedWithoutItsSize) {
  // The text is 63455 letters long; with one letter fewer the file would just fit.
  std::string big = MemTextEntry("BIG", std::string(63488 - 32 - 1, 'a')) + MemEnd;  // one byte too many
  dir.Write("VARS.MEM", big);
  SetFileDate(dir.File("VARS.MEM"), 2026, 3, 14);
  // The mask shows the file (and the message) first; S shows it again.
  RunResult run = Run(" S{SNAP} {LEFT}F{SNAP}");
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  EXPECT_NE(Box(run.shots[0]).find(" MEM FILE SIZE "), std::string::npos) << run.shots[0].Dump();
  EXPECT_NE(Box(run.shots[0]).find("MEM File Too Large To Load Into Memory"), std::string::npos);
  // These nine columns hold the size of a file that has loaded, so blanks show that none was
  // printed.
  EXPECT_EQ(run.shots[0].Text(69, 2, 9), std::string(9, ' '));
  ExpectRecordedScreen("mem_too_large", run.shots[0], dir);
  // Nothing loaded: no variables, and F has nothing to edit.
  EXPECT_EQ(run.shots[1].Text(74, 1, 4), "   0");
  EXPECT_EQ(run.shots[1].Text(1, 7, 44), std::string(44, ' '));
  EXPECT_EQ(dir.Read("VARS.MEM"), big);
}

// Makes a file unwritable even for root (immutable), or reports that it cannot.
bool MakeUnwritable(const std::string& path) {
  // Removing the write permission is enough for an ordinary user. For root, access still reports
  // the file as writable, and the immutable flag is tried next.
  chmod(path.c_str(), 0444);
  if (access(path.c_str(), W_OK) != 0) return true;
  std::string command = "chattr +i '" + path + "' 2>/dev/null";
  // Success of the command is not taken as proof: access must also refuse writing before the test
  // relies on it.
  return std::system(command.c_str()) == 0 && access(path.c_str(), W_OK) != 0;
}

TEST_F(MemPaneTest, AReadOnlyFileIsShownButNotEdited) {
  const std::string original = dir.Read("VARS.MEM");
  if (!MakeUnwritable(dir.File("VARS.MEM"))) GTEST_SKIP() << "no way to make a file read-only here";
  // F brings up the read-only message and the space dismisses it. {RIGHT} then leaves the pane
  // without a question, because no editor was opened.
  RunResult run = Run("{LEFT}F{SNAP} {RIGHT}{SNAP}");
  (void)std::system(("chattr -i '" + dir.File("VARS.MEM") + "' 2>/dev/null").c_str());
  // The immutable flag is cleared first, since chmod fails on a file that has it. Both steps come
  // before the ASSERT, so a failing test does not leave behind a file that cannot be deleted.
  chmod(dir.File("VARS.MEM").c_str(), 0644);
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  EXPECT_EQ(run.shots[0].Text(1, 7, 28), "CITY       C     5     Leeds");
  EXPECT_NE(Box(run.shots[0]).find("MEM File Is Read-Only."), std::string::npos) << run.shots[0].Dump();
  EXPECT_EQ(Box(run.shots[1]).find(" MODIFIED MEM FILE "), std::string::npos) << run.shots[1].Dump();
  EXPECT_EQ(dir.Read("VARS.MEM"), original);
}

// An entry that is no file (a directory, or a file gone since the list
// was read) shows no size and no variables, nothing of the file before it.
TEST_F(MemPaneTest, AnEntryThatDoesNotLoadShowsNothingOfTheFileBefore) {
  // A directory matches the mask by its name alone. Starting with Z puts it after VARS.MEM, so a
  // file that loads is shown first and could leave something behind.
  std::filesystem::create_directory(dir.File("ZGONE.MEM"));
  // Without {LEFT} the keys stay with the file list, so {DOWN} moves to the next file and not to
  // the next variable.
  RunResult run = Run("{SNAP}{DOWN}S{SNAP}");
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  EXPECT_EQ(run.shots[0].Text(74, 1, 4), "   7");
  EXPECT_NE(run.shots[0].Text(69, 2, 9), std::string(9, ' '));
  const ScreenShot& shot = run.shots[1];
  EXPECT_EQ(shot.Text(18, 1, 9), "ZGONE.MEM");
  EXPECT_EQ(shot.Text(69, 2, 9), std::string(9, ' '));
  EXPECT_EQ(shot.Text(74, 1, 4), "   0");
  // Rows 7 to 17 are the eleven rows of the pane; all seven variables of VARS.MEM must be gone
  // from them.
  for (int row = 7; row <= 17; ++row) EXPECT_EQ(shot.Text(1, row, 44), std::string(44, ' ')) << row;
}

TEST_F(MemPaneTest, AnEmptyFileShowsNoVariables) {
  // EMPTY.MEM comes before VARS.MEM in the list, so it is the file shown without any move.
  dir.Write("EMPTY.MEM", MemEnd);
  // With no variables, {UP}, {DOWN} and F have nothing to act on; the second shot shows that the
  // script still ran to its end.
  RunResult run = Run("{SNAP}{LEFT}{UP}{DOWN}F{SNAP}");
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  EXPECT_EQ(run.shots[0].Text(74, 1, 4), "   0");
  EXPECT_EQ(run.shots[1].Text(1, 7, 44), std::string(44, ' '));
  EXPECT_EQ(dir.Read("EMPTY.MEM"), MemEnd);
}

}  // namespace

namespace {

// Uses the data set made by the demo command in place of the fixture's files, so its keys are
// written out in full and not added by Run.
TEST(DemoMemFile, ShowsItsVariables) {
  TempDir dir;
  std::string demo = dir.File("demo");
  // The command is given the directory to fill. A failure here ends the test, as there would be
  // nothing to show.
  ASSERT_EQ(std::system((std::string(TALVOR_DEMO_DATA) + " '" + demo + "' >/dev/null").c_str()), 0);
  RunResult run = RunTalvorScript(demo, "M*.MEM{ENTER}{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  const ScreenShot& shot = run.shots[0];
  EXPECT_EQ(shot.Text(18, 1, 12), "SETTINGS.MEM");
  EXPECT_EQ(shot.Text(74, 1, 4), "   6");
  // The rows are in file order, and the value follows the decimals column: 2 gives 17.50, while 0
  // gives a plain 2 with no point.
  const char* rows[] = {"COMPANY    C    19     Northern Supply Ltd  ",
                        "PRINTER    C     4     LPT1                 ",
                        "VATRATE    N     6   2 17.50                ",
                        "COPIES     N     3   0 2                    ",
                        "YEAREND    D    10     03/31/2027           ",
                        "AUDITED    L     1     T                    "};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(shot.Text(1, 7 + i, 44), rows[i]) << shot.Dump();
}

}  // namespace
