// Pack, append blank, delete and zap on the format alone: the bytes they
// write, what other readers make of them, and the failures after which the
// table's own name must still hold the original byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tables/maintenance.h"
#include "tables/validate.h"
#include "tables/validation_support.h"
#include "tables/restructure_support.h"

namespace {

using namespace structures_test;
using Bytes = std::string;

const Bytes Today("\x7E\x0C\x16", 3);  // the fixed clock's 22 December 2026

// What the stock reader (no parser of ours) makes of a table: one line
// per record, "live" or "deleted" and the values.
std::string ReadStock(const std::string& path) {
  int status = -1;
  std::string out = RunPython(
      "import dbfread\n"
      "t = dbfread.DBF('" + path + "', encoding='latin-1', ignore_missing_memofile=True)\n"
      "for r in t: print('live', list(r.values()))\n"
      "for r in t.deleted: print('deleted', list(r.values()))\n",
      &status);
  return status == 0 ? out : "reader failed: " + out;
}

// A table of five records whose flags are the given bytes.
Bytes FiveRecords(const Bytes& flags) {
  Bytes table = MakeTable({"NAME,C,6", "AMOUNT,N,5,1"},
                          {{"ANN", "1.5"}, {"BOB", "2.5"}, {"CARL", "3.5"}, {"DORA", "4.5"},
                           {"EVE", "5.5"}});
  TableBytes parts = SplitTable(table);
  for (size_t r = 0; r < flags.size(); ++r) table[parts.headerLength + r * parts.recordLength] = flags[r];
  return table;
}

// One failure of a file operation or of the free-space query.
struct Fault {
  const char* name;
  FileOperation operation;  // the call that fails (FileOpCount: none)
  int nth;
  int64_t freeBytes;        // the free space reported; -1 the real figure, -2 the query fails
  int expected;             // the operation's result
};

// Runs the operation with the fault in place, and clears it.
int WithFault(const Fault& fault, int (*operation)()) {
  if (fault.operation != FileOpCount) FilesFailNth(fault.operation, fault.nth);
  if (fault.freeBytes >= 0) FilesSetFreeBytes(fault.freeBytes);
  FilesFailFreeBytes(fault.freeBytes == -2);
  int rc = operation();
  if (fault.operation != FileOpCount) FilesFailNth(fault.operation, 0);
  FilesSetFreeBytes(-1);
  FilesFailFreeBytes(false);
  return rc;
}

class MaintenanceTest : public TableDirTest {
 protected:
  void Load(const Bytes& table, const char* name = "T.DBF") {
    dir_.Write(name, table);
    std::snprintf(Structure.CurrentTableName, TableNameSize, "%s", name);
    ASSERT_TRUE(LoadStructure()) << name;
  }
};

TEST_F(MaintenanceTest, PackKeepsEveryRecordButThoseFlaggedStar) {
  struct Case { const char* name; Bytes flags; std::vector<int> kept; };
  const Case cases[] = {
      {"records 2 and 4 deleted", " * * ", {0, 2, 4}},
      {"none deleted", "     ", {0, 1, 2, 3, 4}},
      {"flags 00h and X are live", Bytes("\0*X**", 5), {0, 2}},
      {"all deleted", "*****", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_.File("T.OLD"));
    const Bytes original = FiveRecords(c.flags);
    Load(original);
    ASSERT_EQ(PackTableFile(false, nullptr), MaintenanceDone);
    const TableBytes before = SplitTable(original);
    const Bytes packed = dir_.Read("T.DBF");
    const TableBytes after = SplitTable(packed);
    EXPECT_EQ(dir_.Read("T.OLD"), original);
    EXPECT_EQ(packed.substr(1, 3), Today);
    EXPECT_EQ(after.recordCount, c.kept.size());
    EXPECT_EQ(packed.substr(4 + 4, before.headerLength - 8), original.substr(8, before.headerLength - 8));
    ASSERT_EQ(packed.size(), before.headerLength + c.kept.size() * before.recordLength);
    for (size_t k = 0; k < c.kept.size(); ++k) EXPECT_EQ(after.records[k], before.records[c.kept[k]]);
    EXPECT_EQ(Structure.Header.recordCount, c.kept.size());
  }
}

TEST_F(MaintenanceTest, PackedTableReadsBackInBothReaders) {
  Load(FiveRecords(" * * "));
  ASSERT_EQ(PackTableFile(false, nullptr), MaintenanceDone);
  EXPECT_EQ(ReadStock(dir_.File("T.DBF")),
            "live ['ANN', 1.5]\nlive ['CARL', 3.5]\nlive ['EVE', 5.5]\n");
  std::memset(&Structure, 0, sizeof Structure);
  std::snprintf(Structure.CurrentTableName, TableNameSize, "T.DBF");
  ASSERT_TRUE(LoadStructure());
  EXPECT_EQ(Structure.Header.recordCount, 3u);
  EXPECT_EQ(Structure.FieldCount, 2);
}

// A list that had no 0Dh after its descriptors gets one in the packed
// table, so a reader that opened the original opens the copy too: the
// header, the leading run of in-use descriptors, 0Dh, zeros up to the
// first record.
TEST_F(MaintenanceTest, PackWritesTheTerminatorALayoutLacked) {
  Bytes endByte = FiveRecords(" * * ");
  const size_t end = 32 * 3;
  endByte[end] = 0x1A;  // the last descriptor followed by 1Ah
  Bytes allDeleted = FiveRecords("*****");
  allDeleted[end] = 0x1A;
  // A stray block between the descriptors and the records, and no 0Dh.
  Bytes loose = FiveRecords(" * * ");
  loose.insert(end, Bytes("\x1A") + Bytes(31, 'Q'));
  loose[end + 32] = 0x1A;
  loose[8] = char(loose[8] + 32);
  struct Case { const char* name; Bytes table; const char* stock; };
  const Case cases[] = {
      {"1Ah in place of 0Dh", endByte, "live ['ANN', 1.5]\nlive ['CARL', 3.5]\nlive ['EVE', 5.5]\n"},
      {"every record deleted", allDeleted, ""},
      {"a block after the descriptors", loose, "live ['ANN', 1.5]\nlive ['CARL', 3.5]\nlive ['EVE', 5.5]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_.File("T.OLD"));
    Load(c.table);
    ASSERT_EQ(PackTableFile(false, nullptr), MaintenanceDone);
    const Bytes packed = dir_.Read("T.DBF");
    const size_t headerLength = SplitTable(c.table).headerLength;
    ASSERT_GE(packed.size(), headerLength);
    EXPECT_EQ(packed.substr(4 + 4, end - 8), c.table.substr(8, end - 8));
    EXPECT_EQ(packed.substr(end, headerLength - end), "\x0D" + Bytes(headerLength - end - 1, '\0'));
    EXPECT_EQ(dir_.Read("T.OLD"), c.table);
    EXPECT_EQ(ReadStock(dir_.File("T.DBF")), c.stock);
  }
  // A dBASE 7 table puts the 0Dh after its 48-byte descriptors and keeps
  // the field properties that follow it in the header.
  std::filesystem::remove(dir_.File("T.OLD"));
  dir_.CopyFixture("dialects/dbase_8c.dbf", "T.DBF");
  Bytes seven = dir_.Read("T.DBF");
  const size_t sevenEnd = 68 + 48 * 6, sevenHeader = 869;
  ASSERT_EQ(seven[sevenEnd], '\x0D');
  seven[sevenEnd] = 0x1A;
  Load(seven);
  ASSERT_EQ(PackTableFile(false, nullptr), MaintenanceDone);
  const Bytes packedSeven = dir_.Read("T.DBF");
  ASSERT_GE(packedSeven.size(), sevenHeader);
  EXPECT_EQ(packedSeven.substr(12, sevenEnd - 12), seven.substr(12, sevenEnd - 12));
  EXPECT_EQ(packedSeven[sevenEnd], '\x0D');
  EXPECT_EQ(packedSeven.substr(sevenEnd + 1, sevenHeader - sevenEnd - 1),
            seven.substr(sevenEnd + 1, sevenHeader - sevenEnd - 1));
  // A header cut inside its descriptors: the packed one is whole.
  std::filesystem::remove(dir_.File("T.OLD"));
  Load(FiveRecords("     ").substr(0, end));
  ASSERT_EQ(PackTableFile(false, nullptr), MaintenanceDone);
  EXPECT_EQ(dir_.Read("T.DBF").substr(end), "\x0D");
  EXPECT_EQ(ReadStock(dir_.File("T.DBF")), "");
}

// A header claiming more records than the file holds: nothing is made up.
// The end-of-file mark after the last record is no record; a cut last
// record holding data is copied with its missing bytes blank, as the format
// keeps an empty value, and counted.
TEST_F(MaintenanceTest, PackWritesOnlyRecordsTheFileHolds) {
  const Bytes sound = FiveRecords("     ");
  const TableBytes parts = SplitTable(sound);
  const size_t fourth = parts.headerLength + 3 * parts.recordLength;
  struct Case { const char* name; size_t size; char lastFlag; Bytes mark; std::vector<Bytes> tail; };
  const Case cases[] = {
      {"cut record copied", fourth + 4, ' ', "", {Bytes(" DOR") + Bytes(8, ' ')}},
      {"cut record deleted", fourth + 4, '*', "", {}},
      {"cut record before the mark", fourth + 4, ' ', "", {Bytes(" DOR") + Bytes(8, ' ')}},
      {"the mark alone after record 3", fourth, ' ', "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_.File("T.OLD"));
    Bytes table = sound;
    table[4] = 9;  // nine claimed
    table.resize(c.size);
    if (c.size > fourth) table[fourth] = c.lastFlag;
    table += c.mark;
    Load(table);
    ASSERT_EQ(PackTableFile(false, nullptr), MaintenanceDone);
    std::vector<Bytes> expected(parts.records.begin(), parts.records.begin() + 3);
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    const Bytes packed = dir_.Read("T.DBF");
    TableBytes after = SplitTable(packed);
    EXPECT_EQ(after.recordCount, expected.size());
    EXPECT_EQ(after.records, expected);
    EXPECT_EQ(packed.size(), parts.headerLength + expected.size() * parts.recordLength);
    EXPECT_EQ(dir_.Read("T.OLD"), table);
  }
}

// Headers that do not fit the file: the pack claims only what it copied,
// and the original is whole in the backup.
TEST_F(MaintenanceTest, PackOfDamagedHeaders) {
  struct Case { const char* name; size_t at; Bytes bytes; uint32_t expected; };
  const Case cases[] = {
      {"header length past the end", 8, Bytes("\x00\x10", 2), 0},
      {"record length 0", 10, Bytes("\0\0", 2), 0},
      {"count of four billion", 4, "\xFF\xFF\xFF\xFF", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_.File("T.OLD"));
    Bytes table = FiveRecords("     ");
    table.replace(c.at, c.bytes.size(), c.bytes);
    Load(table);
    ASSERT_EQ(PackTableFile(false, nullptr), MaintenanceDone);
    EXPECT_EQ(SplitTable(dir_.Read("T.DBF")).recordCount, c.expected);
    EXPECT_EQ(dir_.Read("T.OLD"), table);
  }
  // No fields at all: each record is its flag alone.
  std::filesystem::remove(dir_.File("T.OLD"));
  const Bytes flagsOnly = MakeTable({}, {{}, {}, {}}, {false, true, false});
  Load(flagsOnly);
  ASSERT_EQ(PackTableFile(false, nullptr), MaintenanceDone);
  EXPECT_EQ(SplitTable(dir_.Read("T.DBF")).records, (std::vector<Bytes>{" ", " "}));
  EXPECT_EQ(dir_.Read("T.OLD"), flagsOnly);
}

// Pack copies each live record the file holds byte for byte, whether it is
// taken in place from the read-ahead window or read on its own where it
// straddles the window's end or the file ends inside it.  On records that
// straddle the window, holding zero bytes, in a file cut short, under
// headers claiming more or fewer records than it holds, and on the real
// tables.
TEST_F(MaintenanceTest, PackCopiesTheLiveRecordsByteForByte) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 3000; ++i)
    rows.push_back({(i % 10 == 3 ? "*" : "") + std::string("NAME") + std::to_string(i), std::to_string(i % 500),
                    i % 7 ? "text" : Bytes("a\0b\n", 4)});
  Bytes big = MakeTable({"NAME,C,20", "N,N,6,1", "Z,C,10"}, rows);
  const TableBytes layout = SplitTable(big);
  ASSERT_EQ(layout.recordLength, 37u);
  for (size_t r = 5; r < rows.size(); r += 13) big[layout.headerLength + r * 37] = '\0';  // live
  struct Case { std::string what; Bytes table; };
  std::vector<Case> cases = {
      {"whole", big},
      {"cut inside the last record", big.substr(0, big.size() - 5)},
      {"claiming more records", WithRecordCount(big, 3100)},
      {"claiming fewer records", WithRecordCount(big, 1234)},
  };
  for (const auto& entry : std::filesystem::directory_iterator(TALVOR_TEST_DATA)) {
    if (entry.path().extension() != ".DBF") continue;
    dir_.CopyFixture(entry.path().filename().string(), "T.DBF");
    Bytes table = dir_.Read("T.DBF");
    const TableBytes parts = SplitTable(table);
    for (size_t r = 1; r < parts.records.size(); r += 7) table[parts.headerLength + r * parts.recordLength] = '*';
    cases.push_back({entry.path().filename().string(), table});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir_.File("T.OLD"));
    Load(c.table);
    const TableBytes before = SplitTable(c.table);
    Bytes live;
    size_t kept = 0;
    for (size_t r = 0; r < before.recordCount; ++r) {
      size_t at = before.headerLength + r * before.recordLength;
      if (at >= c.table.size()) break;
      Bytes record = c.table.substr(at, before.recordLength);
      record.resize(before.recordLength, ' ');  // a cut record padded with blanks
      if (record[0] == '*') continue;
      live += record;
      ++kept;
    }
    ASSERT_EQ(PackTableFile(false, nullptr), MaintenanceDone);
    const Bytes packed = dir_.Read("T.DBF");
    EXPECT_EQ(SplitTable(packed).recordCount, kept);
    EXPECT_TRUE(packed.substr(before.headerLength) == live) << packed.size() - before.headerLength
                                                            << " bytes of records, " << live.size() << " expected";
  }
}

