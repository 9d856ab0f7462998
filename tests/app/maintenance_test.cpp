// The second menu's maintenance commands as a user meets them: the append,
// delete and zap questions, the backup question over tagged tables, and
// every failure's message with the table's file left whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app_support.h"
#include "platform/files.h"
#include "support/faults.h"
#include "support/golden.h"
#include "tables/restructure_support.h"

namespace {

using structures_test::MakeUnwritable;
using structures_test::MakeWritable;
using structures_test::SplitTable;
using structures_test::TableBytes;
using Bytes = std::string;

const char* FirstMenuRow21 = " EDIT-(<N>ame <H>eader <F>ields) <S>how Struct, <M>ask Files, <W>rite Struct  ";

// Three records, the second deleted, a memo field when withMemo.
Bytes ThreeRecords(bool withMemo) {
  Bytes table = withMemo ? MakeTable({"NAME,C,8", "NOTE,M,10"}, {{"ANN", ""}, {"*BOB", ""}, {"CARL", ""}})
                         : MakeTable({"NAME,C,8"}, {{"ANN"}, {"*BOB"}, {"CARL"}});
  if (withMemo) table[0] = '\x83';
  return table;
}

// A directory with T.DBF (and its memo file) and the distinct colours.
void MakeTableDirectory(TempDir& dir, const Bytes& table) {
  dir.Write("T.DBF", table);
  dir.Write("T.DBT", "memo blocks");
  dir.Write("TALVOR.CLR", DistinctColourFile());
  SetFileDate(dir.File("T.DBF"), 2026, 12, 1);  // shown in the list
}

bool Exists(const TempDir& dir, const std::string& name) {
  return std::filesystem::exists(dir.File(name));
}

TEST(Maintenance, AppendQuestionWindow) {
  TempDir dir;
  MakeTableDirectory(dir, ThreeRecords(false));
  RunResult run = RunTalvorScript(dir.Path(), "2A{SNAP}4{SNAP}{ENTER}");
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  ExpectRecordedScreen("append_question", run.shots[0], dir);
  EXPECT_EQ(run.shots[0].Text(3, 22, 20), "Records To Append : ");
  EXPECT_EQ(run.shots[0].Attribute(3, 22), SlotColour(SpecialWindow));
  EXPECT_EQ(run.shots[1].Text(23, 22, 6), "4     ");
  EXPECT_EQ(run.shots[1].Attribute(23, 22), SlotColour(SpecialWindowHighlighted));
  EXPECT_NE(run.shots[1].look, CursorHidden);
}

// What is typed decides the count, whatever key ends the entry; the first
// menu follows in every case.
TEST(Maintenance, AppendCounts) {
  struct Case { const char* typed; uint32_t records; };
  const Case cases[] = {
      {"7{ENTER}", 10}, {"5{ESC}", 8}, {" 2{ENTER}", 5}, {"0{ENTER}", 3},
      {"-4{ENTER}", 3}, {"X{ENTER}", 3}, {"{ENTER}", 3}, {"{ESC}", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TempDir dir;
    const Bytes original = ThreeRecords(false);
    MakeTableDirectory(dir, original);
    RunResult run = RunTalvorScript(dir.Path(), std::string("2A") + c.typed + "{SNAP}");
    ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
    EXPECT_EQ(run.shots[0].Text(1, 21, 78), FirstMenuRow21);
    const Bytes after = dir.Read("T.DBF");
    structures_test::TableBytes parts = SplitTable(after);
    EXPECT_EQ(parts.recordCount, c.records);
    if (c.records == 3) {
      EXPECT_EQ(after, original);
    } else {
      EXPECT_EQ(after.size(), original.size() + (c.records - 3) * parts.recordLength);
      EXPECT_EQ(parts.records.back(), Bytes(parts.recordLength, ' '));
    }
  }
}

// Only Y or y goes on; every other key, ESC included, shows the first menu.
TEST(Maintenance, DeleteAndZapAskFirst) {
  struct Case { const char* command; const char* key; bool runs; };
  const Case cases[] = {
      {"D", "Y", true}, {"D", "y", true}, {"D", "N", false}, {"D", "{ESC}", false},
      {"Z", "y", true}, {"Z", "x", false}, {"Z", "{ENTER}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.key);
    TempDir dir;
    const Bytes original = ThreeRecords(true);
    MakeTableDirectory(dir, original);
    RunResult run = RunTalvorScript(dir.Path(), std::string("2") + c.command + "{SNAP}" + c.key + "{SNAP}");
    ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
    EXPECT_EQ(run.shots[0].Text(19, 12, 36), *c.command == 'D' ? "DELETE DBF FILE(S)!! Continue? (Y/N)"
                                                                : "   ZAP DBF FILE(S)!! Continue? (Y/N)");
    EXPECT_EQ(run.shots[1].Text(1, 21, 78), FirstMenuRow21);
    if (!c.runs) {
      EXPECT_EQ(dir.Read("T.DBF"), original);
      EXPECT_EQ(dir.Read("T.DBT"), "memo blocks");
    } else if (*c.command == 'D') {
      EXPECT_FALSE(Exists(dir, "T.DBF"));
      EXPECT_FALSE(Exists(dir, "T.DBT"));
      EXPECT_EQ(PaneName(run.shots[1], 0), "");  // the list was read again
    } else {
      EXPECT_EQ(SplitTable(dir.Read("T.DBF")).recordCount, 0u);
      EXPECT_EQ(dir.Read("T.DBT").size(), 512u);
    }
  }
}

TEST(Maintenance, DeleteQuestionWindow) {
  TempDir dir;
  MakeTableDirectory(dir, ThreeRecords(false));
  RunResult run = RunTalvorScript(dir.Path(), "2D{SNAP}N");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  ExpectRecordedScreen("delete_question", run.shots[0], dir);
}

// Tagged tables are packed in list order; No to one backup question skips
// only that table.
TEST(Maintenance, PackOverTaggedTablesAsksAboutEachBackup) {
  TempDir dir;
  dir.Write("TALVOR.CLR", DistinctColourFile());
  const Bytes original = ThreeRecords(false);
  for (const char* name : {"A.DBF", "B.DBF", "C.DBF"}) dir.Write(name, original);
  dir.Write("B.OLD", "older backup");
  // Snapshots are taken while the run looks for ESC after each table (the
  // key it reads there is a spare), and at B's backup question.
  RunResult run = RunTalvorScript(dir.Path(), "{CTRL-T}2P{SNAP}~{SNAP}N{SNAP}~{SNAP}~{SNAP}");
  ASSERT_EQ(run.shots.size(), 5u) << run.Describe();
  EXPECT_EQ(run.shots[0].Text(2, 22, 20), "Packing : A.DBF     ");
  EXPECT_EQ(run.shots[1].Text(2, 22, 18), " DUPLICATE FILES! ");
  EXPECT_EQ(run.shots[1].Text(2, 23, 48), "B.OLD Already Exists, Okay To Continue? (Y/N)   ");
  EXPECT_EQ(run.shots[2].Text(2, 22, 20), "Packing : B.DBF     ");
  EXPECT_EQ(run.shots[3].Text(2, 22, 20), "Packing : C.DBF     ");
  EXPECT_EQ(run.shots[4].Text(1, 21, 78), FirstMenuRow21);
  for (const char* name : {"A", "C"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(dir.Read(std::string(name) + ".OLD"), original);
    structures_test::TableBytes packed = SplitTable(dir.Read(std::string(name) + ".DBF"));
    ASSERT_EQ(packed.records.size(), 2u);
    EXPECT_EQ(packed.records[1], " CARL    ");
  }
  EXPECT_EQ(dir.Read("B.DBF"), original);
  EXPECT_EQ(dir.Read("B.OLD"), "older backup");
  // The list was read again; the backups are not tables.
  EXPECT_EQ(PaneName(run.shots[4], 0), "A.DBF");
  EXPECT_EQ(PaneName(run.shots[4], 3), "");
}

// A table whose header disagrees with its file is packed or restructured
// only after " DAMAGED TABLE " asks, naming what disagrees; N leaves it as
// it is.  After Y the new table holds the records the file holds (a cut
// last one padded with blanks, which the independent reader reads), and a
// message says how many were copied when fewer than the file holds, and
// where the original is.
TEST(Maintenance, DamagedTablesAskBeforePackOrRestructure) {
  const Bytes sound = MakeTable({"NAME,C,8", "AGE,N,3,0"}, {{"ANN", "31"}, {"BOB", "42"}, {"CARL", "53"}, {"DORA", "64"}});
  const TableBytes parts = SplitTable(sound);
  struct Case {
    const char* what;
    Bytes table;
    const char* question;
    uint32_t copied;     // records in the new table
    const char* after;   // the message after the copy, or ""
  };
  auto withCount = [&](uint32_t count) { return WithRecordCount(sound, count); };
  Bytes zeroLength = sound;
  zeroLength[10] = zeroLength[11] = '\0';
  const Bytes cut = sound.substr(0, parts.headerLength + 3 * parts.recordLength + 5);  // " DORA" of record 4
  const Case cases[] = {
      {"count half the records", withCount(2), "Header Says 2 Records, File Holds 4. Continue? (Y/N)", 2,
       "2 Of 4 Records Copied, Original Kept In T.OLD"},
      {"count far above", withCount(4000000000u) + "\x1A",
       "Header Says 4000000000 Records, File Holds 4. Continue? (Y/N)", 4, ""},
      {"record length 0", zeroLength, "Header Says Records Of 0 Bytes, Fields Make 12. Continue? (Y/N)", 0,
       "0 Records Copied, Original Kept In T.OLD"},
      {"cut inside the last record", cut, "File Ends Inside Record 4, Padded With Blanks. Continue? (Y/N)", 4, ""},
  };
  const char* const operations[] = {"2P", "F{DOWN}{ENTER}{ENTER}5{ENTER}{ENTER}{ESC}WR{ENTER}Y{ENTER}"};
  for (const Case& c : cases) {
    for (const char* operation : operations) {
      for (char answer : {'N', 'Y'}) {
        SCOPED_TRACE(std::string(c.what) + ", " + operation + ", " + answer);
        TempDir dir;
        dir.Write("T.DBF", c.table);
        RunResult run = RunTalvorScript(dir.Path(), std::string(operation) + "{SNAP}" + answer + "{SNAP}~~");
        ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
        EXPECT_EQ(run.shots[0].Text(2, 22, 15), " DAMAGED TABLE ") << run.shots[0].Dump();
        EXPECT_EQ(run.shots[0].Text(2, 23, std::strlen(c.question)), c.question) << run.shots[0].Dump();
        if (answer == 'N') {
          EXPECT_EQ(dir.Read("T.DBF"), c.table);
          EXPECT_FALSE(Exists(dir, "T.OLD"));
          continue;
        }
        EXPECT_EQ(dir.Read("T.OLD"), c.table);
        structures_test::TableBytes result = SplitTable(dir.Read("T.DBF"));
        EXPECT_EQ(result.recordCount, c.copied);
        EXPECT_EQ(result.records.size(), c.copied);
        if (c.table == cut) {
          EXPECT_EQ(result.records.back().substr(0, 9), " DORA    ");  // blanks where the file ended
          EXPECT_EQ(RunPython("import dbfread\n"
                              "print([r['NAME'] for r in dbfread.DBF('" + dir.File("T.DBF") + "')])\n"),
                    "['ANN', 'BOB', 'CARL', 'DORA']\n");
        }
        std::string after = run.shots[1].Text(2, 23, 76);
        if (*c.after != '\0') {
          EXPECT_EQ(after.substr(0, std::strlen(c.after)), c.after) << run.shots[1].Dump();
        } else {
          EXPECT_EQ(after.find("Copied"), std::string::npos) << run.shots[1].Dump();
        }
      }
    }
  }
}

// A table that is a symbolic link is packed or zapped where the link
// points: the link stays and leads to the result, the backup beside it.
TEST(Maintenance, PackAndZapOfALinkedTableKeepTheLink) {
  const Bytes original = ThreeRecords(false);
  for (bool zap : {false, true}) {
    SCOPED_TRACE(zap ? "zap" : "pack");
    TempDir dir;
    std::filesystem::create_directory(dir.File("data"));
    dir.Write("data/REAL.DBF", original);
    ASSERT_EQ(symlink("data/REAL.DBF", dir.File("T.DBF").c_str()), 0);
    RunResult run = RunTalvorScript(dir.Path(), zap ? "2ZY{SNAP}" : "2P~{SNAP}");
    ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
    EXPECT_FALSE(ShowedError(run)) << run.Describe();
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("T.DBF")));
    EXPECT_FALSE(Exists(dir, "T.OLD"));
    EXPECT_EQ(Exists(dir, "data/REAL.OLD"), !zap);
    if (!zap) {
      EXPECT_EQ(dir.Read("data/REAL.OLD"), original);
    }
    structures_test::TableBytes now = SplitTable(dir.Read("T.DBF"));
    ASSERT_EQ(now.records.size(), zap ? 0u : 2u);
    if (!zap) {
      EXPECT_EQ(now.records[1], " CARL    ");
    }
  }
}

// Tables whose names differ only in case are each packed or zapped on their
// own: the table renamed away or deleted is made again under its own name,
// never written over a twin that now answers to that name.
TEST(Maintenance, TablesDifferingOnlyInCaseKeepTheirOwnRecords) {
  const Bytes upper = ThreeRecords(false);
  const Bytes mixed = MakeTable({"CITY,C,6"}, {{"*ROME"}, {"OSLO"}});
  const Bytes lower = MakeTable({"CODE,N,3"}, {{"7"}, {"8"}, {"*9"}, {"10"}});
  struct Case { const char* script; const char* zapped; } cases[] = {
      {"{CTRL-T}2P~~~", nullptr},  // spare keys: the run looks for ESC after each table
      {"2ZY", "A.DBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    TempDir dir;
    dir.Write("TALVOR.CLR", DistinctColourFile());
    dir.Write("A.DBF", upper);
    dir.Write("a.DBF", mixed);
    dir.Write("a.dbf", lower);
    RunResult run = RunTalvorScript(dir.Path(), std::string(c.script) + "{SNAP}");
    ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
    const char* names[] = {"A.DBF", "a.DBF", "a.dbf"};
    const char* backups[] = {"A.OLD", "a.OLD", "a.old"};
    const Bytes* originals[] = {&upper, &mixed, &lower};
    const size_t kept[] = {2, 1, 3};
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(names[i]);
      structures_test::TableBytes now = SplitTable(dir.Read(names[i]));
      if (c.zapped == nullptr) {
        EXPECT_EQ(dir.Read(backups[i]), *originals[i]);
        EXPECT_EQ(now.records.size(), kept[i]);
        EXPECT_EQ(now.recordLength, SplitTable(*originals[i]).recordLength);  // its own layout
      } else if (std::string(names[i]) == c.zapped) {
        EXPECT_EQ(now.recordCount, 0u);
      } else {
        EXPECT_EQ(dir.Read(names[i]), *originals[i]);
      }
    }
  }
}

// A table whose memo file or backup is missing never takes its case twin's:
// delete, zap and pack of A.DBF leave a.dbf's memo file and backup alone.
TEST(Maintenance, ATablesTwinKeepsItsMemoFileAndBackup) {
  for (const char* script : {"2DY", "2ZY", "2P"}) {
    SCOPED_TRACE(script);
    TempDir dir;
    dir.Write("TALVOR.CLR", DistinctColourFile());
    dir.Write("A.DBF", ThreeRecords(true));
    dir.Write("a.dbf", ThreeRecords(true));
    dir.Write("a.dbt", "twin memo");
    dir.Write("a.old", "twin backup");
    RunResult run = RunTalvorScript(dir.Path(), std::string(script) + "{SNAP}");
    ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
    EXPECT_EQ(run.shots[0].Text(1, 21, 78), FirstMenuRow21);  // no backup question came
    EXPECT_EQ(dir.Read("a.dbf"), ThreeRecords(true));
    EXPECT_EQ(dir.Read("a.dbt"), "twin memo");
    EXPECT_EQ(dir.Read("a.old"), "twin backup");
  }
}

// With no table in the list there is nothing to work on: every command
// ends at the first menu and makes no file.
TEST(Maintenance, EmptyDirectoryHasNothingToWorkOn) {
  for (const char* script : {"P", "A3{ENTER}", "DY", "ZY"}) {
    SCOPED_TRACE(script);
    TempDir dir;
    dir.Write("TALVOR.CLR", DistinctColourFile());
    RunResult run = RunTalvorScript(dir.Path(), std::string("2") + script + "{SNAP}");
    ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
    EXPECT_EQ(run.shots[0].Text(1, 21, 78), FirstMenuRow21);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()), 1);
  }
}

