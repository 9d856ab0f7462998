// Memo fields in the browse window: the editor passes their pointers by, and
// M shows the text (or a dump of binary data) they point at, or why not.
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include "platform/files.h"
#include "records_support.h"
#include "support/golden.h"

namespace {

const std::vector<std::string> NoteFields = {"NAME,C,10", "BODY,M,10", "AMT,N,8,2"};

// A dBASE III memo file: its header block, then each text in blocks of its
// own, ended with 1Ah 1Ah.
std::string Dbase3Memo(const std::vector<std::string>& texts) {
  std::string memo(512, '\0');
  std::string body;
  for (const std::string& text : texts) {
    std::string block = text + "\x1a\x1a";
    block.resize((block.size() + 511) / 512 * 512, '\0');
    body += block;
  }
  uint32_t next = uint32_t(1 + body.size() / 512);
  for (int i = 0; i < 4; ++i) memo[i] = char(next >> (8 * i));
  return memo + body;
}

// A table with memos: the id byte says so.
std::string MemoTable(const std::vector<std::vector<std::string>>& records) {
  std::string table = MakeTable(NoteFields, records);
  table[0] = char(0x83);
  return table;
}

const std::string LongText =
    "The first line of the memo.\r\n"
    "A paragraph long enough to be wrapped at a word boundary before the window's right "
    "edge, and then once more, since a memo is written as the user typed it without any "
    "line ends of its own.\x8d\nA soft return above.\r\n\r\nThe last line.";

void WriteNotes(TempDir& dir) {
  dir.Write("NOTES.DBF", MemoTable({{"ANN", "         1", "3.00"},
                                    {"BOB", "", "4.00"},
                                    {"CAT", "        57", "5.00"},
                                    {"DAN", "see memo 1", "6.00"}}));
  dir.Write("NOTES.DBT", Dbase3Memo({LongText}));
}

// The browse window on NOTES.DBF with all three fields selected.
std::string BrowseNotes() { return OpenBrowse({0, 1, 2}); }

TEST(MemoEditing, TheEditorPassesMemoFieldsBy) {
  struct Case {
    std::string keys;
    std::vector<std::string> record;
  } cases[] = {
      // ENTER on NAME goes on to AMT: the pointer is never typed over.
      {"EBOB{ENTER}" + Repeat("{DEL}", 8) + "7{ENTER}Y", {"BOB", "         1", "7.00"}},
      // Left from AMT comes back to NAME.
      {"E{ENTER}{LEFT}Z{ENTER}{ENTER}Y", {"ZNN", "         1", "3.00"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteNotes(dir);
    std::string before = dir.Read("NOTES.DBT");
    RunResult run = RunTalvorScript(dir.Path(), BrowseNotes() + c.keys);
    std::string want = MemoTable({c.record,
                                  {"BOB", "", "4.00"},
                                  {"CAT", "        57", "5.00"},
                                  {"DAN", "see memo 1", "6.00"}});
    EXPECT_EQ(dir.Read("NOTES.DBF").substr(32), want.substr(32)) << c.keys << run.Describe();
    EXPECT_EQ(dir.Read("NOTES.DBT"), before);
  }
}

// A stand-in for the user's editor: a script that notes the file's mode and
// name, then writes the text given (printf format) over it; status at the end.
std::string EditorScript(const TempDir& dir, const std::string& text, int status = 0) {
  return "#!/bin/sh\nstat -c %a \"$1\" > '" + dir.File("mode") + "'\necho \"$1\" > '" +
         dir.File("path") + "'\nprintf '" + text + "' > \"$1\"\nexit " + std::to_string(status) +
         "\n";
}

RunResult EditWith(TempDir& dir, const std::string& script, const std::string& keys,
                   const RunOptions& base = {}) {
  dir.Write("ed.sh", script);
  std::filesystem::permissions(dir.File("ed.sh"), std::filesystem::perms::owner_all);
  RunOptions options = base;
  options.environment.push_back({"VISUAL", dir.File("ed.sh")});
  return RunTalvorScript(dir.Path(), BrowseNotes() + keys, options);
}

// The first record's memo as python3-dbfread reads it in code page 437.
std::string ReaderMemos(const TempDir& dir) {
  return RunPython("import dbfread\nprint(repr(next(iter(dbfread.DBF('" + dir.File("NOTES.DBF") +
                   "', encoding='cp437')))['BODY']))\n");
}

// The edited text goes to new blocks at the end and the record points at
// them: the reader sees it, in code page 437 with CR LF line ends, and
// every other byte of the table is as it was.  The editor had a private
// file that is gone afterwards.
TEST(MemoEditing, EditedTextIsStoredAndReadBackByTheIndependentReader) {
  TempDir dir;
  WriteNotes(dir);
  std::string table = dir.Read("NOTES.DBF"), memo = dir.Read("NOTES.DBT");
  RunResult run = EditWith(dir, EditorScript(dir, "New text\\nsecond line \xc3\xa9\\n"), "ME{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  EXPECT_EQ(run.shots[0].Text(1, 6, 8), "New text");
  EXPECT_EQ(run.shots[0].Text(1, 7, 13), "second line \x82");
  EXPECT_EQ(ReaderMemos(dir), "'New text\\r\\nsecond line \xc3\xa9\\r\\n'\n");
  std::string after = dir.Read("NOTES.DBF");
  const size_t record1 = 129, pointer = record1 + 11;
  EXPECT_EQ(after.substr(pointer, 10), "         2");
  EXPECT_EQ(after.substr(0, pointer), table.substr(0, pointer));
  EXPECT_EQ(after.substr(pointer + 10), table.substr(pointer + 10));
  std::string newMemo = dir.Read("NOTES.DBT");
  EXPECT_EQ(newMemo.substr(4, memo.size() - 4), memo.substr(4));  // the old blocks untouched
  EXPECT_EQ(newMemo[0], 3);  // the next free block moved past the new one
  EXPECT_EQ(dir.Read("mode"), "600\n");
  std::string path = dir.Read("path");
  EXPECT_FALSE(std::filesystem::exists(path.substr(0, path.size() - 1))) << path;
}

// What the editor gives back that cannot be stored leaves both files as
// they were and says why; an empty text clears the pointer.
TEST(MemoEditing, RefusalsLeaveTheFilesAndEmptyTextClearsThePointer) {
  struct Case {
    std::string text;
    int status;
    std::string message;  // shown in the error box; empty: none
    std::string pointer;  // record 1's BODY afterwards
  } cases[] = {
      {"changed\\n", 1, "The Editor Failed, Memo Left Unchanged.", "         1"},
      {"euro \xe2\x82\xac\\n", 0, "Character U+20AC Has No Byte In The Table's Code Page.",
       "         1"},
      {"bad \xff\\n", 0, "Edited Text Is Not UTF-8, Memo Left Unchanged.", "         1"},
      {"", 0, "", "          "},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteNotes(dir);
    std::string table = dir.Read("NOTES.DBF"), memo = dir.Read("NOTES.DBT");
    RunResult run = EditWith(dir, EditorScript(dir, c.text, c.status), "ME{SNAP}");
    ASSERT_EQ(run.shots.size(), 1u);
    std::string box = run.shots[0].Dump();
    if (!c.message.empty()) {
      EXPECT_NE(box.find(c.message), std::string::npos) << box;
    } else {
      EXPECT_EQ(box.find("ERROR"), std::string::npos) << box;
    }
    std::string after = dir.Read("NOTES.DBF");
    EXPECT_EQ(after.substr(140, 10), c.pointer) << c.text;
    EXPECT_EQ(after.substr(0, 140) + after.substr(150), table.substr(0, 140) + table.substr(150));
    EXPECT_EQ(dir.Read("NOTES.DBT"), memo) << c.text;
  }
}

// A failure of any write, flush, open or close on the way: either the new
// text is stored whole, or an error is shown and the old text still reads.
TEST(MemoEditing, AFailedWriteLeavesTheOldTextReadable) {
  int shown = 0;
  for (FileOperation op : {FileOpOpen, FileOpRead, FileOpWrite, FileOpSync, FileOpClose}) {
    for (int nth = 1; nth <= 3; ++nth) {
      TempDir dir;
      WriteNotes(dir);
      RunOptions options;
      options.armedOperation = op;
      options.armedNth = nth;
      RunResult run = EditWith(dir, EditorScript(dir, "New text\\n"), "M{ARM}E{SNAP}", options);
      ASSERT_EQ(run.shots.size(), 1u);
      bool failed = run.shots[0].Dump().find("ERROR") != std::string::npos;
      std::string reader = ReaderMemos(dir);
      bool old = reader.substr(1, 19) == "The first line of t";
      shown += failed && old;
      // Only the flush after the record's own write may fail once the new
      // pointer is in the file; it is shown as the record editor shows it.
      if (!old) {
        EXPECT_EQ(reader, "'New text\\r\\n'\n") << op << nth;
      }
      if (!failed) {
        EXPECT_FALSE(old) << op << nth;
      }
    }
  }
  EXPECT_GT(shown, 3);
}

// A memo file that is a link out of the directory is written only after
// the user agrees to the question naming where it leads.
TEST(MemoEditing, AMemoFileLeadingOutOfTheDirectoryIsWrittenOnlyOnYes) {
  for (const char* answer : {"N", "Y"}) {
    TempDir dir, outside;
    WriteNotes(dir);
    outside.Write("REAL.DBT", dir.Read("NOTES.DBT"));
    std::filesystem::remove(dir.File("NOTES.DBT"));
    std::filesystem::create_symlink(outside.File("REAL.DBT"), dir.File("NOTES.DBT"));
    std::string before = outside.Read("REAL.DBT");
    RunResult run = EditWith(dir, EditorScript(dir, "New text\\n"), std::string("ME{SNAP}") + answer);
    ASSERT_EQ(run.shots.size(), 1u);
    EXPECT_NE(run.shots[0].Dump().find("NOTES.DBT Leads To"), std::string::npos) << run.shots[0].Dump();
    EXPECT_EQ(outside.Read("REAL.DBT") == before, answer[0] == 'N') << answer;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("NOTES.DBT")));
  }
}

// With only the memo field selected there is nothing to edit: no
// confirmation comes and the record stays.
TEST(MemoEditing, AMemoFieldAloneIsNotEdited) {
  TempDir dir;
  WriteNotes(dir);
  std::string before = dir.Read("NOTES.DBF");
  RunResult run = RunTalvorScript(dir.Path(), OpenBrowse({1}) + "E123{ENTER}Y{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u);
  EXPECT_EQ(run.shots[0].Text(1, 22, 10), " RECORDS: ") << run.shots[0].Dump();
  EXPECT_EQ(dir.Read("NOTES.DBF").substr(32), before.substr(32));
}

TEST(MemoWindow, HelpNamesMemoOnlyWithAMemoFieldSelected) {
  TempDir dir;
  WriteNotes(dir);
  RunResult run = RunTalvorScript(dir.Path(), BrowseNotes() + "{SNAP}{ESC}{ESC}" +
                                                  OpenBrowse({0, 2}) + "{SNAP}");
  ASSERT_EQ(run.shots.size(), 2u);
  const std::string withMemo =
      " RECORDS: <G>oto, <E>dit, <D>elete/Recall, <P>rint, <L>ocate, <M>emo";
  const std::string without = " RECORDS: <G>oto, <E>dit, <D>elete/Recall, <P>rint, <L>ocate";
  EXPECT_EQ(run.shots[0].Text(1, 22, 78), withMemo + std::string(78 - withMemo.size(), ' '));
  EXPECT_EQ(run.shots[1].Text(1, 22, 78), without + std::string(78 - without.size(), ' '));
}

// The text wrapped at blanks, line ends as CR LF and as the soft return;
// End shows the last lines, and ESC gives the browse screen back as it was.
TEST(MemoWindow, ShowsTheTextAndGivesTheScreenBack) {
  TempDir dir;
  WriteNotes(dir);
  RunResult run =
      RunTalvorScript(dir.Path(), BrowseNotes() + "{SNAP}M{SNAP}{END}{SNAP}{HOME}{ESC}{SNAP}");
  ASSERT_EQ(run.shots.size(), 4u) << run.Describe();
  const ScreenShot& shown = run.shots[1];
  EXPECT_EQ(shown.Text(1, 6, 27), "The first line of the memo.");
  std::string second = shown.Text(1, 7, 78);
  EXPECT_EQ(second.substr(0, 12), "A paragraph ");
  EXPECT_EQ(second.back(), ' ');  // cut after a word, not inside one
  EXPECT_EQ(shown.Text(1, 9, 33), "without any line ends of its own.");
  EXPECT_EQ(shown.Text(1, 10, 20), "A soft return above.");
  EXPECT_EQ(shown.Text(1, 11, 5), "     ");
  EXPECT_EQ(shown.Text(1, 12, 14), "The last line.");
  ExpectRecordedScreen("memo_window", shown, dir);
  for (int i = 0; i < ScreenCellCount; ++i) {
    ASSERT_EQ(run.shots[3].cells[i].character, run.shots[0].cells[i].character) << i;
    ASSERT_EQ(run.shots[3].cells[i].attribute, run.shots[0].cells[i].attribute) << i;
  }
}

// Thirty lines scroll a line, a page or to either end at a time.
TEST(MemoWindow, TheMovementKeysScrollTheText) {
  TempDir dir;
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "Line " + std::to_string(100 + i).substr(1) + "\r\n";
  dir.Write("NOTES.DBF", MemoTable({{"ANN", "         1", "3.00"}}));
  dir.Write("NOTES.DBT", Dbase3Memo({text}));
  RunResult run = RunTalvorScript(
      dir.Path(), BrowseNotes() + "M{DOWN}{SNAP}{END}{SNAP}{DOWN}{PGUP}{SNAP}{PGDN}{PGDN}{SNAP}"
                                  "{HOME}{UP}{SNAP}");
  ASSERT_EQ(run.shots.size(), 5u) << run.Describe();
  const char* tops[] = {"Line 02", "Line 18", "Line 05", "Line 18", "Line 01"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(run.shots[i].Text(1, 6, 7), tops[i]) << i;
  EXPECT_EQ(run.shots[1].Text(1, 18, 7), "Line 30");
}

// An empty pointer, a block past the end of the memo file, a pointer that is
// no number and a missing memo file each say so in the window.
TEST(MemoWindow, SaysWhyThereIsNoText) {
  struct Case {
    std::string keys;
    std::string message;
  } cases[] = {
      {"{DOWN}M", "No Memo Text."},
      {"{DOWN}{DOWN}M", "Memo Block 57 Lies Beyond The End Of NOTES.DBT."},
      {"{DOWN}{DOWN}{DOWN}M", "Memo Pointer Is Not A Block Number."},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteNotes(dir);
    RunResult run = RunTalvorScript(dir.Path(), BrowseNotes() + c.keys + "{SNAP}");
    ASSERT_EQ(run.shots.size(), 1u);
    EXPECT_EQ(run.shots[0].Text(1, 6, int(c.message.size())), c.message) << run.shots[0].Dump();
    if (c.keys == "{DOWN}M") ExpectRecordedScreen("memo_empty", run.shots[0], dir);
  }
  TempDir dir;
  WriteNotes(dir);
  std::remove(dir.File("NOTES.DBT").c_str());
  RunResult run = RunTalvorScript(dir.Path(), BrowseNotes() + "M{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u);
  EXPECT_EQ(run.shots[0].Text(1, 6, 30), "Memo File NOTES.DBT Not Found.");
  ExpectRecordedScreen("memo_missing", run.shots[0], dir);
}

// A FoxPro picture block (type 0) shows as hex and characters.
TEST(MemoWindow, BinaryBlocksShowAsADump) {
  TempDir dir;
  std::string table = MakeTable({"NAME,C,10", "PIC,M,10"}, {{"ANN", "         1"}});
  table[0] = char(0xF5);
  dir.Write("PICS.DBF", table);
  std::string fpt(64, '\0');
  fpt[3] = 3;     // next free block
  fpt[7] = 0x40;  // 64-byte blocks
  std::string data;
  for (int i = 0; i < 40; ++i) data.push_back(char(i * 7));
  fpt += std::string("\0\0\0\0\0\0\0", 7) + char(data.size()) + data;
  fpt.resize(192, '\0');
  dir.Write("PICS.FPT", fpt);
  RunResult run = RunTalvorScript(dir.Path(), OpenBrowse({0, 1}) + "M{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u);
  EXPECT_EQ(run.shots[0].Text(1, 6, 24), "00000000  00 07 0E 15 1C");
  EXPECT_EQ(run.shots[0].Text(1, 8, 33), "00000020  E0 E7 EE F5 FC 03 0A 11");
  ExpectRecordedScreen("memo_binary", run.shots[0], dir);
}

// With two memo fields a list asks which one; ESC on it takes none.
TEST(MemoWindow, SeveralMemoFieldsAreChosenFromAList) {
  TempDir dir;
  std::string table = MakeTable({"ONE,M,10", "TWO,M,10"}, {{"         1", "         2"}});
  table[0] = char(0x83);
  dir.Write("TWO.DBF", table);
  dir.Write("TWO.DBT", Dbase3Memo({"first text", "second text"}));
  RunResult run = RunTalvorScript(dir.Path(), OpenBrowse({0, 1}) + "M{SNAP}{DOWN}{ENTER}{SNAP}" +
                                                  "{ESC}M{ESC}{SNAP}");
  ASSERT_EQ(run.shots.size(), 3u) << run.Describe();
  EXPECT_EQ(run.shots[0].Text(34, 9, 12), " ONE        ");
  EXPECT_EQ(run.shots[0].Text(34, 10, 12), " TWO        ");
  EXPECT_EQ(run.shots[1].Text(1, 6, 11), "second text");
  EXPECT_EQ(run.shots[2].Text(1, 22, 10), " RECORDS: ");
}

}  // namespace

namespace {

// The single-record report of a record with a memo, and of one whose memo
// block lies past the end of the memo file.
TEST(MemoReport, TheSingleRecordReportPrintsTheMemoAfterTheFields) {
  TempDir dir;
  WriteNotes(dir);
  RunOptions options;
  options.environment = {{"TALVOR_LPT1", dir.File("lpt1.out")}};
  RunResult run = RunTalvorScript(dir.Path(), BrowseNotes() + "PS", options);
  std::string report = dir.Read("lpt1.out");
  size_t at = report.find("  3 AMT       :    3.00\r\n");
  ASSERT_NE(at, std::string::npos) << report;
  EXPECT_EQ(report.substr(at + 25),
            "\r\nMemo Of BODY:\r\n"
            "The first line of the memo.\r\n"
            "A paragraph long enough to be wrapped at a word boundary before the window's\r\n"
            "right edge, and then once more, since a memo is written as the user typed it\r\n"
            "without any line ends of its own.\r\n"
            "A soft return above.\r\n\r\nThe last line.\r\n\f");
  run = RunTalvorScript(dir.Path(), BrowseNotes() + "{DOWN}{DOWN}PS", options);
  report = dir.Read("lpt1.out");
  EXPECT_NE(report.find("    5.00\r\n\r\nMemo Of BODY: Memo Block 57 Lies Beyond The End Of "
                        "NOTES.DBT.\r\n\f"),
            std::string::npos)
      << report;
  run = RunTalvorScript(dir.Path(), BrowseNotes() + "{DOWN}PS", options);
  EXPECT_EQ(dir.Read("lpt1.out").find("Memo Of"), std::string::npos);
}

}  // namespace