TEST_F(MaintenanceTest, PackAsksBeforeReplacingABackup) {
  const Bytes original = FiveRecords(" *   ");
  Load(original);
  dir_.Write("T.OLD", "older backup");
  EXPECT_EQ(PackTableFile(false, nullptr), BackupExists);
  EXPECT_EQ(dir_.Read("T.DBF"), original);
  EXPECT_EQ(dir_.Read("T.OLD"), "older backup");
  EXPECT_EQ(PackTableFile(true, nullptr), MaintenanceDone);
  EXPECT_EQ(dir_.Read("T.OLD"), original);
  EXPECT_EQ(SplitTable(dir_.Read("T.DBF")).recordCount, 4u);

  std::filesystem::remove(dir_.File("T.OLD"));
  std::filesystem::create_directory(dir_.File("T.OLD"));
  const Bytes packed = dir_.Read("T.DBF");
  EXPECT_EQ(PackTableFile(true, nullptr), BackupNotDeleted);
  EXPECT_EQ(dir_.Read("T.DBF"), packed);
}

TEST_F(MaintenanceTest, PackStopsWhenAskedAndPutsTheOriginalBack) {
  const Bytes original = FiveRecords(" *   ");
  Load(original);
  static std::vector<uint32_t> shown;
  shown.clear();
  TableProgress progress = {[](uint32_t record) { shown.push_back(record); },
                                  [] { return shown.size() == 2; }};
  EXPECT_EQ(PackTableFile(false, &progress), MaintenanceStopped);
  EXPECT_EQ(shown, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(dir_.Read("T.DBF"), original);
  EXPECT_FALSE(Exists("T.OLD"));
  EXPECT_EQ(Structure.Header.recordCount, 5u);
}

// Every way a pack can fail: the result, and where the original is after it.
TEST_F(MaintenanceTest, PackFailuresLeaveTheOriginalUnderItsName) {
  const Bytes original = FiveRecords(" * * ");
  const int64_t size = static_cast<int64_t>(original.size());
  const Fault cases[] = {
      {"free space unknown", FileOpCount, 0, -2, FreeSpaceUnknown},
      {"one byte too little space", FileOpCount, 0, size - 1, NotEnoughDiskSpace},
      {"rename to the backup", FileOpRename, 1, -1, RenameFailed},
      {"backup does not open", FileOpOpen, 1, -1, SourceNotOpened},
      {"new table not created", FileOpCreate, 1, -1, DestinationNotOpened},
      {"header region read", FileOpRead, 1, -1, PackFailed},
      {"record read", FileOpRead, 2, -1, PackFailed},
      {"header region write", FileOpWrite, 1, -1, PackFailed},
      {"record write", FileOpWrite, 2, -1, PackFailed},
      {"final header write", FileOpWrite, 3, -1, PackFailed},
      {"flush", FileOpSync, 1, -1, PackFailed},
      {"close of the new table", FileOpClose, 1, -1, PackFailed},
  };
  for (const Fault& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_.File("T.OLD"));
    Load(original);
    EXPECT_EQ(WithFault(c, [] { return PackTableFile(false, nullptr); }), c.expected);
    EXPECT_EQ(dir_.Read("T.DBF"), original);
    EXPECT_FALSE(Exists("T.OLD"));
    EXPECT_EQ(Structure.Header.recordCount, 5u);
  }
}

