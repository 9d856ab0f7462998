// The W command in-process: the three kinds of write with their exact bytes,
// the R/C/Q question, the refusals, and the backup name rule.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/filelist.h"
#include "app/writecommand.h"
#include "tables/restructure_support.h"

namespace {

using namespace structures_test;
using Bytes = std::string;

FileEntry TestEntries[FileListFirstCapacity];

class WriteStructureTest : public TableDirTest {
 protected:
  void SetUp() override {
    TableDirTest::SetUp();
    FileList.Entries = TestEntries;
    FileList.Capacity = FileListFirstCapacity;
    std::snprintf(FileList.FileMask, sizeof FileList.FileMask, "*.DBF");
  }
  void TearDown() override {
    FileList.Entries = nullptr;
    FileList.Capacity = FileList.Count = 0;
    TableDirTest::TearDown();
  }
  // A new structure named so, with the layout, as C, N and F leave it.
  static void NewStructure(const char* name, const std::vector<std::string>& layout) {
    std::memset(&Structure, 0, sizeof Structure);
    std::snprintf(Structure.CurrentTableName, TableNameSize, "%s", name);
    SetLayout(layout);
  }
  // Loads an existing table and edits its layout in memory.
  void EditExisting(const std::string& table, const std::vector<std::string>& layout) {
    dir_.Write("T.DBF", table);
    std::snprintf(Structure.CurrentTableName, TableNameSize, "T.DBF");
    ASSERT_TRUE(LoadStructure());
    SetLayout(layout);
  }
};

// The 32 bytes of a descriptor as written.
Bytes Descriptor(const std::string& name, char type, int length, int decimals) {
  Bytes bytes(32, '\0');
  bytes.replace(0, name.size(), name);
  bytes[11] = type;
  bytes[16] = static_cast<char>(length);
  bytes[17] = static_cast<char>(decimals);
  return bytes;
}

TEST_F(WriteStructureTest, CreatesANewTableOfExactlyHeaderDescriptorsAndOneBlock) {
  NewStructure("NEW.DBF", {"NAME,C,300", "AMOUNT,N,8,2"});
  WriteStructure();
  const Bytes expected = Bytes("\x03\x7E\x0C\x16", 4) + Bytes(4, '\0') + Bytes("\x61\0\x35\x01", 4) +
                         Bytes(20, '\0') + Descriptor("NAME", 'C', 0x2C, 1) +
                         Descriptor("AMOUNT", 'N', 8, 2) + "\x0D" + Bytes(31, '\0');
  EXPECT_EQ(dir_.Read("NEW.DBF"), expected);  // 32 * (2 + 2) bytes; lengths 97 and 309
  EXPECT_FALSE(Exists("NEW.DBT"));
  EXPECT_EQ(ReadWithDbfread(dir_.File("NEW.DBF")),
            "fields [('NAME', 'C', 300, 0), ('AMOUNT', 'N', 8, 2)]\n");
  int entry = FindInFileList("NEW.DBF");
  ASSERT_GE(entry, 0);
  EXPECT_EQ(FileList.HighlightIndex, entry);
  EXPECT_EQ(FileList.FileListRow, 0);
}

TEST_F(WriteStructureTest, CreatesTheMemoFileWithAMemoField) {
  NewStructure("MEMO.DBF", {"NOTE,M,10"});
  WriteStructure();
  Bytes table = dir_.Read("MEMO.DBF");
  ASSERT_EQ(table.size(), 32u * 3);
  EXPECT_EQ(table[0], '\x83');
  EXPECT_EQ(dir_.Read("MEMO.DBT"), Bytes("\x01\0\0\0\x1A\x1A", 6) + Bytes(506, '\0'));
}

// A memo file that cannot be made stops a new table or a clear before the
// table is touched: a table of memo fields without it opens in no reader.
TEST_F(WriteStructureTest, AMemoFileThatCannotBeMadeLeavesTheTableUntouched) {
  const Bytes original = MakeTable({"NAME,C,10"}, {{"ALICE"}});
  for (FileOperation failing : {FileOpCreate, FileOpWrite}) {
    SCOPED_TRACE(failing);
    NewStructure("NEW.DBF", {"NOTE,M,10"});
    QueueKeys(" ");
    FilesFailNth(failing, 1);
    WriteStructure();
    FilesFailNth(failing, 0);
    EXPECT_FALSE(Exists("NEW.DBF"));
    EXPECT_FALSE(Exists("NEW.DBT"));
    EditExisting(original, {"NAME,C,10", "NOTE,M,10"});
    QueueKeys("C\rY\r ");
    FilesFailNth(failing, 1);
    WriteStructure();
    FilesFailNth(failing, 0);
    EXPECT_EQ(dir_.Read("T.DBF"), original);
    EXPECT_FALSE(Exists("T.DBT"));
  }
}

TEST_F(WriteStructureTest, AnUnchangedLayoutRewritesOnlyTheDescriptors) {
  const Bytes original =
      MakeTable({"NAME,C,10", "AGE,N,3,0"}, {{"ALICE", "30"}, {"*BOB", "41"}, {"CAROL", "52"}});
  EditExisting(original, {"FULLNAME,C,10", "AGE,N,3,0"});
  Structure.Header.recordCount = 99;  // header edits are dropped: the file's header stays
  QueueKeys("\r");                     // a question here would be answered with neither R nor C
  WriteStructure();
  Bytes expected = original;
  expected.replace(32, 11, Bytes("FULLNAME\0\0\0", 11));
  EXPECT_EQ(dir_.Read("T.DBF"), expected);
  EXPECT_FALSE(Exists("T.OLD"));
  EXPECT_STREQ(Structure.Descriptors[0].name, "FULLNAME");  // reloaded from the file
}

// Descriptors a careless reader takes for the end of the list (a name of
// zero bytes, a name beginning below 41h) are fields like any other: W with
// no edit asks nothing and leaves every byte, and a rename is written in
// place with those fields and the ones after them kept.
TEST_F(WriteStructureTest, DamagedNamesAreFieldsOfTheLayout) {
  Bytes zeroName = MakeTable({"A,C,2", "B,C,3", "C,N,4,1"}, {{"a1", "bbb", "1.5"}});
  zeroName.replace(64, 11, Bytes(11, '\0'));
  const Bytes digitName = MakeTable({"NAME,C,4", "2ND,C,2", "LAST,C,1"}, {{"AAAA", "BB", "C"}});
  for (const Bytes& original : {zeroName, digitName}) {
    SCOPED_TRACE(original.substr(64, 3));
    dir_.Write("T.DBF", original);
    std::snprintf(Structure.CurrentTableName, TableNameSize, "T.DBF");
    ASSERT_TRUE(LoadStructure());
    ASSERT_EQ(Structure.FieldCount, 3);
    QueueKeys("R\rY\r ");  // would restructure, were the question asked
    WriteStructure();
    EXPECT_EQ(dir_.Read("T.DBF"), original);
    EXPECT_FALSE(Exists("T.OLD"));
    std::snprintf(Structure.Descriptors[0].name, sizeof Structure.Descriptors[0].name, "FIRST");
    WriteStructure();
    Bytes renamed = original;
    renamed.replace(32, 11, Bytes("FIRST\0\0\0\0\0\0", 11));
    EXPECT_EQ(dir_.Read("T.DBF"), renamed);
    EXPECT_FALSE(Exists("T.OLD"));
  }
}

// A blank slot inside the layout (F3, then nothing typed) is a field
// without a type: W refuses the layout rather than drop the fields after it.
TEST_F(WriteStructureTest, RefusesABlankSlotBetweenFields) {
  const Bytes original = MakeTable({"NAME,C,10", "AGE,N,3,0"}, {{"ALICE", "30"}});
  EditExisting(original, {"NAME,C,12", "AGE,N,3,0"});
  std::memmove(&Structure.Descriptors[2], &Structure.Descriptors[1], sizeof(FieldDescriptor));
  Structure.Descriptors[1] = FieldDescriptor{};
  Structure.FieldCount = 3;
  QueueKeys("R\rY\r ");
  WriteStructure();
  EXPECT_TRUE(ShowsText(2, 23, "Field Without A Type, Structure Not Written."));
  EXPECT_EQ(dir_.Read("T.DBF"), original);
  EXPECT_FALSE(Exists("T.OLD"));
}

TEST_F(WriteStructureTest, AChangedLayoutAsksWhatToDo) {
  const Bytes original = MakeTable({"NAME,C,10", "AGE,N,3,0"}, {{"ALICE", "30"}, {"*BOB", "41"}});
  const Bytes cleared = Bytes("\x03\x7E\x0C\x16", 4) + Bytes(4, '\0') + Bytes("\x61\0\x0F\0", 4) +
                        Bytes(20, '\0') + Descriptor("NAME", 'C', 12, 0) +
                        Descriptor("AGE", 'N', 2, 0) + "\x0D" + Bytes(31, '\0');
  struct Case { const char* keys; const char* outcome; const char* secondQuestion; };
  const Case cases[] = {
      {"R\rY\r", "restructured", "Okay To Restructure This DBF File? (Y/N) [Y]"},
      {"r\x1by\x1b", "restructured", "Okay To Restructure This DBF File? (Y/N) [y]"},
      {"R\rN\r", "unchanged", "Okay To Restructure This DBF File? (Y/N) [N]"},
      {"R\rC\r", "unchanged", "Okay To Restructure This DBF File? (Y/N) [C]"},
      {"C\rY\r", "cleared", "Okay To Continue With Clear DBF? (Y/N) [Y]  "},
      {"C\rN\r", "unchanged", "Okay To Continue With Clear DBF? (Y/N) [N]  "},
      {"Q\r", "unchanged", nullptr},
      {"\r", "unchanged", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    std::filesystem::remove(dir_.File("T.OLD"));
    EditExisting(original, {"NAME,C,12", "AGE,N,2,0"});
    QueueKeys(c.keys);
    WriteStructure();
    EXPECT_TRUE(ShowsText(19, 8, " This DBF File Exists And It's Structure Has Been Changed."));
    EXPECT_TRUE(ShowsText(19, 11, "   (C)lear Data Making New Empty File."));
    if (c.secondQuestion != nullptr) {
      EXPECT_TRUE(ShowsText(20, 14, c.secondQuestion));
    }
    std::string outcome = c.outcome;
    if (outcome == "restructured") {
      EXPECT_EQ(dir_.Read("T.OLD"), original);
      TableBytes result = SplitTable(dir_.Read("T.DBF"));
      ASSERT_EQ(result.records.size(), 2u);
      EXPECT_EQ(result.records[1], "*BOB         41");
    } else if (outcome == "cleared") {
      EXPECT_EQ(dir_.Read("T.DBF"), cleared);
      EXPECT_FALSE(Exists("T.OLD"));
    } else {
      EXPECT_EQ(dir_.Read("T.DBF"), original);
      EXPECT_FALSE(Exists("T.OLD"));
    }
  }
}

TEST_F(WriteStructureTest, RefusesAReadOnlyTable) {
  const Bytes original = MakeTable({"NAME,C,10"}, {{"ALICE"}});
  for (const char* layout : {"NAME,C,10", "NAME,C,20"}) {  // unchanged and changed
    SCOPED_TRACE(layout);
    EditExisting(original, {"FIRST,C,10"});
    SetLayout({layout});
    if (!MakeUnwritable(dir_.File("T.DBF"))) GTEST_SKIP() << "no way to make a file read-only here";
    QueueKeys(" ");
    WriteStructure();
    MakeWritable(dir_.File("T.DBF"));
    EXPECT_TRUE(ShowsText(2, 22, " ERROR, Press any key "));
    EXPECT_TRUE(ShowsText(2, 23, "DBF File Is Read-Only, Structure Not Written."));
    EXPECT_EQ(dir_.Read("T.DBF"), original);
    EXPECT_FALSE(Exists("T.OLD"));
  }
}

TEST_F(WriteStructureTest, RefusesARecordLongerThan65535Bytes) {
  NewStructure("WIDE.DBF", {"A,C,9999", "B,C,9999", "C,C,9999", "D,C,9999", "E,C,9999",
                            "F,C,9999", "G,C,9999"});
  QueueKeys(" ");
  WriteStructure();
  EXPECT_TRUE(ShowsText(2, 23, "Record Length Over 65535 Bytes, Structure Not Written."));
  EXPECT_FALSE(Exists("WIDE.DBF"));
}

// A field named but never given a type (its name typed, then ESC) would
// end the pairing of a restructure there, dropping the data of every field
// after it, and other readers refuse such a table: nothing is written.
TEST_F(WriteStructureTest, RefusesAFieldWithoutAType) {
  const Bytes original = MakeTable({"NAME,C,10", "AGE,N,3,0"}, {{"ALICE", "30"}});
  for (bool exists : {false, true}) {
    SCOPED_TRACE(exists ? "changed layout" : "new table");
    std::filesystem::remove(dir_.File("T.DBF"));
    if (exists) EditExisting(original, {"ID,C,1", "NAME,C,10", "AGE,N,3,0"});
    else NewStructure("T.DBF", {"ID,C,1", "NAME,C,10", "AGE,N,3,0"});
    Structure.Descriptors[0].type = '\0';
    Structure.Descriptors[0].length = 0;
    QueueKeys("R\rY\r ");
    WriteStructure();
    EXPECT_TRUE(ShowsText(2, 22, " ERROR, Press any key "));
    EXPECT_TRUE(ShowsText(2, 23, "Field Without A Type, Structure Not Written."));
    EXPECT_EQ(Exists("T.DBF") ? dir_.Read("T.DBF") : "", exists ? original : "");
    EXPECT_FALSE(Exists("T.OLD"));
  }
}

// A table that exists but does not open cannot have its layout read; the
// layout of an earlier write must not stand in for it, so nothing is written.
TEST_F(WriteStructureTest, WritesNothingWhenTheTableDoesNotOpen) {
  const Bytes other = MakeTable({"CODE,C,3"}, {{"ABC"}});
  const Bytes original = MakeTable({"NAME,C,10", "AGE,N,3,0"}, {{"ALICE", "30"}, {"*BOB", "41"}});
  EditExisting(other, {"CODE,C,3"});
  QueueKeys(" ");
  WriteStructure();  // reads CODE C 3 as the stored layout
  EditExisting(original, {"NAME,C,12", "AGE,N,3,0"});
  QueueKeys("R\rY\r ");
  FilesFailNth(FileOpOpen, 1);
  WriteStructure();
  FilesFailNth(FileOpOpen, 0);
  EXPECT_EQ(dir_.Read("T.DBF"), original);
  EXPECT_FALSE(Exists("T.OLD"));
}

// A clear whose new head fails puts back the bytes it covered (here the
// old header and the first records, as the new layout has more fields),
// so "unchanged" is what the file is; when that fails too it says so.
TEST_F(WriteStructureTest, AFailedClearPutsTheOldBytesBack) {
  const Bytes original = MakeTable({"NAME,C,10"}, {{"ALICE"}, {"BOB"}});
  struct Case { const char* name; FileOperation first; int firstNth; FileOperation second; int secondNth; int rc; };
  const Case cases[] = {
      {"head not written", FileOpWrite, 1, FileOpCount, 0, ClearNotWritten},
      {"head written, not flushed", FileOpSync, 1, FileOpCount, 0, ClearNotWritten},
      {"head not closed", FileOpClose, 2, FileOpCount, 0, ClearNotWritten},
      {"head not flushed, nor put back", FileOpSync, 1, FileOpWrite, 2, ClearHeadRewritten},
      {"head not flushed, old length not set again", FileOpSync, 1, FileOpSetLength, 1, ClearHeadRewritten},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditExisting(original, {"NAME,C,10", "CITY,C,20", "ZIP,C,5", "AGE,N,3,0"});
    FilesFailNth(c.first, c.firstNth);
    if (c.second != FileOpCount) FilesFailNth(c.second, c.secondNth);
    int rc = ClearTable();
    for (int op = 0; op < FileOpCount; ++op) FilesFailNth(FileOperation(op), 0);
    EXPECT_EQ(rc, c.rc);
    if (rc == ClearNotWritten) {
      EXPECT_EQ(dir_.Read("T.DBF"), original);
    }
  }
}

TEST_F(WriteStructureTest, LeavesADirectoryOfATableNameAlone) {
  std::filesystem::create_directory(dir_.File("D.DBF"));
  NewStructure("D.DBF", {"NAME,C,10"});
  WriteStructure();
  EXPECT_TRUE(std::filesystem::is_directory(dir_.File("D.DBF")));
  EXPECT_FALSE(Exists("D.OLD"));
}

TEST(BackupNameTest, ReplacesTheExtensionOfTheLastPathPart) {
  struct Case { const char* name; const char* backup; };
  const Case cases[] = {
      {"CUSTOMER.DBF", "CUSTOMER.OLD"},
      {"A.B.C", "A.OLD"},
      {"DATA.V2/SIDS.DBF", "DATA.V2/SIDS.OLD"},
      {"..\\T.DBF", "..\\T.OLD"},
      {"0123456789012345678901234567890123456789.DBF", nullptr},  // cut to 40: no dot left
      {"NOEXT", nullptr},
      {"DIR.X/NOEXT", nullptr},
  };
  for (const Case& c : cases) {
    char backup[BackupNameSize] = "junk";
    bool found = BackupName(c.name, backup, sizeof backup);
    EXPECT_EQ(found, c.backup != nullptr) << c.name;
    EXPECT_STREQ(backup, c.backup != nullptr ? c.backup : "") << c.name;
  }
}

}  // namespace
