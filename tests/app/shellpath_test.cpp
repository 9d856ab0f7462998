// The command shell and the path selection: the way back to the same
// screen with the list read again, the interpreter chosen, and typed paths
// of every kind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app_support.h"
#include "platform/process.h"
#include "support/golden.h"

namespace {

// Rows and columns of the file list (names, sizes and dates).
bool InFileList(int column, int row) { return row >= 7 && row <= 17 && column >= 46 && column <= 78; }

// True when two screens differ nowhere but in the file list's rows.
bool SameOutsideFileList(const ScreenShot& a, const ScreenShot& b) {
  // Text and attributes both count, so a highlight or colour that was not restored fails as surely
  // as a wrong letter.
  for (int row = 0; row < ScreenRows; ++row)
    for (int column = 0; column < ScreenColumns; ++column) {
      // Only columns 46 to 78 of rows 7 to 17 are left out. The left pane beside the list, the
      // header above it and the menu below it must still match cell for cell.
      if (InFileList(column, row)) continue;
      if (a.Character(column, row) != b.Character(column, row) ||
          a.Attribute(column, row) != b.Attribute(column, row))
        return false;
    }
  return true;
}

// An executable script in the directory standing in for the interpreter.
std::string WriteScript(TempDir& dir, const std::string& name, const std::string& body) {
  // The interpreter line is put in front here, so body holds shell commands only.
  dir.Write(name, "#!/bin/sh\n" + body);
  // The script is started by its own path, which needs the execute permission.
  chmod(dir.File(name).c_str(), 0755);
  return dir.File(name);
}

// SHELL is set even when the caller gives none: it is then empty, and an empty variable counts as
// no interpreter.
RunOptions Interpreter(const std::string& comspec, const std::string& shell = "") {
  RunOptions options;
  options.environment = {{"COMSPEC", comspec}, {"SHELL", shell}};
  return options;
}

// Each test gets a fresh fixture and so its own directory. The script's ANEW.DBF sorts between
// ALPHA.DBF and BETA.DBF, so a list that was read again moves BETA.DBF from row 1 to row 2.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("ALPHA.DBF", SmallTable());
    dir.Write("BETA.DBF", MakeTable({"CODE,N,4"}, {{"7"}}));
    dir.Write("TALVOR.CLR", DistinctColourFile());
    // The interpreter makes a table, notes how it was called, and leaves
    // for another directory, which must not carry over.
    script = WriteScript(dir, "shell.sh",
                         "cp ALPHA.DBF ANEW.DBF\n"
                         "printf '%s|%s|%s|%s\\n' \"$0\" \"$#\" \"$PROMPT\" \"$PS1\" > called.txt\n"
                         "cd /\n");
  }
  TempDir dir;
  std::string script;
};

// BETA.DBF is chosen before the first snapshot. The highlight must follow the file's name, not its
// row: staying on row 1 would leave it on the new ANEW.DBF.
TEST_F(ShellTest, ComesBackToTheSameScreenWithTheListReadAgain) {
  RunResult run = RunTalvorScript(dir.Path(), "{DOWN}S{SNAP}!{SNAP}", Interpreter(script));
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  const ScreenShot& before = run.shots[0];
  const ScreenShot& after = run.shots[1];
  EXPECT_TRUE(SameOutsideFileList(before, after)) << after.Dump();
  EXPECT_EQ(PaneName(after, 0), "ALPHA.DBF");
  EXPECT_EQ(PaneName(after, 1), "ANEW.DBF");
  EXPECT_EQ(PaneName(after, 2), "BETA.DBF");
  EXPECT_EQ(HighlightedPaneRow(after), 2) << "BETA.DBF stays highlighted";
  EXPECT_EQ(after.Text(18, 1, 8), "BETA.DBF");
  EXPECT_NE(run.plainOutput.find("Type EXIT to return to TALVOR\n"), std::string::npos) << run.plainOutput;
  // The fields are the script's $0, its argument count, PROMPT and PS1. The count of 0 shows that
  // the interpreter is started without arguments, and the blank before the line end belongs to
  // PS1. The file lands in the test directory because the script writes it before its cd.
  EXPECT_EQ(dir.Read("called.txt"), script + "|0|{TALVOR} $P$G|{TALVOR} $PWD$ \n");
}

TEST_F(ShellTest, FromTheSecondMenuComesBackToTheFirst) {
  RunResult run = RunTalvorScript(dir.Path(), "{SNAP}2!{SNAP}", Interpreter(script));
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  // Only the menu rows are compared, since the first snapshot predates ANEW.DBF and the file lists
  // differ.
  for (int row = 21; row <= 23; ++row) EXPECT_EQ(run.shots[1].Row(row), run.shots[0].Row(row)) << row;
  // The first menu's keys work again: M opens the mask entry.
  RunResult masked = RunTalvorScript(dir.Path(), "2!M{SNAP}", Interpreter(script));
  ASSERT_EQ(masked.shots.size(), 1u) << masked.Describe();
  EXPECT_EQ(masked.shots[0].look, CursorNormal) << masked.shots[0].Dump();
}

