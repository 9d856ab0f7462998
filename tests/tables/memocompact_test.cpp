// Memo compaction: the memos the records point at, each once, in a new memo
// file that the independent reader reads as it read the old one; the old
// files kept under backup names; and nothing changed at all on a damaged
// pointer, a backup in the way or any failed file operation.
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include "tables/memo.h"
#include "tables/memocompact.h"
#include "tables/validate.h"
#include "tables/validation_support.h"
#include "tables/restructure_support.h"

namespace {

using namespace structures_test;

// Every record's memo fields as python3-dbfread reads them, one line each.
std::string ReaderMemos(const std::string& table) {
  int status = -1;
  std::string out = RunPython(
      "import dbfread\n"
      "t = dbfread.DBF('" + table + "', encoding='latin-1')\n"
      "names = [f.name for f in t.fields if f.type in 'MGP']\n"
      "for r in t: print([r[n] for n in names])\n",
      &status);
  return status == 0 ? out : "reader failed: " + out;
}

// A dBASE III memo file of 512-byte blocks: block n holds texts[n - 1]
// (one block each), an empty text leaves its block unused.
std::string Dbt(const std::vector<std::string>& texts) {
  std::string memo(512, '\0');
  for (const std::string& text : texts) {
    std::string block = text.empty() ? std::string(512, 'x') : text + "\x1a\x1a";
    block.resize(512, '\0');
    memo += block;
  }
  uint32_t next = uint32_t(texts.size() + 1);
  for (int i = 0; i < 4; ++i) memo[i] = char(next >> (8 * i));
  return memo;
}

class MemoCompact : public TableDirTest {
 protected:
  // NOTES.DBF: records point at blocks 3, 5, 3 again and nothing; blocks
  // 1, 2 and 4 hold old texts no record points at.
  void WriteNotes() {
    std::string table = MakeTable({"NAME,C,4", "BODY,M,10", "MORE,M,10"},
                                  {{"ANN", "         3", "         5"},
                                   {"BOB", "         5", ""},
                                   {"CAT", "         3", "         3"},
                                   {"DAN", "", ""}});
    table[0] = char(0x83);
    dir_.Write("NOTES.DBF", table + "\x1a");
    dir_.Write("NOTES.DBT", Dbt({"old one", "old two", "third text", "", "fifth text"}));
  }
  int Compact(bool replace = false) {
    std::snprintf(Structure.CurrentTableName, TableNameSize, "%s", "NOTES.DBF");
    EXPECT_TRUE(LoadStructure());
    return CompactMemoFile(replace, nullptr, &report);
  }
  CompactReport report{};
};

TEST_F(MemoCompact, KeepsOnlyTheMemosRecordsPointAtInRecordOrder) {
  WriteNotes();
  std::string table = dir_.Read("NOTES.DBF"), memo = dir_.Read("NOTES.DBT");
  std::string before = ReaderMemos(dir_.File("NOTES.DBF"));
  ASSERT_EQ(Compact(), CompactDone);
  EXPECT_EQ(ReaderMemos(dir_.File("NOTES.DBF")), before);
  EXPECT_EQ(dir_.Read("NOTES.OLD"), table);
  EXPECT_EQ(dir_.Read("NOTES.OLT"), memo);
  EXPECT_EQ(report.memos, 2u);
  std::string compacted = dir_.Read("NOTES.DBT");
  EXPECT_EQ(compacted.size(), 3u * 512);
  EXPECT_EQ(compacted.substr(512, 12), "third text\x1a\x1a");
  EXPECT_EQ(compacted.substr(1024, 12), "fifth text\x1a\x1a");
  EXPECT_EQ(compacted[0], 3);  // the next free block
  std::string after = dir_.Read("NOTES.DBF");
  TableBytes parts = SplitTable(after);
  EXPECT_EQ(after.substr(parts.headerLength + 5, 20), "         1         2");
  EXPECT_EQ(after.substr(parts.headerLength + parts.recordLength * 2 + 5, 20),
            "         1         1");
  EXPECT_FALSE(Exists("NOTES.$DB"));
  EXPECT_FALSE(Exists("NOTES.$MT"));
}

// The dialect fixtures' memo files: FoxPro 2 text pointers and Visual
// FoxPro's four-byte binary ones, .FPT blocks with big-endian heads.
TEST_F(MemoCompact, FoxProTablesReadTheSameAfterward) {
  for (const char* name : {"dbase_30", "dbase_f5", "dbase_83", "dbase_8b"}) {
    std::string dialects = std::string(TALVOR_TEST_DATA) + "/dialects/";
    bool fox = name == std::string("dbase_30") || name == std::string("dbase_f5");
    std::string memoExt = fox ? ".FPT" : ".DBT", fixtureExt = fox ? ".fpt" : ".dbt";
    std::filesystem::copy_file(dialects + name + ".dbf", dir_.File("T.DBF"),
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(dialects + name + fixtureExt, dir_.File("T" + memoExt),
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(dir_.File("T.DBF"), std::filesystem::perms::owner_all);
    std::filesystem::permissions(dir_.File("T" + memoExt), std::filesystem::perms::owner_all);
    std::string before = ReaderMemos(dir_.File("T.DBF"));
    std::snprintf(Structure.CurrentTableName, TableNameSize, "%s", "T.DBF");
    ASSERT_TRUE(LoadStructure());
    ASSERT_EQ(CompactMemoFile(true, nullptr, &report), CompactDone) << name;
    // The reader takes in what follows a dBASE IV text up to a 1Fh byte, so
    // on the old dbase_8b.dbt it reads the leftovers of earlier texts the
    // stored lengths leave out; the compacted file ends each text with 1Fh.
    if (name == std::string("dbase_8b"))
      before = "['First memo\\r\\n']\n['Second memo']\n['Thierd memo']\n['Fourth memo']\n"
               "['Fifth memo']\n['Sixth memo']\n['Seventh memo']\n['Eigth memo']\n"
               "['Nineth memo']\n[None]\n";
    EXPECT_EQ(ReaderMemos(dir_.File("T.DBF")), before) << name;
    EXPECT_LE(report.sizeAfter, report.sizeBefore + 511) << name;  // whole blocks
    for (const char* file : {"T.DBF", "T.DBT", "T.FPT", "T.OLD", "T.OLT"})
      std::filesystem::remove(dir_.File(file));
  }
}

// A pointer at no readable memo stops it before anything changed, naming
// the record and the field.
TEST_F(MemoCompact, ADamagedPointerChangesNothing) {
  WriteNotes();
  std::string table = dir_.Read("NOTES.DBF");
  TableBytes parts = SplitTable(table);
  table.replace(parts.headerLength + parts.recordLength + 5, 10, "        57");
  dir_.Write("NOTES.DBF", table);
  std::string memo = dir_.Read("NOTES.DBT");
  EXPECT_EQ(Compact(), CompactDamagedPointer);
  EXPECT_EQ(report.record, 2u);
  EXPECT_EQ(report.slot, 1);
  EXPECT_EQ(report.memoResult, MemoBeyondEnd);
  EXPECT_EQ(dir_.Read("NOTES.DBF"), table);
  EXPECT_EQ(dir_.Read("NOTES.DBT"), memo);
  for (const char* stray : {"NOTES.OLD", "NOTES.OLT", "NOTES.$DB", "NOTES.$MT"})
    EXPECT_FALSE(Exists(stray)) << stray;
}

TEST_F(MemoCompact, ABackupInTheWayIsKeptUnlessReplacing) {
  WriteNotes();
  dir_.Write("NOTES.OLT", "keep me");
  std::string table = dir_.Read("NOTES.DBF");
  EXPECT_EQ(Compact(false), CompactBackupExists);
  EXPECT_EQ(dir_.Read("NOTES.OLT"), "keep me");
  EXPECT_EQ(dir_.Read("NOTES.DBF"), table);
  EXPECT_EQ(Compact(true), CompactDone);
  EXPECT_EQ(dir_.Read("NOTES.OLD"), table);
}

// Any one failed open, write, flush, close or rename: either it is done and
// reads as before, or both files are byte for byte as they were, and only
// a put-back that failed too leaves them under their backup names.
TEST_F(MemoCompact, AnyFailedFileOperationLeavesBothFilesAsTheyWere) {
  int failures = 0;
  WriteNotes();
  const std::string before = ReaderMemos(dir_.File("NOTES.DBF"));
  for (FileOperation op : {FileOpOpen, FileOpCreate, FileOpRead, FileOpWrite, FileOpSync,
                           FileOpRename, FileOpClose}) {
    for (int nth = 1; nth <= 5; ++nth) {
      for (const char* name : {"NOTES.DBF", "NOTES.DBT", "NOTES.OLD", "NOTES.OLT"})
        std::filesystem::remove(dir_.File(name));
      WriteNotes();
      std::string table = dir_.Read("NOTES.DBF"), memo = dir_.Read("NOTES.DBT");
      std::snprintf(Structure.CurrentTableName, TableNameSize, "%s", "NOTES.DBF");
      ASSERT_TRUE(LoadStructure());
      FilesFailNth(op, nth);
      int result = CompactMemoFile(false, nullptr, &report);
      FilesFailNth(op, 0);
      if (result == CompactDone) {
        EXPECT_EQ(ReaderMemos(dir_.File("NOTES.DBF")), before) << op << " " << nth;
        continue;
      }
      ++failures;
      ASSERT_NE(result, CompactPutBackFailed) << op << " " << nth;
      EXPECT_EQ(dir_.Read("NOTES.DBF"), table) << op << " " << nth << " result " << result;
      EXPECT_EQ(dir_.Read("NOTES.DBT"), memo) << op << " " << nth;
      EXPECT_FALSE(Exists("NOTES.$DB")) << op << " " << nth;
      EXPECT_FALSE(Exists("NOTES.$MT")) << op << " " << nth;
    }
  }
  EXPECT_GT(failures, 10);
}

}  // namespace

namespace {

std::string ValidationReport;  // the last validation report written

// Validation of a table with memo pointers: a finding of the memo field's
// own type for a pointer that is no number, one past the end of the memo
// file and one at a damaged FoxPro block; one header finding when the memo
// file is missing, and no pointer findings then.
TEST_F(MemoCompact, ValidationChecksMemoPointers) {
  WriteNotes();
  std::string table = dir_.Read("NOTES.DBF");
  TableBytes parts = SplitTable(table);
  table.replace(parts.headerLength + 5, 10, "see memo 1");
  table.replace(parts.headerLength + parts.recordLength + 5, 10, "        57");
  dir_.Write("NOTES.DBF", table);
  std::snprintf(Structure.CurrentTableName, TableNameSize, "%s", "NOTES.DBF");
  ASSERT_TRUE(LoadStructure());
  ValidationReport.clear();
  ASSERT_EQ(validation_test::ValidateToReport("now\n", nullptr, &ValidationReport), ValidationDone);
  EXPECT_EQ(ValidationReport,
            "*>> [NOTES.DBF      ] Validated now\r\n"
            "     REC: [1     ]  TYPE: [M]  FLD-NAME: [BODY      ]  DATA: [see memo 1]\r\n"
            "     REC: [2     ]  TYPE: [M]  FLD-NAME: [BODY      ]  DATA: [        57]\r\n");
  std::filesystem::remove(dir_.File("NOTES.DBT"));
  CurrentRecordNumber = 0;
  ValidationReport.clear();
  ASSERT_EQ(validation_test::ValidateToReport("now\n", nullptr, &ValidationReport), ValidationDone);
  EXPECT_EQ(ValidationReport.substr(ValidationReport.find("\r\n") + 2),
            "     REC: [0     ]  TYPE: [H]  FLD-NAME: [MEMO-FILE ]  DATA: [DBF Memo File Missing]\r\n")
      << ValidationReport;
}

TEST_F(MemoCompact, ValidationFindsADamagedFoxProBlock) {
  std::string table = MakeTable({"NAME,C,4", "PIC,M,10"}, {{"ANN", "         1"}, {"BOB", "         2"}});
  table[0] = char(0xF5);
  dir_.Write("PICS.DBF", table);
  std::string fpt(64, '\0');
  fpt[3] = 3, fpt[7] = 0x40;                                  // next free 3, 64-byte blocks
  fpt += std::string("\0\0\0\1\0\0\0\4text", 12) + std::string(52, '\0');  // block 1: text
  fpt += std::string("\0\0\0\7\0\0\0\4", 8) + std::string(56, '\0');       // block 2: type 7
  dir_.Write("PICS.FPT", fpt);
  std::snprintf(Structure.CurrentTableName, TableNameSize, "%s", "PICS.DBF");
  ASSERT_TRUE(LoadStructure());
  CurrentRecordNumber = 0;
  ValidationReport.clear();
  ASSERT_EQ(validation_test::ValidateToReport("now\n", nullptr, &ValidationReport), ValidationDone);
  // The memo finding alone: the first block's text head is whole.
  EXPECT_NE(ValidationReport.find(
                "     REC: [2     ]  TYPE: [M]  FLD-NAME: [PIC       ]  DATA: [         2]\r\n"),
            std::string::npos)
      << ValidationReport;
  EXPECT_EQ(ValidationReport.find("TYPE: [M]"), ValidationReport.rfind("TYPE: [M]"));
}

}  // namespace