TEST_F(MaintenanceTest, PackSaysWhenTheOriginalStaysInTheBackup) {
  const Bytes original = FiveRecords(" * * ");
  Load(original);
  FilesFailNth(FileOpSync, 1);
  FilesFailNth(FileOpRename, 2);  // the rename back
  EXPECT_EQ(PackTableFile(false, nullptr), PackFailed | DataOnlyInBackup);
  EXPECT_EQ(dir_.Read("T.OLD"), original);
  EXPECT_FALSE(Exists("T.DBF"));  // no partial table looks like the original
}

TEST_F(MaintenanceTest, PackRefusals) {
  const Bytes original = FiveRecords(" * * ");
  Load(original, "NODOT");
  EXPECT_EQ(PackTableFile(false, nullptr), NoBackupName);
  Bytes shortHeader = original;
  shortHeader[8] = 20, shortHeader[9] = 0;  // records would overwrite the header
  Load(shortHeader);
  EXPECT_EQ(PackTableFile(false, nullptr), PackFailed);
  EXPECT_EQ(dir_.Read("T.DBF"), shortHeader);
  Load(original);
  std::filesystem::remove(dir_.File("T.DBF"));
  EXPECT_EQ(PackTableFile(false, nullptr), TableNotFound);
  EXPECT_FALSE(Exists("T.OLD"));
}