TEST_F(ShellTest, InterpreterIsComspecThenShell) {
  const std::string other = WriteScript(dir, "other.sh", "echo other > other.txt\n");
  // Each script leaves a file of its own, so the file found tells which interpreter ran.
  struct Case { const char* label; std::string comspec, shell; const char* madeFile; };
  const Case cases[] = {
      {"COMSPEC first", script, other, "called.txt"},
      {"SHELL when COMSPEC is empty", "", other, "other.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The cases share one directory. Removing both files first makes the check below depend on
    // this run alone.
    std::filesystem::remove(dir.File("called.txt"));
    std::filesystem::remove(dir.File("other.txt"));
    RunResult run = RunTalvorScript(dir.Path(), "!{SNAP}", Interpreter(c.comspec, c.shell));
    ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
    EXPECT_TRUE(std::filesystem::exists(dir.File(c.madeFile)));
  }
}

TEST_F(ShellTest, WithoutAnyInterpreterOnlyTheMessageIsShown) {
  // Held in a variable so that the pointer handed over stays valid for the whole run.
  const std::string missing = dir.File("no-such-sh");  // in place of /bin/sh
  ProcessSetFallbackShell(missing.c_str());
  // Shot 0 is the start, 1 the error box, 2 the screen after the blank closes it, 3 the box again
  // from the second menu, and 4 what Q brings up after another blank.
  RunResult run = RunTalvorScript(dir.Path(), "{SNAP}!{SNAP} {SNAP}2!{SNAP} Q{SNAP}", Interpreter("", ""));
  // Reset before the first ASSERT, which returns from the test when it fails and would leave the
  // missing shell set for later tests.
  ProcessSetFallbackShell(nullptr);
  ASSERT_EQ(run.shots.size(), 5u) << run.Describe();
  for (int shot : {1, 3}) {
    // The three rows are joined so that the test does not depend on which one holds the title and
    // which the message.
    const std::string box = run.shots[shot].Row(22) + run.shots[shot].Row(23) + run.shots[shot].Row(24);
    EXPECT_NE(box.find(" ERROR, Press any key "), std::string::npos) << run.shots[shot].Dump();
    EXPECT_NE(box.find("Unable To Find Environment Var COMSPEC"), std::string::npos);
  }
  EXPECT_TRUE(SameCells(run.shots[2], run.shots[0])) << run.shots[2].Dump();
  EXPECT_EQ(run.plainOutput.find("Type EXIT"), std::string::npos) << run.plainOutput;
  EXPECT_FALSE(std::filesystem::exists(dir.File("ANEW.DBF")));
  // From the second menu the first menu comes back: its Q asks to quit.
  const std::string box = run.shots[4].Row(22) + run.shots[4].Row(23) + run.shots[4].Row(24);
  EXPECT_NE(box.find(" QUIT TALVOR "), std::string::npos) << run.shots[4].Dump();
}

// Here COMSPEC is set but names no file. Nothing is created, so the list must match too and the
// whole screen is compared.
TEST_F(ShellTest, InterpreterThatDoesNotStartGivesTheScreenBackUnchanged) {
  RunResult run = RunTalvorScript(dir.Path(), "{SNAP}!{SNAP}", Interpreter(dir.File("NOSUCH.SH")));
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  EXPECT_TRUE(SameCells(run.shots[1], run.shots[0])) << run.shots[1].Dump();
}

// A directory with three subdirectories of tables: "Data" in mixed case,
// "A", whose one-character name cannot be typed as a whole entry, and one
// whose name holds letters above 7Fh.
class PathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("ALPHA.DBF", SmallTable());
    dir.Write("TALVOR.CLR", DistinctColourFile());
    std::filesystem::create_directory(dir.File("Data"));
    std::filesystem::create_directory(dir.File("A"));
    dir.Write("Data/INNER.DBF", SmallTable());
    dir.Write("A/ONE.DBF", SmallTable());
    // The name on disk is UTF-8, two bytes for each accented letter; the test types the same
    // letters as the single bytes 9Ah and 82h of code page 437. In these literals a hex escape
    // runs on through any hex digits, so the character after it must not be one.
    std::filesystem::create_directory(dir.File("\xc3\x9cmlaut caf\xc3\xa9"));  // Ümlaut café
    dir.Write("\xc3\x9cmlaut caf\xc3\xa9/INNER.DBF", SmallTable());
  }
  // The directory line's text, blanks trimmed.
  static std::string DirectoryLine(const ScreenShot& shot) {
    std::string text = shot.Shown(22, 19, 55);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  // Windows-style spelling of the test directory, with a drive.
  std::string DosPath(const std::string& drive) const {
    // With drive "C:" a path /tmp/x becomes C:\tmp\x; with an empty drive it becomes \tmp\x.
    std::string path = dir.Path();
    for (char& c : path)
      if (c == '/') c = '\\';
    return drive + path;
  }
  TempDir dir;
};

