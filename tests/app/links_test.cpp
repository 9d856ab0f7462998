// Writes through symbolic links: a table, colour file or report that leads
// out of the directory holding it is written only after the user agreed to
// a question naming the file it leads to, once per file; a link inside the
// directory is written through as ever.  The links lead into a second
// temporary directory, never to a file of the system.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/faults.h"
#include "support/harness.h"

namespace {

using Files = std::map<std::string, std::string>;

const std::string Table =
    MakeTable({"NAME,C,10", "AGE,N,3,0"}, {{"ALICE", "30"}, {"*BOB", "41"}, {"CAROL", "7"}});

std::string ColourLines() {
  std::string lines;
  for (int slot = 0; slot < 16; ++slot) lines += " 31\r\n";
  return lines + " 80\r\n";
}

// What a file of the outside directory holds before the command.
std::string ContentFor(const std::string& name) {
  if (name.ends_with(".CLR")) return ColourLines();
  if (name.ends_with(".TXT")) return "an older report\r\n";
  return Table;
}

Files FilesIn(const TempDir& dir) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = dir.Read(entry.path().filename());
  return files;
}

// The lines of the link questions a run showed, in order.
std::vector<std::string> LinkQuestions(const RunResult& run) {
  std::vector<std::string> lines;
  for (const ScreenShot& shot : run.shots) {
    if (shot.Row(22).find(" SYMBOLIC LINK ") == std::string::npos) continue;
    std::string line = shot.Text(2, 23, 76);
    lines.push_back(line.erase(line.find_last_not_of(' ') + 1));
  }
  return lines;
}

struct LinkCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> links;  // a name in the table directory and its file outside
  std::string keys;   // the command, up to its question
  std::string after;  // keys after the answers, which follow each other with a blank between
                      // (a run over tagged tables drops a key typed ahead after each table)
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class LinkOutOfTheDirectory : public ::testing::TestWithParam<LinkCase> {};

// The table directory with the case's links beside a plain table, the
// outside one with the files they lead to.
void BuildDirectories(const LinkCase& c, TempDir& work, TempDir& outside) {
  work.Write("K.DBF", Table);
  for (const auto& [name, target] : c.links) {
    outside.Write(target, ContentFor(target));
    ASSERT_EQ(symlink(outside.File(target).c_str(), work.File(name).c_str()), 0);
  }
}

TEST_P(LinkOutOfTheDirectory, AsksOncePerFileNamingWhereItLeads) {
  const LinkCase& c = GetParam();
  for (char answer : {'N', 'Y'}) {
    SCOPED_TRACE(answer);
    TempDir work, outside;
    BuildDirectories(c, work, outside);
    const Files before = FilesIn(outside);
    RunOptions options;
    options.snapEveryKey = true;
    std::string answers(1, answer);
    for (size_t i = 1; i < c.links.size(); ++i) answers += std::string(" ") + answer;
    RunResult run = RunTalvorScript(work.Path(), c.keys + answers + c.after, options);
    std::vector<std::string> asked = LinkQuestions(run);
    ASSERT_EQ(asked.size(), c.links.size()) << run.Describe();
    for (size_t i = 0; i < asked.size(); ++i)
      EXPECT_EQ(asked[i], c.links[i].first + " Leads To " + outside.File(c.links[i].second) + ". Write There? (Y/N)");
    EXPECT_FALSE(ShowedError(run)) << run.Describe();
    for (const auto& link : c.links) EXPECT_TRUE(std::filesystem::is_symlink(work.File(link.first)));
    if (answer == 'N') {
      EXPECT_EQ(FilesIn(outside), before) << "a write went through a link the user refused";
    } else {
      for (const auto& link : c.links)
        EXPECT_NE(outside.Read(link.second), before.at(link.second)) << link.second << " was not written";
    }
  }
}

const std::string WithNewField = "F{DOWN}{ENTER}{ENTER}5{ENTER}{ENTER}{ESC}";

INSTANTIATE_TEST_SUITE_P(
    Writers, LinkOutOfTheDirectory,
    ::testing::Values(
        LinkCase{"Zap", {{"T.DBF", "X.DBF"}}, "{DOWN}2ZY", "1"},
        LinkCase{"Pack", {{"T.DBF", "X.DBF"}}, "{DOWN}2P", "1"},
        LinkCase{"AppendBlank", {{"T.DBF", "X.DBF"}}, "{DOWN}2A3{ENTER}", "1"},
        // K.DBF, the plain table first in the list, asks nothing.
        LinkCase{"ZapTagged", {{"T.DBF", "X.DBF"}, {"U.DBF", "Y.DBF"}}, "{CTRL-T}2ZY ", " 1"},
        LinkCase{"PackTagged", {{"T.DBF", "X.DBF"}, {"U.DBF", "Y.DBF"}}, "{CTRL-T}2P ", " 1"},
        LinkCase{"WriteInPlace", {{"T.DBF", "X.DBF"}}, "{DOWN}FFULL      {ENTER}{ESC}W", ""},
        LinkCase{"Clear", {{"T.DBF", "X.DBF"}}, "{DOWN}" + WithNewField + "WC{ENTER}Y{ENTER}", ""},
        LinkCase{"Restructure", {{"T.DBF", "X.DBF"}}, "{DOWN}" + WithNewField + "WR{ENTER}Y{ENTER}", ""},
        LinkCase{"DeleteFlag", {{"T.DBF", "X.DBF"}}, "{DOWN}BSBD", "{DOWN}D{ESC}{ESC}"},  // the second D asks no more
        LinkCase{"ColourSave", {{"TALVOR.CLR", "C.CLR"}}, "X{UP}QY", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A link that stays in the directory is no question: zap, pack and append
// write where it leads, as they always did.
TEST(LinkInsideTheDirectory, IsWrittenWithoutAQuestion) {
  for (const char* keys : {"2ZY", "2P", "2A3{ENTER}"}) {
    SCOPED_TRACE(keys);
    TempDir dir;
    std::filesystem::create_directory(dir.File("data"));
    dir.Write("data/REAL.DBF", Table);
    ASSERT_EQ(symlink("data/REAL.DBF", dir.File("T.DBF").c_str()), 0);
    RunOptions options;
    options.snapEveryKey = true;
    RunResult run = RunTalvorScript(dir.Path(), std::string(keys) + "1", options);
    EXPECT_TRUE(LinkQuestions(run).empty()) << run.Describe();
    EXPECT_NE(dir.Read("data/REAL.DBF"), Table);
  }
}

// The overwrite question of a disk report names the file the report would
// really replace.
TEST(LinkOutOfTheDirectory, ReportOverwriteQuestionNamesTheRealFile) {
  TempDir work, outside;
  work.Write("T.DBF", Table);
  outside.Write("R.TXT", "an older report\r\n");
  ASSERT_EQ(symlink(outside.File("R.TXT").c_str(), work.File("TALVOR.TXT").c_str()), 0);
  RunResult run = RunTalvorScript(work.Path(), "PD{ENTER}{ENTER}{SNAP}N");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  const std::string question = "Overwrite Existing File : " + outside.File("R.TXT") + " ? (Y/N)";
  EXPECT_EQ(run.shots[0].Text(2, 11, int(question.size())), question) << run.shots[0].Dump();
  EXPECT_EQ(outside.Read("R.TXT"), "an older report\r\n");
}

}  // namespace