TEST_F(MaintenanceTest, ReadOnlyTablesAreLeftAlone) {
  const Bytes original = FiveRecords(" * * ");
  Load(original);
  if (!MakeUnwritable(dir_.File("T.DBF"))) GTEST_SKIP() << "no way to make a file read-only here";
  int pack = PackTableFile(false, nullptr);
  int append = AppendBlankRecords(2, nullptr);
  int erase = DeleteTableFiles();
  int zap = ZapTableFile();
  MakeWritable(dir_.File("T.DBF"));
  EXPECT_EQ(pack, TableReadOnly);
  EXPECT_EQ(append, TableReadOnly);
  EXPECT_EQ(erase, TableReadOnly);
  EXPECT_EQ(zap, TableReadOnly);
  EXPECT_EQ(dir_.Read("T.DBF"), original);
  EXPECT_FALSE(Exists("T.OLD"));
}

TEST_F(MaintenanceTest, AppendAddsBlankRecordsBothReadersOpen) {
  std::vector<std::vector<std::string>> ten;
  for (int i = 1; i <= 10; ++i) ten.push_back({"N" + std::to_string(i), std::to_string(i), "T", "20260101"});
  const Bytes original = MakeTable({"NAME,C,4", "QTY,N,3,0", "OK,L,1", "SEEN,D,8"}, ten);
  Load(original);
  ASSERT_EQ(AppendBlankRecords(3, nullptr), MaintenanceDone);
  const Bytes extended = dir_.Read("T.DBF");
  const TableBytes parts = SplitTable(extended);
  EXPECT_EQ(extended.size(), original.size() + 3 * parts.recordLength);
  EXPECT_EQ(parts.recordCount, 13u);
  EXPECT_EQ(extended.substr(1, 3), Today);
  EXPECT_EQ(extended.substr(8), original.substr(8) + Bytes(3 * parts.recordLength, ' '));
  EXPECT_EQ(Structure.Header.recordCount, 13u);
  EXPECT_EQ(Structure.CurrentFileSize, extended.size());

  std::string stock = ReadStock(dir_.File("T.DBF"));
  EXPECT_NE(stock.find("live ['N10', 10, True, datetime.date(2026, 1, 1)]\n"
                       "live ['', None, None, None]\nlive ['', None, None, None]\n"
                       "live ['', None, None, None]\n"),
            std::string::npos)
      << stock;
}

