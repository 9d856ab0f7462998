// A writer that gives up a name (renames the file to its backup, or
// deletes it) and then makes a new file under it must make that file new:
// a file or a symbolic link that takes the name in between is never
// written into, the writer says it failed and the original is kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/files.h"
#include "support/faults.h"

namespace {

const std::string Table =
    MakeTable({"NAME,C,10", "AGE,N,3,0"}, {{"ALICE", "30"}, {"*BOB", "41"}, {"CAROL", "7"}});
const std::string Intruder = "not the program's file";
const std::string Outside = "a file outside, behind the link";

// What the hook puts under the freed name: this link target, or a plain file when empty.
std::string LinkTarget;

void TakeFreedName(const char* freedPath) {
  if (!LinkTarget.empty()) {
    ASSERT_EQ(symlink(LinkTarget.c_str(), freedPath), 0);
    return;
  }
  FILE* file = std::fopen(freedPath, "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(Intruder.data(), 1, Intruder.size(), file);
  std::fclose(file);
}

std::string MemFile() {
  std::string entry(32, '\0');
  entry.replace(0, 4, "CITY");
  entry[11] = static_cast<char>(0xC3);  // 'C' with the high bit
  entry[16] = 5;
  return entry + std::string("Rome\0", 5) + "\x1a";
}

struct TakenCase {
  const char* name;
  FileOperation freeing;    // the call after which the name is taken
  const char* file;         // the original's file, set up before the run
  std::string script;
  const char* message;      // the error box's line
  const char* keptAt;       // where the original's bytes are afterwards; nullptr: nowhere (zap)
  bool intruderStays;       // the restore path leaves what took the name in place
};

void PrintTo(const TakenCase& c, std::ostream* os) { *os << c.name; }

class NameTaken : public ::testing::TestWithParam<TakenCase> {};

TEST_P(NameTaken, WriterRefusesKeepsTheOriginalAndWritesNothingThroughALink) {
  const TakenCase& c = GetParam();
  for (bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link took the name" : "a file took the name");
    TempDir dir, elsewhere;
    std::string original = c.file == std::string("V.MEM") ? MemFile() : Table;
    dir.Write(c.file, original);
    elsewhere.Write("OUT.TXT", Outside);
    LinkTarget = link ? elsewhere.File("OUT.TXT") : "";
    FilesAfterNextFreeing(c.freeing, TakeFreedName);
    RunOptions options;
    options.snapEveryKey = true;  // the error boxes are read from the screens
    RunResult run = RunTalvorScript(dir.Path(), c.script, options);
    FilesAfterNextFreeing(FileOpCount, nullptr);

    std::vector<std::string> shown = ShownErrors(run);
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                            [&](const std::string& line) { return line.rfind(c.message, 0) == 0; }))
        << "expected \"" << c.message << "\"\n" << run.Describe();
    EXPECT_EQ(elsewhere.Read("OUT.TXT"), Outside);
    if (c.keptAt != nullptr) {
      EXPECT_EQ(dir.Read(c.keptAt), original) << c.keptAt;
    }
    char target[512] = {};
    ssize_t length = readlink(dir.File(c.file).c_str(), target, sizeof target - 1);
    if (c.intruderStays) {
      if (link) {
        EXPECT_EQ(std::string(target, length > 0 ? length : 0), LinkTarget);
      } else {
        EXPECT_EQ(dir.Read(c.file), Intruder);
      }
    }
    EXPECT_TRUE(run.openFiles.empty());
  }
}

const std::string Dismiss = "    ";

INSTANTIATE_TEST_SUITE_P(
    Writers, NameTaken,
    ::testing::Values(
        TakenCase{"Pack", FileOpRename, "T.DBF", "2P" + Dismiss + "1", "Unable To Open Destination File Before Pack.",
                  "T.DBF", false},
        TakenCase{"Restructure", FileOpRename, "T.DBF",
                  "F{DOWN}{ENTER}{ENTER}5{ENTER}{ENTER}{ESC}WR{ENTER}Y{ENTER}" + Dismiss,
                  "Restructure Failed, Original Data Kept In T.OLD", "T.OLD", true},
        TakenCase{"Zap", FileOpDelete, "T.DBF", "2ZY" + Dismiss + "1", "Unable To Create T.DBF.", nullptr, true},
        TakenCase{"MemFileWrite", FileOpRename, "V.MEM", "M*.MEM{ENTER}{LEFT}FOslo {ENTER}{RIGHT}Y" + Dismiss,
                  "Unable To Create Destination MEM File Before Write.", "V.MEM", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
