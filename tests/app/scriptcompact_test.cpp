// talvor compact as a script runs it: the memo file rewritten and the old
// files kept, the backup rule, and one line on standard error for a table
// it refuses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/commandline.h"
#include "support/harness.h"

namespace {

// Runs talvor with the arguments in directory; the exit status, and what
// went to standard error in *err.
int RunTalvor(const TempDir& dir, std::vector<std::string> arguments, std::string* err) {
  std::string errPath = dir.File(".stderr");
  fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    int in = open("/dev/null", O_RDONLY);
    int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || errFd < 0 || chdir(dir.Path().c_str()) != 0) _exit(99);
    dup2(in, 0);
    dup2(errFd, 2);
    std::vector<const char*> argv = {"talvor"};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    int status = ApplyCommandLine(int(argv.size()), argv.data());
    fflush(nullptr);
    _exit(status < 0 ? 98 : status);
  }
  int status = 0;
  waitpid(child, &status, 0);
  *err = dir.Read(".stderr");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Dbt(const std::vector<std::string>& texts) {
  std::string memo(512, '\0');
  for (const std::string& text : texts) {
    std::string block = text + "\x1a\x1a";
    block.resize(512, '\0');
    memo += block;
  }
  memo[0] = char(texts.size() + 1);
  return memo;
}

TEST(ScriptCompact, RewritesTheMemoFileAndKeepsTheOldOnes) {
  TempDir dir;
  std::string table = MakeTable({"NAME,C,4", "BODY,M,10"}, {{"ANN", "         2"}, {"BOB", ""}});
  table[0] = char(0x83);
  dir.Write("NOTES.DBF", table);
  dir.Write("NOTES.DBT", Dbt({"dropped", "kept"}));
  std::string err;
  EXPECT_EQ(RunTalvor(dir, {"compact", "NOTES.DBF"}, &err), 0) << err;
  EXPECT_EQ(err, "talvor: NOTES.DBF: 1 memos kept, memo file 1024 bytes, was 1536\n");
  EXPECT_EQ(dir.Read("NOTES.DBT").substr(512, 6), "kept\x1a\x1a");
  EXPECT_EQ(dir.Read("NOTES.OLD"), table);
  // The backups are there now: a second run refuses, with --yes it runs.
  EXPECT_EQ(RunTalvor(dir, {"compact", "NOTES.DBF"}, &err), 2);
  EXPECT_EQ(err, "talvor: NOTES.DBF: a backup (.OLD or .OLT) exists; --yes replaces it\n");
  EXPECT_EQ(RunTalvor(dir, {"compact", "--yes", "NOTES.DBF"}, &err), 0) << err;
}

TEST(ScriptCompact, ADamagedPointerIsNamedAndNothingChanges) {
  TempDir dir;
  std::string table = MakeTable({"NAME,C,4", "BODY,M,10"}, {{"ANN", "         1"}, {"BOB", "        57"}});
  table[0] = char(0x83);
  dir.Write("NOTES.DBF", table);
  dir.Write("NOTES.DBT", Dbt({"one"}));
  std::string err;
  EXPECT_EQ(RunTalvor(dir, {"compact", "NOTES.DBF"}, &err), 2);
  EXPECT_EQ(err, "talvor: NOTES.DBF: record 2, field BODY: its memo cannot be read (its block lies "
                 "past the end); nothing changed\n");
  EXPECT_EQ(dir.Read("NOTES.DBF"), table);
}

}  // namespace

namespace {

// The demo's NOTES table: every memo exports as the independent reader
// reads it, and compacting its memo file changes none of them.
TEST(DemoMemos, ReadAsTheIndependentReaderReadsThem) {
  TempDir dir;
  std::string demo = dir.File("demo");
  ASSERT_EQ(std::system((std::string(TALVOR_DEMO_DATA) + " '" + demo + "' >/dev/null").c_str()), 0);
  const std::string reader =
      "import dbfread, json\n"
      "t = dbfread.DBF('" + demo + "/NOTES.DBF', encoding='cp437')\n"
      "print(json.dumps([r['BODY'] or '' for r in t]))\n";
  std::string before = RunPython(reader);
  ASSERT_GT(before.size(), 20u) << before;
  std::string err;
  std::string exported = dir.File("notes.jsonl");
  ASSERT_EQ(RunTalvor(dir, {"export", "--format=jsonl", "-o", exported, demo + "/NOTES.DBF"}, &err), 0)
      << err;
  EXPECT_EQ(RunPython("import json\n"
                      "print(json.dumps([json.loads(l)['BODY'] or '' for l in open('" + exported +
                      "')]))\n"),
            before);
  ASSERT_EQ(RunTalvor(dir, {"compact", demo + "/NOTES.DBF"}, &err), 0) << err;
  EXPECT_EQ(RunPython(reader), before);
}

}  // namespace