// Our own validation finds nothing wrong with appended records, as it
// would with records of zero bytes.
TEST_F(MaintenanceTest, AppendedRecordsPassValidation) {
  std::string report;
  Load(MakeTable({"NAME,C,4", "QTY,N,3,0", "OK,L,1", "SEEN,D,8"}, {{"ANN", "1", "T", "20260101"}}));
  ASSERT_EQ(AppendBlankRecords(2, nullptr), MaintenanceDone);
  ASSERT_EQ(validation_test::ValidateToReport("now\n", nullptr, &report), ValidationDone);
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;  // the table line only

  Bytes zeros = dir_.Read("T.DBF");
  zeros.replace(zeros.size() - 17, 17, Bytes(17, '\0'));  // the last record as zero bytes
  Load(zeros);
  ASSERT_EQ(validation_test::ValidateToReport("now\n", nullptr, &report), ValidationDone);
  EXPECT_GT(std::count(report.begin(), report.end(), '\n'), 1) << report;
}

// A table ending in 1Ah: the first new record takes its place, and a failed
// append gives it back.
TEST_F(MaintenanceTest, AppendFailuresSetTheFileBack) {
  const Bytes original = MakeTable({"NAME,C,4"}, {{"ANN"}, {"BOB"}}) + "\x1A";
  const int64_t size = static_cast<int64_t>(original.size());
  const Fault cases[] = {
      {"free space unknown", FileOpCount, 0, -2, FreeSpaceUnknown},
      {"one byte too little space for the new records", FileOpCount, 0, 3 * 5 - 1, NotEnoughDiskSpace},
      {"table does not open", FileOpOpen, 1, -1, TableNotOpened},
      {"header not read", FileOpRead, 1, -1, ExtendFailed},
      {"length not set", FileOpSetLength, 1, -1, ExtendFailed},
      {"first record not written", FileOpWrite, 1, -1, ExtendFailed},
      {"held-back records not written", FileOpWrite, 2, -1, ExtendFailed},
      {"header not written", FileOpWrite, 3, -1, ExtendFailed},
      {"flush", FileOpSync, 1, -1, ExtendFailed},
      {"close", FileOpClose, 1, -1, ExtendFailed},
  };
  for (const Fault& c : cases) {
    SCOPED_TRACE(c.name);
    Load(original);
    EXPECT_EQ(WithFault(c, [] { return AppendBlankRecords(3, nullptr); }), c.expected);
    EXPECT_EQ(dir_.Read("T.DBF"), original);
    EXPECT_EQ(Structure.Header.recordCount, 2u);
  }
  Load(original);
  FilesSetFreeBytes(3 * 5);  // exactly the new records' bytes: the file itself is not copied
  ASSERT_EQ(AppendBlankRecords(3, nullptr), MaintenanceDone);
  EXPECT_EQ(dir_.Read("T.DBF").substr(8), original.substr(8, size - 9) + Bytes(15, ' ') + Bytes(1, '\0'));
}