// One failure of a file operation (or of the free space) during a command.
struct Failure {
  const char* name;
  bool withMemo;         // the table has a memo field (id 83h)
  const char* script;    // keys after the second menu is shown
  FileOperation operation;
  int nth;
  int secondNth;         // a second failure of FileOpRename, 0 for none
  int64_t freeBytes;     // the free space reported; -1 the real figure, -2 the query fails
  const char* message;   // on row 23 of the ERROR box
  bool tableWhole;       // T.DBF still holds the original
};

void ExpectMessage(const RunResult& run, const Failure& c) {
  ASSERT_GE(run.shots.size(), 1u) << run.Describe();
  const ScreenShot& shot = run.shots[0];
  EXPECT_EQ(shot.Text(2, 22, 22), " ERROR, Press any key ");
  std::string shown = shot.Text(2, 23, 77);
  EXPECT_EQ(shown.substr(0, shown.find_last_not_of(' ') + 1), c.message);
}

TEST(Maintenance, EveryFailureIsNamedAndLeavesTheTableWhole) {
  const int64_t small = 10;  // below any table's size
  const Failure cases[] = {
      {"pack: free space unknown", false, "P{SNAP} ", FileOpCount, 0, 0, -2,
       "Error Getting Available Disk Space.", true},
      {"pack: too little space", false, "P{SNAP} ", FileOpCount, 0, 0, small,
       "Not Enough Disk Space To Create Pack File Backup.", true},
      {"pack: rename refused", false, "P{SNAP} ", FileOpRename, 1, 0, -1,
       "Pack Failed, Table Left Unchanged.", true},
      {"pack: new table not created", false, "P{SNAP} ", FileOpCreate, 1, 0, -1,
       "Unable To Open Destination File Before Pack.", true},
      {"pack: flush fails", false, "P{SNAP} ", FileOpSync, 1, 0, -1,
       "Pack Failed, Table Left Unchanged.", true},
      {"pack: flush fails, no way back", false, "P{SNAP} ", FileOpSync, 1, 2, -1,
       "Pack Failed, Original Data Kept In T.OLD", false},
      {"append: free space unknown", false, "A3{ENTER}{SNAP} ", FileOpCount, 0, 0, -2,
       "Error Getting Available Disk Space.", true},
      {"append: too little space", false, "A3{ENTER}{SNAP} ", FileOpCount, 0, 0, small,
       "Not Enough Disk Space To Extend DBF File.", true},
      {"append: length not set", false, "A3{ENTER}{SNAP} ", FileOpSetLength, 1, 0, -1,
       "Unable To Extend DBF File.", true},
      {"append: flush fails", false, "A3{ENTER}{SNAP} ", FileOpSync, 1, 0, -1,
       "Unable To Extend DBF File.", true},
      {"delete: table stays", true, "DY{SNAP} ", FileOpDelete, 1, 0, -1,
       "Unable To Delete T.DBF.", true},
      {"delete: memo stays", true, "DY{SNAP} ", FileOpDelete, 2, 0, -1,
       "Unable To Delete T.DBT.", false},
      {"zap: memo stays", true, "ZY{SNAP} ", FileOpDelete, 2, 0, -1,
       "Unable To Delete T.DBT.", false},
      {"zap: table not made again", false, "ZY{SNAP} ", FileOpCreate, 1, 0, -1,
       "Unable To Create T.DBF.", false},
      {"zap: memo not made again", true, "ZY{SNAP} ", FileOpCreate, 1, 0, -1,
       "Unable To Create T.DBT.", false},
  };
  for (const Failure& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const Bytes original = ThreeRecords(c.withMemo);
    MakeTableDirectory(dir, original);
    RunOptions options;
    options.freeBytes = c.freeBytes >= 0 ? c.freeBytes : -1;
    FilesFailFreeBytes(c.freeBytes == -2);
    if (c.operation != FileOpCount) FilesFailNth(c.operation, c.nth);
    if (c.secondNth != 0) FilesFailNth(FileOpRename, c.secondNth);
    RunResult run = RunTalvorScript(dir.Path(), std::string("2") + c.script, options);
    for (int op = 0; op < FileOpCount; ++op) FilesFailNth(FileOperation(op), 0);
    FilesFailFreeBytes(false);
    ExpectMessage(run, c);
    if (c.tableWhole) {
      EXPECT_EQ(dir.Read("T.DBF"), original);
      EXPECT_FALSE(Exists(dir, "T.OLD"));
    }
    if (c.secondNth != 0) {
      EXPECT_EQ(dir.Read("T.OLD"), original);
    }
  }
}