TEST_F(PathTest, EntriesThatReachADirectory) {
  struct Case { const char* label; std::string keys; const char* reached; const char* firstFile; };
  // The loop puts the first D in front of the keys. "The parent" therefore opens the entry twice:
  // once to enter Data, then with its own D to go back up, which is why its reached part is empty.
  const Case cases[] = {
      {"lower case reaches mixed case", "data{ENTER}", "/Data", "INNER.DBF"},
      {"any case", "DaTa{ENTER}", "/Data", "INNER.DBF"},
      {"drive and backslashes", DosPath("C:") + "\\data{ENTER}", "/Data", "INNER.DBF"},
      {"a leading backslash is the root", DosPath("") + "\\DATA{ENTER}", "/Data", "INNER.DBF"},
      {"a colon after a digit is drive C:", DosPath("1:") + "\\Data{ENTER}", "/Data", "INNER.DBF"},
      {"a lower-case drive letter", DosPath("c:") + "/data{ENTER}", "/Data", "INNER.DBF"},
      {"home directory", "~/data{ENTER}", "/Data", "INNER.DBF"},
      {"the parent", "data{ENTER}D..{ENTER}", "", "ALPHA.DBF"},
      {"letters above 7Fh typed as shown", "\x9amlaut caf\x82{ENTER}", "/\xc3\x9cmlaut caf\xc3\xa9", "INNER.DBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RunOptions options;
    // HOME is the test directory, so ~/data leads to the same Data as the other spellings.
    options.environment = {{"HOME", dir.Path()}};
    RunResult run = RunTalvorScript(dir.Path(), "D" + c.keys + "{SNAP}", options);
    ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
    const ScreenShot& shot = run.shots[0];
    // The directory line shows the real directory, as at start-up.
    std::string expected = std::filesystem::canonical(dir.Path()).string() + c.reached;
    // The line has room for 55 characters and keeps the end of a longer path: one of 60 loses its
    // first 5. The expected path is canonical, so a temporary directory behind a symbolic link
    // still matches.
    EXPECT_EQ(DirectoryLine(shot), expected.size() > 55 ? expected.substr(expected.size() - 55) : expected);
    EXPECT_EQ(PaneName(shot, 0), c.firstFile);
    // The header must name the new directory's first table as well, not the one shown before the
    // move.
    EXPECT_EQ(shot.Text(18, 1, 9), std::string(c.firstFile).substr(0, 9));
    EXPECT_EQ(shot.Row(12).find("New Path"), std::string::npos) << "the window closed";
  }
}

// The three entries of one character that name a directory.
TEST_F(PathTest, HomeAndRootAlone) {
  // HOME is Data rather than the starting directory; otherwise an ignored "~" would look like a
  // successful one.
  const std::string home = std::filesystem::canonical(dir.Path()).string() + "/Data";
  struct Case { const char* keys; std::string reached; } cases[] = {
      {"~{ENTER}", home}, {"/{ENTER}", "/"}, {"\\{ENTER}", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    RunOptions options;
    options.environment = {{"HOME", dir.File("Data")}};
    RunResult run = RunTalvorScript(dir.Path(), std::string("D") + c.keys + "{SNAP}", options);
    ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
    // Only the directory line is checked, because what the root holds differs between machines.
    EXPECT_EQ(DirectoryLine(run.shots[0]), c.reached.size() > 55 ? c.reached.substr(c.reached.size() - 55) : c.reached);
  }
}

TEST_F(PathTest, EntriesThatChangeNothing) {
  struct Case { const char* label; const char* keys; };
  // A and Data both exist, so "A", "data{ESC}" and "data{DOWN}" are turned down for their length
  // or the key that ended them, not for a missing directory.
  const Case cases[] = {
      {"one character", "A{ENTER}"},
      {"no such directory", "NOSUCH{ENTER}"},
      {"a file, not a directory", "ALPHA.DBF{ENTER}"},
      {"another drive", "D:\\DATA{ENTER}"},
      {"Enter on the blank entry", "{ENTER}"},
      {"ESC", "data{ESC}"},
      {"ended by another key, with its blanks", "data{DOWN}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RunResult run = RunTalvorScript(dir.Path(), std::string("{SNAP}D") + c.keys + "{SNAP}");
    ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
    // The whole screen is compared, which covers the directory line, the file list and the closed
    // window at once.
    EXPECT_TRUE(SameCells(run.shots[1], run.shots[0])) << run.shots[1].Dump();
  }
}

TEST(PathScreens, PathSelectionWindow) {
  TempDir dir;
  dir.Write("ALPHA.DBF", SmallTable());
  dir.Write("TALVOR.CLR", DistinctColourFile());
  // The file list shows dates, so the table gets a fixed one; with the day of the run the recorded
  // screen would not match.
  SetFileDate(dir.File("ALPHA.DBF"), 2026, 3, 15);
  // No Enter follows the path, so the snapshot shows the window still open with the typed text in
  // it.
  RunResult run = RunTalvorScript(dir.Path(), "D..\\data{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  ExpectRecordedScreen("path_selection", run.shots[0], dir);
}

}  // namespace