// When the way back meets a second failure (any write or length change
// after the failed flush), the header on the disk never counts records
// the file does not hold: the old header goes back first, and the file
// keeps its new length until it is there.
TEST_F(MaintenanceTest, AnAppendWhoseWayBackFailsCountsNoMissingRecord) {
  const Bytes original = MakeTable({"NAME,C,4"}, {{"ANN"}, {"BOB"}});
  for (FileOperation second : {FileOpWrite, FileOpSetLength}) {
    for (int nth = 1; nth <= 6; ++nth) {
      SCOPED_TRACE(std::string(second == FileOpWrite ? "write " : "length ") + std::to_string(nth));
      Load(original);
      FilesFailNth(FileOpSync, 1);  // the appended records' flush
      FilesFailNth(second, nth);
      EXPECT_EQ(AppendBlankRecords(3, nullptr), ExtendFailed);
      for (int op = 0; op < FileOpCount; ++op) FilesFailNth(FileOperation(op), 0);
      Bytes now = dir_.Read("T.DBF");
      ASSERT_GE(now.size(), original.size());
      uint32_t count = static_cast<unsigned char>(now[4]) | static_cast<unsigned char>(now[5]) << 8;
      EXPECT_LE(65 + 5u * count, now.size()) << "the header counts " << count << " records";
      EXPECT_EQ(now.substr(32, original.size() - 32), original.substr(32));
    }
  }
}