// Failures that come only after the command has loaded the table: the
// fault is armed when the command's key is typed.
TEST(Maintenance, FailuresAfterTheLoadAreNamed) {
  struct Case {
    const char* name;
    const char* script;     // keys after the second menu is shown
    FileOperation operation;
    int nth;                // counted from {ARM}: the table is loaded twice first
    const char* message;
  };
  const Case cases[] = {
      {"pack: the backup does not open", "{ARM}P{SNAP} ", FileOpOpen, 3,
       "Unable To Open Source File Before Pack."},
      {"append: the table does not open", "{ARM}A3{ENTER}{SNAP} ", FileOpOpen, 3,
       "Unable To Open DBF File For Append."},
      {"pack: the backup name is a directory", "PY{SNAP} ", FileOpCount, 0, "Unable To Delete T.OLD."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const Bytes original = ThreeRecords(false);
    MakeTableDirectory(dir, original);
    if (c.operation == FileOpCount) std::filesystem::create_directory(dir.File("T.OLD"));
    RunOptions options;
    options.armedOperation = c.operation;
    options.armedNth = c.nth;
    RunResult run = RunTalvorScript(dir.Path(), std::string("2") + c.script, options);
    ExpectMessage(run, {"", false, "", FileOpCount, 0, 0, -1, c.message, true});
    EXPECT_EQ(dir.Read("T.DBF"), original);
    EXPECT_EQ(Exists(dir, "T.OLD"), c.operation == FileOpCount);
  }
}

// A table that cannot be deleted is named, and the run goes on with the
// next tagged table.
TEST(Maintenance, AFailedDeleteOrZapDoesNotStopTheRun) {
  for (bool zap : {false, true}) {
    SCOPED_TRACE(zap ? "zap" : "delete");
    TempDir dir;
    dir.Write("TALVOR.CLR", DistinctColourFile());
    const Bytes original = ThreeRecords(false);
    for (const char* name : {"A.DBF", "B.DBF", "C.DBF"}) dir.Write(name, original);
    FilesFailNth(FileOpDelete, 1);
    RunResult run = RunTalvorScript(dir.Path(), std::string("{CTRL-T}2") + (zap ? "Z" : "D") + "Y{SNAP} ");
    FilesFailNth(FileOpDelete, 0);
    ExpectMessage(run, {"", false, "", FileOpCount, 0, 0, -1, "Unable To Delete A.DBF.", true});
    EXPECT_EQ(dir.Read("A.DBF"), original);
    for (const char* name : {"B.DBF", "C.DBF"}) {
      SCOPED_TRACE(name);
      if (zap) {
        EXPECT_EQ(SplitTable(dir.Read(name)).recordCount, 0u);
      } else {
        EXPECT_FALSE(Exists(dir, name));
      }
    }
  }
}

TEST(Maintenance, ReadOnlyTableIsLeftAlone) {
  for (const char* script : {"P{SNAP} ", "A2{ENTER}{SNAP} ", "DY{SNAP} ", "ZY{SNAP} "}) {
    SCOPED_TRACE(script);
    TempDir dir;
    const Bytes original = ThreeRecords(false);
    MakeTableDirectory(dir, original);
    if (!MakeUnwritable(dir.File("T.DBF"))) GTEST_SKIP() << "no way to make a file read-only here";
    RunResult run = RunTalvorScript(dir.Path(), std::string("2") + script);
    MakeWritable(dir.File("T.DBF"));
    ExpectMessage(run, {"", false, script, FileOpCount, 0, 0, -1, "DBF File Is Read-Only.", true});
    EXPECT_EQ(dir.Read("T.DBF"), original);
    EXPECT_FALSE(Exists(dir, "T.OLD"));
  }
}

// Every file call of a pack failing in turn (once, then for good): the
// table is whole under its name or in T.OLD, the failure is shown, and no
// file is left open.  Counting starts at the answer to the backup
// question, after the table was loaded.
TEST(Maintenance, PackSurvivesEveryFailingFileCall) {
  const Bytes original = ThreeRecords(true);
  FaultScenario scenario;
  scenario.script = "2P{ARM}Y";
  scenario.originals = {"T.DBF"};
  scenario.completed = [&](const TempDir& dir) {
    return dir.Read("T.OLD") == original && SplitTable(dir.Read("T.DBF")).records.size() == 2;
  };
  FaultFigures figures = InjectFaults(
      [&](TempDir& dir) {
        MakeTableDirectory(dir, original);
        dir.Write("T.OLD", "older backup");
      },
      scenario);
  EXPECT_GT(figures.runs, 10);
}

// The original's header and records, unchanged at the start of the file:
// when every file call fails from some write on, an append cannot cut
// the file back, but the table still counts only the records it holds.
bool StillCountsItsOwnRecords(const TempDir& dir) {
  static const Bytes original = ThreeRecords(true);
  const structures_test::TableBytes parts = SplitTable(original);
  const size_t held = parts.headerLength + parts.recordCount * parts.recordLength;
  return dir.Read("T.DBF").compare(0, held, original, 0, held) == 0;
}

// Append, delete and zap under every failing file call in turn: an append
// that did not finish leaves the table as it was, and no failure of the
// three goes unsaid (delete and zap keep no copy, so nothing survives them
// but the message).
TEST(Maintenance, AppendDeleteAndZapShowEveryFailingFileCall) {
  struct Case {
    const char* name;
    const char* script;
    std::vector<std::string> originals;
    bool (*partial)(const TempDir&);
  };
  const Case cases[] = {
      {"append", "2A3{ARM}{ENTER}    ", {"T.DBF", "T.DBT"}, StillCountsItsOwnRecords},
      {"delete", "2D{ARM}Y    ", {}, nullptr},
      {"zap", "2Z{ARM}Y    ", {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultScenario scenario;
    scenario.script = c.script;
    scenario.originals = c.originals;
    if (c.partial != nullptr) scenario.partial = c.partial;
    FaultFigures figures = InjectFaults(
        [](TempDir& dir) { MakeTableDirectory(dir, ThreeRecords(true)); }, scenario);
    EXPECT_GT(figures.runs, 3);
  }
}

}  // namespace
