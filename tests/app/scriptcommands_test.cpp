// The subcommands for scripts, run as the program runs them (in a child
// process, in a directory of the test's own, on a fixed clock), their
// output compared with what the full screen writes for the same tables.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/commandline.h"
#include "platform/clock.h"
#include "support/harness.h"

namespace {

// Runs talvor's subcommands in forked children and checks the exit status, both output streams and
// the files left behind, on tables set up in temporary directories. RunScript calls
// ApplyCommandLine in the child and hands the result back as a ScriptRun. Some tests put the same
// table through the full screen with RunTalvorScript and compare bytes, others compare with text
// written out here. The statuses expected are 0 for success, 1 for findings of validate, 2 for a
// refusal and 3 for a failed write. Runs within a test share no memory changes, so what one leaves
// for the next is on disk.
struct ScriptRun {
  int status = -1;     // the exit status
  std::string out;     // standard output
  std::string err;     // standard error
};

const LocalTime Clock = {2026, 12, 22, 14, 30, 5, 2};

// Reads a whole file, or "" when it is not there.
std::string ReadFile(const std::string& path) {
  // A missing file and an empty one give the same answer, so an empty out or err in a ScriptRun
  // does not show that the child got as far as running a command; its status does. Bytes are
  // appended by count, which keeps any NUL in them.
  std::string bytes;
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  fclose(file);
  return bytes;
}

// Runs talvor with the arguments in directory, standard input empty.
ScriptRun RunScript(const std::string& directory, std::vector<std::string> arguments) {
  std::string outPath = directory + "/.stdout", errPath = directory + "/.stderr";
  // Anything still buffered in stdio would be copied into the child by fork and written a second
  // time when the child flushes, so the buffers are emptied first.
  fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    int in = open("/dev/null", O_RDONLY);
    // The capture files are opened before chdir, because a relative directory in their paths would
    // no longer lead to them afterwards. Files are used rather than pipes, so the parent can
    // simply wait: no amount of output blocks the child on a reader.
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Status 99 marks a child that could not be set up, and 98 below a negative result from
    // ApplyCommandLine. Neither is a status a test expects, so both show up as failures instead of
    // passing for a command's own answer.
    if (in < 0 || out < 0 || err < 0 || chdir(directory.c_str()) != 0) _exit(99);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Set in the child after the fork, so the test process keeps its own clock.
    SetFixedClock(&Clock);
    std::vector<const char*> argv = {"talvor"};
    // The pointers lead into the strings of arguments, which must not be changed or resized until
    // ApplyCommandLine has returned.
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    int status = ApplyCommandLine(int(argv.size()), argv.data());
    // _exit skips the exit handlers and test framework state inherited from the parent, but also
    // the flushing of stdio, so the output has to be flushed by hand or it would be lost from the
    // capture files.
    fflush(nullptr);
    _exit(status < 0 ? 98 : status);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ScriptRun run;
  // A child ended by a signal has no exit status and is reported as -1, which differs from every
  // status the tests ask for.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  // The capture files lie in the table's own directory, so they are removed before the next
  // command or the test looks at it.
  unlink(outPath.c_str());
  unlink(errPath.c_str());
  return run;
}

// The corpus tables of tests/data, in the order the file list shows them.
const std::vector<std::string> CorpusTables = {"CO45_D90.DBF", "FIELDS60.DBF", "KIRITIMA.DBF", "LUX.DBF",
                                               "NATURALE.DBF", "PEOPLE.DBF",   "SIDS.DBF",     "STORMS_X.DBF"};

// A small table with one finding of each kind a record can have.
std::string DamagedTable() {
  // February 30 is the finding of record 1; record 2 has two, the x in OK and the 1a in COUNT.
  // Record 3 has none: its blank date counts as no value, not as a bad one. The expected JSON
  // below depends on these three findings and their order.
  return MakeTable({"NAME,C,6", "BORN,D,8", "OK,L,1", "COUNT,N,4,0"},
                   {{"ANN", "20240230", "Y", "12"}, {"BOB", "19991231", "x", "1a"}, {"CY", "", "T", "7"}});
}

TEST(ValidateCommand, WritesTheFullScreensDiskReportForEveryTable) {
  TempDir dir;
  for (const std::string& name : CorpusTables) dir.CopyFixture(name);
  dir.Write("DAMAGED.DBF", DamagedTable());
  RunResult screen = RunTalvorScript(dir.Path(), "{CTRL-T}VD{ENTER}{ENTER}");
  std::string expected = dir.Read("TALVOR.TXT");
  // Guards the comparison below: if the keys had produced no report, expected would be empty and
  // the test would say nothing about the contents.
  ASSERT_NE(expected.find("DAMAGED.DBF"), std::string::npos) << screen.Describe();

  std::vector<std::string> arguments = {"validate", "-o", "SCRIPT.TXT"};
  std::vector<std::string> sorted = CorpusTables;
  // DAMAGED.DBF sorts after CO45_D90.DBF and before FIELDS60.DBF, hence position 1. The command
  // gets its tables in the file list's order, so that the two reports can match byte for byte.
  sorted.insert(sorted.begin() + 1, "DAMAGED.DBF");
  arguments.insert(arguments.end(), sorted.begin(), sorted.end());
  ScriptRun run = RunScript(dir.Path(), arguments);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(dir.Read("SCRIPT.TXT"), expected);

  // Each table alone: the same report on standard output, and a status of
  // 1 exactly for the tables with findings.
  for (const std::string& name : sorted) {
    TempDir alone;
    alone.Write(name, dir.Read(name));
    RunTalvorScript(alone.Path(), "VD{ENTER}{ENTER}");
    ScriptRun one = RunScript(alone.Path(), {"validate", name});
    // Whether a table has findings is read from the report itself, so the corpus tables need no
    // list of expected statuses here.
    bool findings = one.out.find("     REC: [") != std::string::npos;
    EXPECT_EQ(one.status, findings ? 1 : 0) << name;
    EXPECT_EQ(one.out, alone.Read("TALVOR.TXT")) << name;
  }
}

TEST(ValidateCommand, GivesOneJsonObjectAFinding) {
  TempDir dir;
  dir.Write("DAMAGED.DBF", DamagedTable());
  ScriptRun run = RunScript(dir.Path(), {"validate", "--format=jsonl", "DAMAGED.DBF"});
  EXPECT_EQ(run.status, 1);
  // The findings come by record and then by field. The data is the field as stored, padding
  // included: 1a in a field of four is given as two blanks and 1a.
  EXPECT_EQ(run.out,
            "{\"table\":\"DAMAGED.DBF\",\"record\":1,\"type\":\"D\",\"field\":\"BORN\",\"data\":\"20240230\","
            "\"message\":\"not a date\"}\n"
            "{\"table\":\"DAMAGED.DBF\",\"record\":2,\"type\":\"L\",\"field\":\"OK\",\"data\":\"x\","
            "\"message\":\"not a logical value\"}\n"
            "{\"table\":\"DAMAGED.DBF\",\"record\":2,\"type\":\"N\",\"field\":\"COUNT\",\"data\":\"  1a\","
            "\"message\":\"not a number\"}\n");
  dir.Write("SOUND.DBF", MakeTable({"NAME,C,6"}, {{"ANN"}}));
  run = RunScript(dir.Path(), {"validate", "--format=jsonl", "SOUND.DBF"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
}

TEST(StructureCommand, WritesTheFullScreensReportAndJson) {
  TempDir dir;
  dir.CopyFixture("PEOPLE.DBF");
  RunTalvorScript(dir.Path(), "PD{ENTER}{ENTER}");
  ScriptRun run = RunScript(dir.Path(), {"structure", "PEOPLE.DBF"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, dir.Read("TALVOR.TXT"));

  // The header length is 32 + 2 * 32 + 1 = 97 and the record length 1 + 300 + 8 = 309, the 1 being
  // the deletion mark. NAME is wider than the 255 a single length byte can hold, and has to come
  // back as length 300 with 0 decimals.
  dir.Write("T.DBF", MakeTable({"NAME,C,300", "PRICE,N,8,2"}, {{"A", "1"}}));
  run = RunScript(dir.Path(), {"structure", "--format=json", "T.DBF"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "{\"table\":\"T.DBF\",\"id\":3,\"last_update\":\"2026-12-01\",\"records\":1,\"header_length\":97,"
            "\"record_length\":309,\"fields\":[{\"name\":\"NAME\",\"type\":\"C\",\"length\":300,\"decimals\":0},"
            "{\"name\":\"PRICE\",\"type\":\"N\",\"length\":8,\"decimals\":2}]}\n");
}

// Values stored every way a number, a date, a logical and a text may be,
// and what a reader of each format gets for them.
TEST(ExportCommand, TypesEachValueForItsReader) {
  TempDir dir;
  std::string table = MakeTable({"NAME,C,8", "N,N,7,2", "D,D,8", "L,L,1"},
                                {{" a,\"b\"", "  -.50", "20240229", "y"},
                                 {"", "+007", "        ", "?"},
                                 {"x", "1,5", "20241301", "F"},
                                 {"*gone", "****", "00000000", "n"},
                                 {"\x81\x82", "5.", "2024", " "}});
  // Under code page 850 the bytes 81h and 82h of the last record are the letters expected below as
  // UTF-8.
  table[29] = 0x02;  // the language driver of code page 850
  dir.Write("T.DBF", table);
  ScriptRun csv = RunScript(dir.Path(), {"export", "T.DBF"});
  EXPECT_EQ(csv.status, 0) << csv.err;
  // The deleted record is left out unless --deleted asks for it. Numbers are put in plain form:
  // -.50 becomes -0.50, +007 becomes 7 and 1,5 becomes 1.5. The 13th month of 20241301 makes it no
  // date, so its text is passed on unchanged, while a blank date and the logical ? become empty.
  EXPECT_EQ(csv.out,
            "NAME,N,D,L\r\n"
            "\" a,\"\"b\"\"\",-0.50,2024-02-29,true\r\n"
            ",7,,\r\n"
            "x,1.5,20241301,false\r\n"
            "\u00fc\u00e9,5,2024,\r\n");
  ScriptRun json = RunScript(dir.Path(), {"export", "--format=jsonl", "--deleted", "T.DBF"});
  // An empty text stays an empty string, while a number, date or logical without a value becomes
  // null; the asterisks in N and the all-zero date count as such. With --deleted each object also
  // says whether its record was deleted.
  EXPECT_EQ(json.out,
            "{\"NAME\":\" a,\\\"b\\\"\",\"N\":-0.50,\"D\":\"2024-02-29\",\"L\":true,\"_deleted\":false}\n"
            "{\"NAME\":\"\",\"N\":7,\"D\":null,\"L\":null,\"_deleted\":false}\n"
            "{\"NAME\":\"x\",\"N\":1.5,\"D\":\"20241301\",\"L\":false,\"_deleted\":false}\n"
            "{\"NAME\":\"gone\",\"N\":null,\"D\":null,\"L\":false,\"_deleted\":true}\n"
            "{\"NAME\":\"\u00fc\u00e9\",\"N\":5,\"D\":\"2024\",\"L\":null,\"_deleted\":false}\n");
  ScriptRun sql = RunScript(dir.Path(), {"export", "--format=sql", "T.DBF"});
  EXPECT_NE(sql.out.find("CREATE TABLE \"T\" (\"NAME\" VARCHAR(8), \"N\" NUMERIC(7,2), \"D\" DATE, "
                         "\"L\" BOOLEAN);\n"), std::string::npos) << sql.out;
  // A DATE column cannot take the text 20241301, so here the value becomes NULL where CSV and JSON
  // keep the text.
  EXPECT_NE(sql.out.find("INSERT INTO \"T\" VALUES ('x',1.5,NULL,FALSE);\n"), std::string::npos) << sql.out;
}

// A table with a deleted record between two others and a memo field.
std::string MaintainedTable() {
  // The leading * marks BOB as deleted, which gives pack something to remove. A record takes 1 +
  // 10 + 3 = 14 bytes, a figure the repair test counts with.
  return MakeTable({"NAME,C,10", "AGE,N,3,0"}, {{"ALICE", "30"}, {"*BOB", "41"}, {"CAROL", "7"}});
}

// pack, zap and append leave the same files behind as the second menu's
// commands on the same table.
TEST(MaintenanceCommands, LeaveTheFilesTheFullScreenLeaves) {
  struct Case {
    const char* keys;                     // the full screen's keys
    std::vector<std::string> arguments;   // the same on the command line
  };
  const Case cases[] = {
      {"2P", {"pack", "T.DBF"}},
      {"2ZY", {"zap", "--yes", "T.DBF"}},
      {"2A12{ENTER}", {"append", "T.DBF", "12"}},
  };
  for (const Case& c : cases) {
    TempDir screen, script;
    screen.Write("T.DBF", MaintainedTable());
    script.Write("T.DBF", MaintainedTable());
    RunTalvorScript(screen.Path(), c.keys);
    ScriptRun run = RunScript(script.Path(), c.arguments);
    EXPECT_EQ(run.status, 0) << c.keys << ": " << run.err;
    EXPECT_EQ(run.err, "") << c.keys;
    // Without this, a command and a menu key that both did nothing would pass the comparisons that
    // follow.
    EXPECT_NE(script.Read("T.DBF"), MaintainedTable()) << c.keys;
    // Whole files are compared, the last-update date in the header included, so both runs have to
    // see the same date.
    EXPECT_EQ(script.Read("T.DBF"), screen.Read("T.DBF")) << c.keys;
    EXPECT_EQ(script.Read("T.OLD"), screen.Read("T.OLD")) << c.keys;
  }
}

TEST(MaintenanceCommands, KeepABackupAndTheTableUnlessAllowed) {
  TempDir dir;
  dir.Write("T.DBF", MaintainedTable());
  dir.Write("T.OLD", "an older backup");
  ScriptRun run = RunScript(dir.Path(), {"pack", "T.DBF"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "talvor: T.DBF: T.OLD exists; --yes lets it be replaced; left alone\n");
  EXPECT_EQ(dir.Read("T.DBF"), MaintainedTable());
  EXPECT_EQ(dir.Read("T.OLD"), "an older backup");
  run = RunScript(dir.Path(), {"pack", "--yes", "T.DBF"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir.Read("T.OLD"), MaintainedTable());

  run = RunScript(dir.Path(), {"zap", "T.DBF"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--yes"), std::string::npos);
  // Status 2 also answers other refusals, such as pack finding an old backup, so the message has
  // to quote the count to show that the count was the reason.
  for (const char* count : {"0", "1000000", "12x", "-3"}) {
    run = RunScript(dir.Path(), {"append", "T.DBF", count});
    EXPECT_EQ(run.status, 2) << count;
    EXPECT_NE(run.err.find(count), std::string::npos) << run.err;
  }
}

// A write that fails ends with status 3 and the table as it was.
TEST(MaintenanceCommands, AFailedWriteLeavesTheTableAndEndsWithThree) {
  for (const char* command : {"pack", "append", "import"}) {
    TempDir dir;
    dir.Write("T.DBF", MaintainedTable());
    dir.Write("IN.CSV", "NAME\nDORA\n");
    std::vector<std::string> arguments = {command, "T.DBF"};
    if (std::string(command) == "append") arguments.push_back("5");
    if (std::string(command) == "import") arguments.insert(arguments.end(), {"--from", "IN.CSV"});
    // The fault is set before the fork so that the child inherits it. What the child uses up of it
    // does not change the parent's copy, so it has to be cleared here afterwards or it would reach
    // later tests.
    FilesFailNth(FileOpWrite, 1);
    ScriptRun run = RunScript(dir.Path(), arguments);
    FilesFailNth(FileOpWrite, 0);
    EXPECT_EQ(run.status, 3) << command << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(dir.Read("T.DBF"), MaintainedTable()) << command;
    // The temporary file must not stay behind; a missing file reads as an empty string.
    EXPECT_EQ(dir.Read("T.$$$"), "") << command;
  }
}

// A table of every type the import stores, one record deleted.
std::string ImportedTable() {
  return MakeTable({"NAME,C,8", "PRICE,N,7,2", "BORN,D,8", "OK,L,1"},
                   {{"Ann, Jr", "12.50", "19991231", "T"}, {"*Bob", "-3.00", "", "F"}, {"", "", "20240229", " "}});
}

// Everything but the header's last-update date, which a write sets to today.
std::string WithoutDate(std::string table) { return table.replace(1, 3, "   "); }

TEST(ImportCommand, GivesBackTheExportedRecordsInAZappedCopy) {
  TempDir dir;
  dir.Write("T.DBF", ImportedTable());
  // --deleted carries each record's deletion mark into the CSV, without which Bob could not come
  // back as a deleted record.
  ScriptRun exported = RunScript(dir.Path(), {"export", "--deleted", "-o", "T.CSV", "T.DBF"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  ASSERT_EQ(RunScript(dir.Path(), {"zap", "--yes", "T.DBF"}).status, 0);
  ScriptRun dry = RunScript(dir.Path(), {"import", "--dry-run", "T.DBF", "--from", "T.CSV"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  // Read after the dry run and before the real import, so that the later comparison with T.OLD
  // shows the backup to be the table just as the import found it. No T.OLD exists yet, which is
  // why that import needs no --yes.
  std::string zapped = dir.Read("T.DBF");
  EXPECT_EQ(dir.Read("T.OLD"), "");
  ScriptRun run = RunScript(dir.Path(), {"import", "T.DBF", "--from=T.CSV"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The import ends the table with the end-of-file byte 1Ah, which MakeTable does not write, so it
  // is added to the expected side.
  EXPECT_EQ(WithoutDate(dir.Read("T.DBF")), WithoutDate(ImportedTable() + "\x1a"));
  EXPECT_EQ(dir.Read("T.OLD"), zapped);
  // Columns in another order and case, a field left out, typed forms.
  dir.Write("U.CSV", "ok,name\r\nyes,\"Zed \"\"Z\"\"\"\r\n");
  run = RunScript(dir.Path(), {"import", "--yes", "T.DBF", "--from", "U.CSV"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::string table = dir.Read("T.DBF");
  // The last 26 bytes are one record of 25 and the end-of-file byte: a blank deletion mark, NAME
  // padded to 8, 15 blanks for the PRICE (7) and BORN (8) the CSV leaves out, and the T that yes
  // is stored as.
  EXPECT_EQ(table.substr(table.size() - 26), " Zed \"Z\" " + std::string(15, ' ') + "T\x1a");
}

// A row that cannot be stored ends the import with its line, field and
// reason, and the table, its backup and the directory stay as they were.
TEST(ImportCommand, RefusesTheFirstBadValueAndChangesNothing) {
  struct Case {
    const char* csv;
    const char* message;
  };
  const Case cases[] = {
      {"NAME,PRICE\nA,1\nB,x\n", "line 3: field PRICE: not a number that fits the field"},
      {"NAME,PRICE\nA,1\nB,123456\n", "line 3: field PRICE: not a number that fits the field"},
      {"NAME,BORN\nA,2023-02-29\n", "line 2: field BORN: not a date"},
      {"NAME,OK\nA,maybe\n", "line 2: field OK: not a logical value"},
      {"NAME\nABCDEFGHI\n", "line 2: field NAME: longer than the field"},
      {"NAME\n\u0100\n", "line 2: field NAME: a character the table's code page does not have"},
      {"NAME,PRICE\nA,1\nB\n", "line 3: a column is missing"},
      {"NAME,PRICE\nA,1\n\"B,2\n", "line 3: a quoted field is never closed"},
      {"NAME,COLOUR\nA,red\n", "line 1: field COLOUR: names no field of the table"},
      {"", "no header row"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("T.DBF", ImportedTable());
    dir.Write("T.OLD", "an older backup");
    dir.Write("IN.CSV", c.csv);
    // --yes is given because T.OLD exists; the refusal then has to come from the CSV and not from
    // the backup.
    ScriptRun run = RunScript(dir.Path(), {"import", "--yes", "T.DBF", "--from", "IN.CSV"});
    EXPECT_EQ(run.status, 2) << c.csv;
    EXPECT_EQ(run.err, std::string("talvor: IN.CSV: ") + c.message + "\n") << c.csv;
    EXPECT_EQ(dir.Read("T.DBF"), ImportedTable()) << c.csv;
    EXPECT_EQ(dir.Read("T.OLD"), "an older backup") << c.csv;
    EXPECT_EQ(dir.Read("T.$$$"), "") << c.csv;
  }
  TempDir dir;
  dir.Write("T.DBF", ImportedTable());
  ScriptRun run = RunScript(dir.Path(), {"import", "T.DBF", "--from", "NOSUCH.CSV"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "talvor: NOSUCH.CSV: no such file\n");
  run = RunScript(dir.Path(), {"import", "T.DBF"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--from"), std::string::npos);
}

// Each damage repair mends gives back the sound table, says what it
// changed on standard output and keeps the damaged one as .OLD.
TEST(RepairCommand, MendsTheHeaderAndTheEndAndKeepsTheDamagedTable) {
  const std::string sound = MaintainedTable() + "\x1a";
  // Taking off the end-of-file byte and three records of 14 bytes leaves the header's length, 97.
  // The byte before that offset, at 96, is the 0Dh that ends the field descriptors.
  const size_t records = sound.size() - 1 - 3 * 14;  // where the records start
  std::string noTerminator = sound;
  noTerminator[records - 1] = ' ';
  struct Case {
    std::string damaged;
    std::string told;      // the line of standard output
    std::string mended;    // the table afterwards
  };
  // In the last case 5 bytes are cut: the end-of-file byte and 4 of CAROL's record, leaving 10 of
  // its 14. The mended table drops all 15 bytes, counts 2 records and gets a new end-of-file byte.
  // That repair tells two lines, so the second one carries its own T.DBF prefix.
  const Case cases[] = {
      {WithRecordCount(sound, 9), "the record count 9 set to 3, the whole records the file holds", sound},
      {WithRecordCount(sound, 2), "the record count 2 set to 3, the whole records the file holds", sound},
      {sound.substr(0, sound.size() - 1), "the end-of-file byte was missing: added", sound},
      {sound + "\x1a", "2 end-of-file bytes: one kept", sound},
      {noTerminator, "the 0Dh after the field descriptors was missing: written", sound},
      {sound.substr(0, sound.size() - 5),
       "a partial last record of 10 bytes: cut (kept in the backup)\nT.DBF: the record count 3 set to 2, the "
       "whole records the file holds", WithRecordCount(sound.substr(0, sound.size() - 15), 2) + "\x1a"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("T.DBF", c.damaged);
    ScriptRun run = RunScript(dir.Path(), {"repair", "T.DBF"});
    EXPECT_EQ(run.status, 0) << c.told << ": " << run.err;
    EXPECT_EQ(run.out, "T.DBF: " + c.told + "\n");
    EXPECT_EQ(dir.Read("T.DBF"), c.mended) << c.told;
    EXPECT_EQ(dir.Read("T.OLD"), c.damaged) << c.told;
  }
  TempDir dir;
  dir.Write("T.DBF", sound);
  ScriptRun run = RunScript(dir.Path(), {"repair", "T.DBF"});
  EXPECT_EQ(run.out, "T.DBF: nothing to repair\n");
  EXPECT_EQ(dir.Read("T.OLD"), "");
  std::string damaged = WithRecordCount(sound, 9);
  // The length byte is at offset 16 of the first descriptor, which follows the 32 bytes of the
  // header's start. The lengths now give 1 + 11 + 3 = 15 against a record length of 14. The wrong
  // count of 9 could be mended by itself, but must be left alone too.
  damaged[32 + 16] = 11;  // the first field one byte longer: the lengths no longer make up the record
  dir.Write("T.DBF", damaged);
  run = RunScript(dir.Path(), {"repair", "--yes", "T.DBF"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "talvor: T.DBF: the field descriptors are damaged; nothing changed\n");
  EXPECT_EQ(dir.Read("T.DBF"), damaged);
}

// What a refused command line or file gets: one line on standard error
// naming what was wrong, nothing on standard output, and its status.
TEST(ScriptCommands, RefuseBadArgumentsAndFilesInOneLine) {
  TempDir dir;
  dir.CopyFixture("LUX.DBF");
  ASSERT_EQ(mkdir(dir.File("DIR.DBF").c_str(), 0755), 0);
  // Opening a pipe that has no writer for reading would block, and RunScript would wait for the
  // child without end, so the command has to find out what the file is before opening it that way.
  ASSERT_EQ(mkfifo(dir.File("PIPE.DBF").c_str(), 0644), 0);
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string named;
  };
  // An output file that cannot be made counts as a failed write and ends with 3; the other cases
  // are refusals with 2.
  const Case cases[] = {
      {{"validate"}, 2, "no table named"},
      {{"validate", "--bogus", "LUX.DBF"}, 2, "--bogus"},
      {{"validate", "--format=xml", "LUX.DBF"}, 2, "xml"},
      {{"structure", "--format"}, 2, "--format"},
      {{"export", "LUX.DBF", "LUX.DBF"}, 2, "too many"},
      {{"validate", "-o"}, 2, "-o"},
      {{"validate", "NOSUCH.DBF"}, 2, "NOSUCH.DBF: no such file"},
      {{"structure", "nodir/LUX.DBF"}, 2, "nodir/LUX.DBF: no such directory"},
      {{"validate", "DIR.DBF"}, 2, "DIR.DBF: is a directory"},
      {{"validate", "PIPE.DBF"}, 2, "PIPE.DBF: not a regular file"},
      {{"validate", "-o", "nodir/OUT.TXT", "LUX.DBF"}, 3, "nodir/OUT.TXT"},
  };
  for (const Case& c : cases) {
    ScriptRun run = RunScript(dir.Path(), c.arguments);
    std::string what = c.arguments[0] + " " + c.arguments.back();
    EXPECT_EQ(run.status, c.status) << what;
    EXPECT_EQ(run.out, "") << what;
    // rfind with position 0 can match just at the start, so this tests for a prefix.
    EXPECT_EQ(run.err.rfind("talvor", 0), 0u) << what << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << what << ": " << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << what << ": " << run.err;
  }
}

TEST(ScriptCommands, AnswerHelpOnStandardOutput) {
  TempDir dir;
  ScriptRun all = RunScript(dir.Path(), {"--help"});
  EXPECT_EQ(all.status, 0);
  for (const char* name : {"validate", "structure", "export", "import", "pack", "zap", "append", "repair"}) {
    // The blank after the name makes sure the whole command name is listed, not a longer word that
    // begins with it.
    EXPECT_NE(all.out.find(std::string("talvor ") + name + " "), std::string::npos) << name;
    ScriptRun one = RunScript(dir.Path(), {name, "--help"});
    EXPECT_EQ(one.status, 0) << name;
    EXPECT_EQ(one.out.rfind(std::string("Usage: talvor ") + name, 0), 0u) << one.out;
    EXPECT_EQ(one.err, "");
  }
}

}  // namespace