TEST_F(MaintenanceTest, AppendRefusesCountsTheHeaderCannotHold) {
  struct Case { const char* name; Bytes table; int32_t count; int expected; };
  Bytes full = MakeTable({"NAME,C,4"}, {{"ANN"}});
  full.replace(4, 4, "\xFF\xFF\xFF\xFF");  // the highest count there is
  Bytes noLength = MakeTable({}, {});
  noLength[10] = 0;  // record length 0
  const Case cases[] = {
      {"count past 32 bits", full, 1, ExtendFailed},
      {"record length 0", noLength, 5, ExtendFailed},
      {"largest count, no room", MakeTable({"NAME,C,250"}, {}), INT32_MAX, NotEnoughDiskSpace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.table);
    FilesSetFreeBytes(int64_t{1} << 31);  // a count * length cut to 32 bits would fit
    EXPECT_EQ(AppendBlankRecords(c.count, nullptr), c.expected);
    EXPECT_EQ(dir_.Read("T.DBF"), c.table);
  }
}

TEST_F(MaintenanceTest, ZapEmptiesTheTableAndRenewsItsMemo) {
  const Bytes emptyMemo = Bytes("\x01\0\0\0\x1A\x1A", 6) + Bytes(506, '\0');
  for (unsigned char id : {IdWithMemo, IdWithoutMemo}) {
    SCOPED_TRACE(int(id));
    Bytes table = MakeTable({"NAME,C,4", "NOTE,M,10"}, {{"ANN", "         1"}, {"*BOB", ""}});
    table[0] = static_cast<char>(id);
    dir_.Write("T.DBT", "old memo blocks");
    Load(table);
    ASSERT_EQ(ZapTableFile(), MaintenanceDone);
    const Bytes zapped = dir_.Read("T.DBF");
    const TableBytes parts = SplitTable(zapped);
    EXPECT_EQ(parts.recordCount, 0u);
    EXPECT_EQ(zapped.substr(1, 3), Today);
    EXPECT_EQ(zapped.substr(8, parts.headerLength - 8), table.substr(8, parts.headerLength - 8));
    EXPECT_EQ(zapped.size(), parts.headerLength + 31u);  // the 0Dh block
    EXPECT_EQ(dir_.Read("T.DBT"), id == IdWithMemo ? emptyMemo : "old memo blocks");
    EXPECT_EQ(ReadStock(dir_.File("T.DBF")), "");
    std::memset(&Structure, 0, sizeof Structure);
    std::snprintf(Structure.CurrentTableName, TableNameSize, "T.DBF");
    ASSERT_TRUE(LoadStructure());
    EXPECT_EQ(Structure.Header.recordCount, 0u);
    EXPECT_EQ(Structure.FieldCount, 2);
    EXPECT_EQ(Structure.Header.idByte, id);
  }
}

TEST_F(MaintenanceTest, DeleteTakesTheMemoOnlyWithTheMemoId) {
  for (unsigned char id : {IdWithMemo, IdWithoutMemo}) {
    SCOPED_TRACE(int(id));
    Bytes table = MakeTable({"NAME,C,4"}, {{"ANN"}});
    table[0] = static_cast<char>(id);
    dir_.Write("T.DBT", "memo");
    Load(table);
    ASSERT_EQ(DeleteTableFiles(), MaintenanceDone);
    EXPECT_FALSE(Exists("T.DBF"));
    EXPECT_EQ(Exists("T.DBT"), id == IdWithoutMemo);
    EXPECT_FALSE(Exists("T.OLD"));
  }
}

// Delete and zap say which file could not be deleted or made again.
TEST_F(MaintenanceTest, DeleteAndZapReportWhatFailed) {
  Bytes table = MakeTable({"NAME,C,4", "NOTE,M,10"}, {{"ANN", ""}});
  table[0] = static_cast<char>(IdWithMemo);
  struct Case { const char* name; bool zap; FileOperation operation; int nth; int expected;
                bool tableKept; bool memoKept; };
  const Case cases[] = {
      {"delete: table stays", false, FileOpDelete, 1, TableNotDeleted, true, true},
      {"delete: memo stays", false, FileOpDelete, 2, MemoNotDeleted, false, true},
      {"zap: table stays", true, FileOpDelete, 1, TableNotDeleted, true, true},
      {"zap: memo stays", true, FileOpDelete, 2, MemoNotDeleted, true, true},
      {"zap: table not made again", true, FileOpCreate, 2, TableNotCreated, false, true},
      {"zap: memo not made again", true, FileOpCreate, 1, MemoNotCreated, true, false},
      {"zap: memo not written", true, FileOpWrite, 1, MemoNotCreated, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.Write("T.DBT", "memo");
    Load(table);
    FilesFailNth(c.operation, c.nth);
    EXPECT_EQ(c.zap ? ZapTableFile() : DeleteTableFiles(), c.expected);
    FilesFailNth(c.operation, 0);
    EXPECT_EQ(Exists("T.DBF"), c.tableKept);
    EXPECT_EQ(Exists("T.DBT"), c.memoKept);
    if (c.expected == TableNotDeleted) {
      EXPECT_EQ(dir_.Read("T.DBF"), table);
    }
  }
}

// Real tables of other programs: with every third record marked deleted,
// the packed table holds exactly the live records for the stock reader,
// and appending keeps every value.
TEST_F(MaintenanceTest, CorpusTablesPackAndExtendKeepingEveryValue) {
  for (const auto& entry : std::filesystem::directory_iterator(TALVOR_TEST_DATA)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".DBF") continue;
    SCOPED_TRACE(name);
    std::filesystem::remove(dir_.File("T.OLD"));
    dir_.CopyFixture(name, "T.DBF");
    Bytes table = dir_.Read("T.DBF");
    const TableBytes parts = SplitTable(table);
    for (size_t r = 0; r < parts.records.size(); r += 3) table[parts.headerLength + r * parts.recordLength] = '*';
    Load(table);
    const uint16_t fields = Structure.FieldCount;
    ASSERT_EQ(PackTableFile(false, nullptr), MaintenanceDone);
    std::string live = ReadStock(dir_.File("T.OLD"));
    ASSERT_EQ(live.find("reader failed"), std::string::npos) << live;
    live = live.substr(0, live.find("deleted "));
    EXPECT_EQ(ReadStock(dir_.File("T.DBF")), live);

    ASSERT_EQ(AppendBlankRecords(2, nullptr), MaintenanceDone);
    std::string extended = ReadStock(dir_.File("T.DBF"));
    EXPECT_EQ(extended.substr(0, live.size()), live);
    const auto liveCount = std::count(live.begin(), live.end(), '\n');
    EXPECT_EQ(std::count(extended.begin(), extended.end(), '\n'), liveCount + 2);
    std::memset(&Structure, 0, sizeof Structure);
    std::snprintf(Structure.CurrentTableName, TableNameSize, "T.DBF");
    ASSERT_TRUE(LoadStructure());
    EXPECT_EQ(Structure.Header.recordCount, static_cast<uint32_t>(liveCount + 2));
    EXPECT_EQ(Structure.FieldCount, fields);
    EXPECT_EQ(Structure.Header.headerLength, parts.headerLength);
  }
}

}  // namespace
