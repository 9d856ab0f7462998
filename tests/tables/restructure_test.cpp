// The restructure: every conversion on live and deleted records, pairing by
// name, the record buffers, the backup and free-space rules, and failures
// that must keep the original whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tables/restructure_support.h"

namespace {

using namespace structures_test;
using Bytes = std::string;

// A table of fields ID C 2 and X, two records (the second deleted) whose X
// holds exactly the given bytes.
std::string TwoRecordTable(const std::string& xField, const Bytes& xBytes) {
  std::string table = MakeTable({"ID,C,2", xField}, {{"R1", ""}, {"*R2", ""}});
  TableBytes parts = SplitTable(table);
  for (int r = 0; r < 2; ++r) table.replace(parts.headerLength + r * parts.recordLength + 3, xBytes.size(), xBytes);
  return table;
}

class RestructureTest : public TableDirTest {
 protected:
  // Writes T.DBF and restructures it into the layout.
  int Run(const std::string& table, const std::vector<std::string>& layout) {
    std::filesystem::remove(dir_.File("T.OLD"));
    dir_.Write("T.DBF", table);
    LoadAsStored("T.DBF");
    return RestructureInto(layout);
  }
};

TEST_F(RestructureTest, ConvertsEveryTypePair) {
  struct Case { const char* oldField; Bytes oldBytes; const char* newField; Bytes expected; };
  const Case cases[] = {
      {"X,C,5", "ABCDE", "X,C,8", "ABCDE   "},                       // A wider: blanks after
      {"X,C,5", "ABCDE", "X,C,3", "ABC"},                            // A narrower: cut
      {"X,C,5", Bytes("AB\0DE", 5), "X,C,7", "AB     "},             // A: text ends at a zero byte
      {"X,C,5", Bytes("AB\0DE", 5), "X,C,5", Bytes("AB\0DE", 5)},     // unchanged: bytes kept
      {"X,N,8,2", "  123.45", "X,N,10,3", "   123.450"},             // B re-formatted
      {"X,N,8,2", "12345.67", "X,N,5,2", "12345"},                   // B too wide: right end lost
      {"X,N,8,2", "1.234567", "X,N,8,2", "1.234567"},                // unchanged: not rounded
      {"X,N,6,1", " -12.5", "X,N,4,0", " -12"},                      // B rounds as printf does
      {"X,N,10,0", "   1.5E+03", "X,N,8,1", "  1500.0"},             // B exponent
      {"X,N,5,0", "     ", "X,N,5,2", " 0.00"},                      // B blanks read as 0
      {"X,N,9,0", "    1e300", "X,N,6,0", "100000"},                 // B huge, never past the field
      {"X,N,9,0", "    1e999", "X,N,6,0", "179769"},                 // B beyond double: the largest
      {"X,N,4,0", "0x1A", "X,N,5,0", "    0"},                       // B no hexadecimal
      {"X,N,4,0", " inf", "X,N,5,0", "    0"},                       // B no infinities
      {"X,L,1", "T", "X,L,1", "T"},                                  // C
      {"X,D,8", "19891106", "X,D,8", "19891106"},                    // D
      {"X,M,10", "        12", "X,M,10", "        12"},              // E
      {"X,C,10", "  42abc   ", "X,N,6,2", " 42.00"},                 // F
      {"X,C,4", "+7  ", "X,N,3,0", "  7"},                           // F sign
      {"X,C,40", std::string(31, ' ') + "9" + std::string(8, ' '), "X,N,3,0", "  0"},  // F reads 31
      {"X,L,1", "F", "X,C,3", "F  "},                                // G
      {"X,N,7,2", " 123.45", "X,C,7", "    123"},                    // H whole number
      {"X,C,4", "Yes ", "X,L,1", "Y"},                               // I
      {"X,D,8", "19891106", "X,C,6", "198911"},                      // J cut
      {"X,D,8", "19891106", "X,C,10", "19891106  "},                 // J whole
      {"X,C,8", "19891106", "X,D,8", Bytes(8, ' ')},                 // K stays empty
      {"X,N,3,0", "  5", "X,D,8", Bytes(8, ' ')},                    // no conversion
      {"X,L,1", "T", "X,N,2,0", Bytes(2, ' ')},
      {"X,M,10", "        12", "X,C,10", Bytes(10, ' ')},
      // F holds numbers as text: it converts as N does.
      {"X,F,8,3", " 123.456", "X,F,10,2", "    123.46"},
      {"X,N,6,2", " 12.50", "X,F,8,3", "  12.500"},
      {"X,F,8,1", "   1.5e2", "X,N,6,1", " 150.0"},
      {"X,F,6,2", " 12.75", "X,C,4", "  13"},
      {"X,C,6", "  7.25", "X,F,6,2", "  7.25"},
      {"X,F,8,3", "1.234567", "X,F,8,3", "1.234567"},               // unchanged: not rounded
      // Any other type keeps its exact bytes while its layout stays; changed, it is empty.
      {"X,I,4", Bytes("\x01\0\0\x80", 4), "X,I,4", Bytes("\x01\0\0\x80", 4)},
      {"X,B,8", Bytes("\0\0\0\0\0\0\xF0\x3F", 8), "X,B,8", Bytes("\0\0\0\0\0\0\xF0\x3F", 8)},
      {"X,Y,8,4", Bytes("\x10\x27\0\0\0\0\0\0", 8), "X,Y,8,4", Bytes("\x10\x27\0\0\0\0\0\0", 8)},
      {"X,T,8", Bytes("\x8A\x25\x25\0\0\0\0\0", 8), "X,T,8", Bytes("\x8A\x25\x25\0\0\0\0\0", 8)},
      {"X,I,4", Bytes("\x01\0\0\x80", 4), "X,I,8", Bytes(8, ' ')},
      {"X,Y,8,4", Bytes("\x10\x27\0\0\0\0\0\0", 8), "X,Y,8,2", Bytes(8, ' ')},
      {"X,I,4", Bytes("\x01\0\0\x80", 4), "X,C,4", Bytes(4, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.oldField) + " -> " + c.newField);
    std::string original = TwoRecordTable(c.oldField, c.oldBytes);
    ASSERT_EQ(Run(original, {c.newField, "ID,C,2"}), 0);
    TableBytes result = SplitTable(dir_.Read("T.DBF"));
    ASSERT_EQ(result.records.size(), 2u);
    EXPECT_EQ(result.records[0], " " + c.expected + "R1");
    EXPECT_EQ(result.records[1], "*" + c.expected + "R2");
    EXPECT_EQ(dir_.Read("T.OLD"), original);
  }
}

TEST_F(RestructureTest, WritesAWholeTableThatBothReadersOpen) {
  std::string original = MakeTable({"NAME,C,10", "AGE,N,3,0"}, {{"ABCDEFGHIJ", "42"}, {"*SMITH", "7"}});
  ASSERT_EQ(Run(original, {"AGE,N,5,1", "NAME,C,12", "CITY,C,8"}), 0);
  std::string bytes = dir_.Read("T.DBF");
  const Bytes header = Bytes("\x03\x7E\x0C\x16", 4) + Bytes("\x02\0\0\0", 4) + Bytes("\x81\0\x1A\0", 4);
  EXPECT_EQ(bytes.substr(0, 12), header);  // today 2026-12-22, 2 records, 129, 26
  EXPECT_EQ(bytes.size(), 129u + 2 * 26);
  EXPECT_EQ(bytes[128], '\x0D');
  EXPECT_EQ(bytes.substr(32, 11), Bytes("AGE\0\0\0\0\0\0\0\0", 11));
  TableBytes result = SplitTable(bytes);
  ASSERT_EQ(result.records.size(), 2u);
  EXPECT_EQ(result.records[0], "  42.0" + Bytes("ABCDEFGHIJ  ", 12) + Bytes(8, ' '));
  EXPECT_EQ(result.records[1], "*  7.0" + Bytes("SMITH       ", 12) + Bytes(8, ' '));

  EXPECT_EQ(ReadWithDbfread(dir_.File("T.DBF")),
            "fields [('AGE', 'N', 5, 1), ('NAME', 'C', 12, 0), ('CITY', 'C', 8, 0)]\n"
            "live [42.0, 'ABCDEFGHIJ', '']\n"
            "deleted [7.0, 'SMITH', '']\n");
  std::snprintf(Structure.CurrentTableName, TableNameSize, "T.DBF");
  ASSERT_TRUE(LoadStructure());
  EXPECT_EQ(Structure.FieldCount, 3);
  EXPECT_EQ(Structure.Header.recordCount, 2u);
  EXPECT_STREQ(Structure.Descriptors[2].name, "CITY");
}

// Fields added or widened by a restructure hold blanks, the format's empty
// value: zero bytes there make other readers fail on every record, and make
// the validation report each of them as damaged.
TEST_F(RestructureTest, AddedAndWidenedFieldsAreBlankForOtherReaders) {
  std::string original = MakeTable({"NAME,C,4"}, {{"ANN"}, {"*BOB"}});
  ASSERT_EQ(Run(original, {"NAME,C,6", "SCORE,N,4,1", "SEEN,D,8", "OK,L,1", "NOTE,M,10"}), 0);
  TableBytes result = SplitTable(dir_.Read("T.DBF"));
  ASSERT_EQ(result.records.size(), 2u);
  EXPECT_EQ(result.records[0], " ANN   " + std::string(23, ' '));
  EXPECT_EQ(result.records[1], "*BOB   " + std::string(23, ' '));

  int status = -1;
  std::string out = RunPython(
      "import dbfread\n"
      "t = dbfread.DBF('" + dir_.File("T.DBF") + "', ignore_missing_memofile=True)\n"
      "for r in t: print('live', list(r.values()))\n"
      "for r in t.deleted: print('deleted', list(r.values()))\n",
      &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "live ['ANN', None, None, None, None]\n"
                 "deleted ['BOB', None, None, None, None]\n");
}

// A memo field added to a table that had none: the new table must say so in
// its id byte and have its memo file, or other readers refuse it.  A memo
// file that exists already is kept as it is.
TEST_F(RestructureTest, AMemoFieldAddedGetsTheMemoIdAndFile) {
  const Bytes emptyMemo = Bytes("\x01\0\0\0\x1A\x1A", 6) + Bytes(506, '\0');
  struct Case { bool clear; unsigned char id; const char* memo; unsigned char expectedId; };
  const Case cases[] = {
      {false, 0x03, nullptr, 0x83},
      {true, 0x03, nullptr, 0x83},
      {false, 0x83, "memo blocks", 0x83},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.clear ? "clear" : "restructure") + " id " + std::to_string(c.id));
    std::filesystem::remove(dir_.File("T.OLD"));
    std::filesystem::remove(dir_.File("T.DBT"));
    if (c.memo != nullptr) dir_.Write("T.DBT", c.memo);
    std::string original = MakeTable({"ID,C,2"}, {{"R1"}, {"*R2"}});
    original[0] = static_cast<char>(c.id);
    dir_.Write("T.DBF", original);
    LoadAsStored("T.DBF");
    SetLayout({"ID,C,2", "NOTE,M,10"});
    if (c.clear) {
      ASSERT_EQ(ClearTable(), ClearDone);
    } else {
      BuildFieldMap();
      ASSERT_EQ(RestructureTable(), 0);
    }
    std::string bytes = dir_.Read("T.DBF");
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), c.expectedId);
    EXPECT_EQ(dir_.Read("T.DBT"), c.memo != nullptr ? Bytes(c.memo) : emptyMemo);
    EXPECT_EQ(ReadWithDbfread(dir_.File("T.DBF"), true),
              std::string("fields [('ID', 'C', 2, 0), ('NOTE', 'M', 10, 0)]\n") +
                  (c.clear ? "" : "live ['R1', None]\ndeleted ['R2', None]\n"));
  }
}

TEST_F(RestructureTest, PairsFieldsByNameInEitherCase) {
  std::string original = MakeTable({"amount,N,6,2", "NAME,C,10", "CODE,C,4"}, {{"1.50", "ALICE", "X1"}});
  ASSERT_EQ(Run(original, {"AMOUNT,N,6,2", "FULLNAME,C,10", "CODE,C,6"}), 0);
  TableBytes result = SplitTable(dir_.Read("T.DBF"));
  ASSERT_EQ(result.records.size(), 1u);
  // amount is carried; NAME has no field of its name any more, so it is dropped.
  EXPECT_EQ(result.records[0], "   1.50" + Bytes(10, ' ') + "X1    ");
}

// Fields of one name pair in order: the k-th new field of a name takes the
// data of the k-th old field of that name, in either case; a name the new
// layout holds fewer times drops its last fields, one it holds more often
// gets empty ones.
TEST_F(RestructureTest, RepeatedNamesPairInTheirOrder) {
  const std::string original =
      MakeTable({"ID,C,2", "DUP,C,3", "WIDE,C,2", "dup,N,4,1", "Dup,C,3", "TWICE,C,2", "TWICE,C,2"},
                {{"r1", "abc", "w", "1.5", "xyz", "t1", "t2"}, {"*r2", "def", "v", "-2.0", "uvw", "s1", "s2"}});
  ASSERT_EQ(Run(original, {"ID,C,2", "DUP,C,3", "WIDE,C,4", "DUP,N,5,2", "DUP,C,4", "TWICE,C,2",
                           "ADDED,C,1", "ID,C,2"}),
            0);
  TableBytes result = SplitTable(dir_.Read("T.DBF"));
  ASSERT_EQ(result.records.size(), 2u);
  EXPECT_EQ(result.records[0], " r1abcw    1.50xyz t1   ");
  EXPECT_EQ(result.records[1], "*r2defv   -2.00uvw s1   ");
}

// Records wholly beyond the end of the old file are not written, and the
// new header counts those written; a record the file ends inside is
// written with what it holds, the rest blank.  The free space asked for is that of the
// records written, not of the count the header claims.
TEST_F(RestructureTest, RecordsBeyondTheEndOfTheOldFileAreNotWritten) {
  std::string original = WithRecordCount(
      MakeTable({"NAME,C,4"}, {{"AAAA"}, {"BBBB"}, {"CCCC"}, {"DDDD"}}), 200000000);
  original.resize(original.size() - 2);  // record 4 ends after "DD"
  ASSERT_EQ(original.size(), 83u);
  FilesSetFreeBytes(4 * 7 + 65);
  QueueKeys("Y");  // the header says more than the file holds
  ASSERT_EQ(Run(original, {"NAME,C,6"}), 0);
  EXPECT_TRUE(ShowsText(2, 23, "Header Says 200000000 Records, File Holds 4. Continue? (Y/N)"));
  TableBytes result = SplitTable(dir_.Read("T.DBF"));
  EXPECT_EQ(result.recordCount, 4u);
  ASSERT_EQ(result.records.size(), 4u);
  EXPECT_EQ(result.records[2], " CCCC  ");
  EXPECT_EQ(result.records[3], " DD    ");
  EXPECT_EQ(dir_.Read("T.OLD"), original);
  // The end-of-file mark after the last whole record is no record at all.
  const std::string marked = WithRecordCount(MakeTable({"NAME,C,4"}, {{"AAAA"}, {"BBBB"}}), 9) + "\x1A";
  QueueKeys("Y");
  ASSERT_EQ(Run(marked, {"NAME,C,6"}), 0);
  EXPECT_TRUE(ShowsText(2, 23, "Header Says 9 Records, File Holds 2. Continue? (Y/N)"));
  result = SplitTable(dir_.Read("T.DBF"));
  EXPECT_EQ(result.recordCount, 2u);
  EXPECT_EQ(result.records, (std::vector<std::string>{" AAAA  ", " BBBB  "}));
}

// Descriptors that end the field list for a careless reader (a name of
// zero bytes, a name beginning with a digit) are fields all the same:
// they and every field after them keep their data.
TEST_F(RestructureTest, FieldsWithDamagedNamesAreCarried) {
  std::string original = MakeTable({"A,C,2", "B,C,3", "2ND,C,2", "C,N,4,1"},
                                   {{"a1", "bbb", "22", "1.5"}, {"a2", "ccc", "33", "2.5"}});
  original.replace(64, 11, Bytes(11, '\0'));  // the second descriptor's name
  dir_.Write("T.DBF", original);
  LoadAsStored("T.DBF");
  ASSERT_EQ(Structure.FieldCount, 4);
  Structure.Descriptors[0].length = 4;  // A widened
  BuildFieldMap();
  ASSERT_EQ(RestructureTable(), 0);
  std::string bytes = dir_.Read("T.DBF");
  EXPECT_EQ(bytes.substr(64, 12), Bytes(11, '\0') + "C");
  EXPECT_EQ(bytes.substr(96, 4), Bytes("2ND\0", 4));
  TableBytes result = SplitTable(bytes);
  EXPECT_EQ(result.headerLength, 32u * 5 + 1);
  ASSERT_EQ(result.records.size(), 2u);
  EXPECT_EQ(result.records[0], " a1  bbb22 1.5");
  EXPECT_EQ(result.records[1], " a2  ccc33 2.5");
}

TEST_F(RestructureTest, CarriesRecordsLongerThan4096Bytes) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += static_cast<char>('A' + i % 26);
  std::string original = MakeTable({"BIG,C,5000", "N,N,3,0"}, {{text, "12"}});
  ASSERT_EQ(Run(original, {"N,N,4,1", "BIG,C,6000"}), 0);
  TableBytes result = SplitTable(dir_.Read("T.DBF"));
  ASSERT_EQ(result.recordLength, 6005u);
  ASSERT_EQ(result.records.size(), 1u);
  EXPECT_EQ(result.records[0], " 12.0" + text + Bytes(1000, ' '));
}

TEST_F(RestructureTest, AnEmptyTableGetsTheNewLayoutAndNoRecords) {
  ASSERT_EQ(Run(MakeTable({"NAME,C,4"}, {}), {"NAME,C,6", "AGE,N,3,0"}), 0);
  std::string bytes = dir_.Read("T.DBF");
  ASSERT_EQ(bytes.size(), 32u * 4);
  EXPECT_EQ(bytes.substr(4, 8), Bytes("\0\0\0\0\x61\0\x0A\0", 8));
  EXPECT_EQ(bytes.substr(96), "\x0D" + Bytes(31, '\0'));
}

// A header whose record length is shorter than its fields: nothing is read
// from beyond each record, and the fields that do not fit arrive empty.
TEST_F(RestructureTest, AHeaderShorterThanItsFieldsIsReadRecordByRecord) {
  std::string original = MakeTable({"NAME,C,6", "AGE,N,3,0"}, {{"ABCDEF", "12"}, {"GHIJKL", "34"}});
  original[10] = 5;  // record length 5 instead of 10
  QueueKeys("Y ");
  ASSERT_EQ(Run(original, {"NAME,C,6", "AGE,N,3,0"}), 0);
  TableBytes result = SplitTable(dir_.Read("T.DBF"));
  ASSERT_EQ(result.records.size(), 2u);
  EXPECT_EQ(result.records[0], " ABCD  " + Bytes(3, ' '));
  EXPECT_EQ(result.records[1], "EF 12  " + Bytes(3, ' '));  // record 2 begins 5 bytes on
}

// Without the 0Dh byte the record bytes after the descriptors read as more
// descriptors; they pair with nothing, and the real fields are carried.
TEST_F(RestructureTest, ADescriptorListWithoutTerminatorCarriesTheRealFields) {
  std::string original = MakeTable({"NAME,C,6", "AGE,N,3,0"}, {{"ABCDEF", "12"}, {"GHIJKL", "34"}});
  original[96] = ' ';
  QueueKeys("Y ");  // the fields read make no record of the header's length
  ASSERT_EQ(Run(original, {"AGE,N,4,0", "NAME,C,6"}), 0);
  TableBytes result = SplitTable(dir_.Read("T.DBF"));
  ASSERT_EQ(result.records.size(), 2u);
  EXPECT_EQ(result.records[0], "   12ABCDEF");
  EXPECT_EQ(result.records[1], "   34GHIJKL");
}

// The real sample tables: each restructured into its own layout with the
// names upper-cased (as the editor leaves them), its first character field
// widened and one field added; the independent reader finds every value of
// the original in the new table, column by column.
TEST_F(RestructureTest, RealTablesKeepEveryValue) {
  for (const char* name : {"SIDS.DBF", "CO45_D90.DBF", "KIRITIMA.DBF", "LUX.DBF", "NATURALE.DBF",
                           "STORMS_X.DBF"}) {
    SCOPED_TRACE(name);
    std::filesystem::remove(dir_.File("T.OLD"));
    dir_.CopyFixture(name, "T.DBF");
    LoadAsStored("T.DBF");
    int fields = Structure.FieldCount;
    bool widened = false;
    for (int i = 0; i < fields; ++i) {
      for (char* c = Structure.Descriptors[i].name; *c != '\0'; ++c) *c = char(std::toupper(*c));
    }
    // The first character field, else the first numeric one, grows by two.
    for (char type : {'C', 'N'}) {
      for (int i = 0; i < fields && !widened; ++i) {
        FieldDescriptor& field = Structure.Descriptors[i];
        if (field.type != type || field.length > 250) continue;
        field.length = static_cast<unsigned char>(field.length + 2);
        widened = true;
      }
    }
    EXPECT_EQ(widened, fields > 0);
    Structure.Descriptors[fields] = MakeDescriptor("ZZADDED,C,3");
    ++Structure.FieldCount;
    BuildFieldMap();
    ASSERT_EQ(RestructureTable(), 0);
    std::string script =
        "import dbfread\n"
        "def rows(path, n):\n"
        "    t = dbfread.DBF(path, encoding='latin-1', ignore_missing_memofile=True)\n"
        "    return [[str(v) for v in list(r.values())[:n]] for r in t], len(t.fields)\n"
        "old, n = rows('" + dir_.File("T.OLD") + "', 1024)\n"
        "new, m = rows('" + dir_.File("T.DBF") + "', n)\n"
        "print(len(old), m - n, 'same' if old == new else [(a, b) for a, b in zip(old, new) if a != b][:3])\n";
    std::string expected = std::to_string(SplitTable(dir_.Read("T.OLD")).recordCount) + " 1 same\n";
    EXPECT_EQ(RunPython(script), expected);
  }
}

// The records a restructure of the file into the layout writes, made from
// the old records' bytes (blank past the end of the file): a field of the
// same layout as the old field of its name has its bytes, a wider C field
// the old text up to a zero byte and blanks, a field added is blank.
std::vector<Bytes> RestructuredRecords(const Bytes& file, const std::vector<std::string>& oldFields,
                                       const std::vector<std::string>& layout) {
  TableBytes old = SplitTable(file);
  size_t held = file.size() <= old.headerLength
                    ? 0
                    : (file.size() - old.headerLength + old.recordLength - 1) / old.recordLength;
  std::vector<Bytes> records;
  for (size_t r = 0; r < std::min<size_t>(held, old.recordCount); ++r) {
    Bytes record = file.substr(old.headerLength + r * old.recordLength, old.recordLength);
    record.resize(old.recordLength, ' ');
    Bytes made = record.substr(0, 1);
    for (const std::string& text : layout) {
      FieldDescriptor field = MakeDescriptor(text);
      Bytes value(FieldLength(field), ' ');
      for (size_t i = 0, offset = 1; i < oldFields.size(); ++i) {
        FieldDescriptor before = MakeDescriptor(oldFields[i]);
        if (std::string(before.name) == field.name) {
          Bytes bytes = record.substr(offset, FieldLength(before));
          if (oldFields[i] == text) value = bytes;
          else if (field.type == 'C' && before.type == 'C' && FieldLength(field) > bytes.size())
            value.replace(0, std::min(bytes.find('\0'), bytes.size()), bytes.substr(0, bytes.find('\0')));
        }
        offset += FieldLength(before);
      }
      made += value;
    }
    records.push_back(made);
  }
  return records;
}

// Fields that keep their layout keep their bytes wherever they go: the
// delete flag and every run of them lying side by side in both records go
// across in one piece.  Byte for byte on records that straddle the
// read-ahead window, with zero bytes and line feeds, in a file cut short
// and under headers claiming more or fewer records than it holds, and on
// the real tables: unchanged, reversed, with a field added or widened.
TEST_F(RestructureTest, UnchangedFieldsKeepTheirBytesWhereverTheyGo) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 700; ++i)
    rows.push_back({(i % 10 == 0 ? "*" : "") + std::to_string(i), std::to_string(i % 77) + ".5",
                    i % 9 ? "20261224" : Bytes("19\0\n1231", 8), i % 2 ? "T" : "?",
                    Bytes(i % 5, 'e') + (i % 3 ? "\n" : Bytes(1, '\0'))});
  const std::vector<std::string> fields = {"A,C,4", "B,N,5,1", "C,D,8", "D,L,1", "E,C,6"};
  const Bytes big = MakeTable(fields, rows);
  struct Case { std::string what; Bytes table; std::vector<std::string> fields; };
  std::vector<Case> cases = {
      {"whole", big, fields},
      {"cut inside the last record", big.substr(0, big.size() - 7), fields},
      {"claiming more records", WithRecordCount(big, 750), fields},
      {"claiming fewer records", WithRecordCount(big, 333), fields},
  };
  for (const char* name : {"SIDS.DBF", "CO45_D90.DBF", "KIRITIMA.DBF", "LUX.DBF", "NATURALE.DBF",
                           "STORMS_X.DBF", "FIELDS60.DBF", "PEOPLE.DBF"}) {
    dir_.CopyFixture(name, "T.DBF");
    LoadAsStored("T.DBF");
    std::vector<std::string> texts;
    for (int i = 0; i < Structure.FieldCount; ++i) {
      const FieldDescriptor& field = Structure.Descriptors[i];
      texts.push_back(std::string(field.name) + "," + field.type + "," + std::to_string(FieldLength(field)) +
                      (field.type == 'C' ? "" : "," + std::to_string(field.decimals)));
    }
    cases.push_back({name, dir_.Read("T.DBF"), texts});
  }
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (const std::string& text : c.fields) names.push_back(MakeDescriptor(text).name);
    std::sort(names.begin(), names.end());
    ASSERT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << c.what;
    std::vector<std::string> reversed(c.fields.rbegin(), c.fields.rend());
    std::vector<std::string> added = c.fields, between = c.fields;
    added.push_back("ZZADDED,C,3");
    between.insert(between.begin() + long(between.size() / 2), "ZZADDED,C,3");
    for (std::string& text : between)
      if (text.find(",C,") != std::string::npos && text != "ZZADDED,C,3") {
        text = text.substr(0, text.rfind(',') + 1) + std::to_string(FieldLength(MakeDescriptor(text)) + 2);
        break;
      }
    for (const auto& layout : {c.fields, reversed, added, between}) {
      if (layout.empty()) continue;  // a table without fields gets one added
      SCOPED_TRACE(c.what + " into " + layout.front() + " ... " + layout.back());
      QueueKeys("Y ");  // the damaged ones are rewritten when the user agrees
      ASSERT_EQ(Run(c.table, layout), 0);
      EXPECT_EQ(SplitTable(dir_.Read("T.DBF")).records, RestructuredRecords(c.table, c.fields, layout));
    }
  }
}

// The new records are built side by side and written a block of hundreds
// at a time, their unchanged runs copied and their blanks filled a few
// bytes at a time: every byte value at every place, runs and blanks of
// each length from 1 to past 128, over several blocks and read-ahead
// windows and a last block left part empty.
TEST_F(RestructureTest, EveryByteAtEveryPlaceOfRunsAndBlanksOfEveryLength) {
  const std::vector<std::string> fields = {"A,C,1",  "B,C,3",  "C,C,7",  "D,C,8",   "E,C,15",
                                           "F,C,16", "G,C,17", "H,C,40", "I,C,129", "J,C,2"};
  constexpr int Records = 1500;
  Bytes table = MakeTable(fields, {});  // the header alone
  const size_t recordLength = SplitTable(table).recordLength;
  for (int r = 0; r < Records; ++r)
    for (size_t at = 0; at < recordLength; ++at) table.push_back(char((r * 31 + at * 7) % 256));
  table = WithRecordCount(table, Records);
  std::vector<std::string> reversed(fields.rbegin(), fields.rend());
  std::vector<std::string> added = {"A,C,1", "ZA,C,1",  "B,C,3", "C,C,7",  "ZB,C,5",  "D,C,8",   "E,C,15",
                                    "ZC,C,9", "F,C,16", "G,C,17", "ZD,C,20", "H,C,40", "I,C,129", "ZE,C,130",
                                    "J,C,2"};
  std::vector<std::string> widened = fields;
  widened[1] = "B,C,9";
  widened[7] = "H,C,60";
  for (const auto& layout : {reversed, added, widened}) {
    SCOPED_TRACE(layout.front() + " ... " + layout.back() + ", " + std::to_string(layout.size()) + " fields");
    ASSERT_EQ(Run(table, layout), 0);
    EXPECT_EQ(SplitTable(dir_.Read("T.DBF")).records, RestructuredRecords(table, fields, layout));
  }
}

// A failed flush at the end leaves the counter on the screen under the
// message, showing the last record number of its interval.
TEST_F(RestructureTest, TheCounterShowsMultiplesOfItsInterval) {
  const std::pair<int, const char*> cases[] = {{800, "800 "}, {1234, "1200 "}, {5001, "5000 "}};
  for (const auto& [count, shown] : cases) {
    SCOPED_TRACE(count);
    std::vector<std::vector<std::string>> rows(count, {"A"});
    std::string original = MakeTable({"NAME,C,1"}, rows);
    QueueKeys(" ");
    FilesFailNth(FileOpSync, 2);  // the first flushes the new file's empty header
    ASSERT_EQ(Run(original, {"NAME,C,2"}), -1);
    EXPECT_TRUE(ShowsText(0, 20, std::string(1, '\xDA') + "\xC4 RESTRUCTURE RUNNING "));
    EXPECT_TRUE(ShowsText(2, 21, "Record #: "));
    EXPECT_TRUE(ShowsText(12, 21, shown));
    EXPECT_TRUE(ShowsText(2, 23, "Restructure Failed, Table Left Unchanged."));
  }
}

TEST_F(RestructureTest, ShowsTheCounterAtIntervalsByRecordCount) {
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0, 1}, {800, 1}, {1000, 1}, {1001, 50}, {1200, 50}, {5000, 50}, {5001, 100},
      {10000, 100}, {10001, 500}, {50000, 500}, {50001, 1000}, {4000000000u, 1000}};
  for (const auto& [count, interval] : cases) EXPECT_EQ(ProgressInterval(count), interval) << count;
}

TEST_F(RestructureTest, DoesNothingForANameWithoutADot) {
  std::string original = MakeTable({"NAME,C,4"}, {{"AAAA"}});
  dir_.Write("TABLE", original);
  LoadAsStored("TABLE");
  EXPECT_EQ(RestructureInto({"NAME,C,8"}), -1);
  EXPECT_EQ(dir_.Read("TABLE"), original);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), std::filesystem::directory_iterator{}), 1);
}

// A yes to a backup that cannot be deleted (a directory) ends in the
// error box that says so, over the question.
TEST_F(RestructureTest, AsksBeforeReplacingAnExistingBackup) {
  std::string original = MakeTable({"NAME,C,4"}, {{"AAAA"}});
  struct Case { const char* answer; bool directory; int rc; bool replaced; };
  const Case cases[] = {{"n", false, -1, false}, {"y", false, 0, true}, {"Y", true, -1, false}};
  const char* const question[] = {" Duplicate Files ", "T.OLD Already Exists, Okay To Continue? (Y/N)"};
  const char* const refusal[] = {" ERROR, Press any key ", "Unable To Delete T.OLD, Table Left Unchanged."};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer + std::string(c.directory ? " directory" : " file"));
    std::filesystem::remove_all(dir_.File("T.OLD"));
    if (c.directory) std::filesystem::create_directory(dir_.File("T.OLD"));
    else dir_.Write("T.OLD", "old backup");
    dir_.Write("T.DBF", original);
    LoadAsStored("T.DBF");
    QueueKeys(c.answer);
    EXPECT_EQ(RestructureInto({"NAME,C,8"}), c.rc);
    const char* const* box = c.directory ? refusal : question;
    EXPECT_TRUE(ShowsText(2, 22, box[0]));
    EXPECT_TRUE(ShowsText(2, 23, box[1]));
    if (c.replaced) {
      EXPECT_EQ(dir_.Read("T.OLD"), original);
      EXPECT_EQ(SplitTable(dir_.Read("T.DBF")).records.at(0), " AAAA    ");
    } else {
      EXPECT_EQ(dir_.Read("T.DBF"), original);
      EXPECT_EQ(std::filesystem::is_directory(dir_.File("T.OLD")), c.directory);
    }
  }
}

// The free space is asked for before anything changes: a failed query or
// too little space leaves the table as it was; equal is enough.
TEST_F(RestructureTest, RefusesWhenFreeSpaceIsUnknownOrTooLittle) {
  std::string original = MakeTable({"NAME,C,4"}, {{"AAAA"}, {"BBBB"}});
  const int64_t needed = 2 * 9 + 65;  // two records of the new length after the new header
  struct Case { bool queryFails; int64_t free; const char* message; };
  const Case cases[] = {
      {true, needed, "Error Getting Available Disk Space."},
      {false, needed - 1, "Not Enough Disk Space To Create Restructure File Backup."},
      {false, needed, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.free);
    FilesSetFreeBytes(c.free);
    FilesFailFreeBytes(c.queryFails);
    QueueKeys(" ");
    int rc = Run(original, {"NAME,C,8"});
    FilesFailFreeBytes(false);
    if (c.message == nullptr) {
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(SplitTable(dir_.Read("T.DBF")).records.size(), 2u);
      continue;
    }
    EXPECT_EQ(rc, -1);
    EXPECT_TRUE(ShowsText(2, 22, " ERROR, Press any key "));
    EXPECT_TRUE(ShowsText(2, 23, c.message));
    EXPECT_EQ(dir_.Read("T.DBF"), original);
    EXPECT_FALSE(Exists("T.OLD"));
  }
}

// Whatever open, create, write, sync or read fails, the restructure either
// ends with every record carried, or puts the original back under its name
// and says so, or, when even that fails, says that the original is in the
// backup, and it is.  The new file never claims records it does not hold.
TEST_F(RestructureTest, AFailureMidwayPutsTheOriginalBack) {
  constexpr int Records = 3000;
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= Records; ++i) rows.push_back({"N" + std::to_string(i), std::to_string(i % 1000)});
  const std::string original = MakeTable({"NAME,C,10", "QTY,N,5,0"}, rows);
  auto expectedRecord = [](int i) {
    char qty[16];
    std::snprintf(qty, sizeof qty, "%7.1f", double(i % 1000));
    std::string name = "N" + std::to_string(i);
    return " " + std::string(qty) + name + std::string(10 - name.size(), ' ');
  };
  const std::string keptIn = "Restructure Failed, Original Data Kept In T.OLD";
  for (bool putBackFails : {false, true}) {
    for (FileOperation op : {FileOpWrite, FileOpSync, FileOpRead, FileOpOpen, FileOpCreate}) {
      int putBack = 0, keptInBackup = 0;
      for (int nth = 1; nth <= 6; ++nth) {
        SCOPED_TRACE("operation " + std::to_string(op) + " call " + std::to_string(nth) +
                     (putBackFails ? ", put-back fails" : ""));
        std::filesystem::remove(dir_.File("T.OLD"));
        dir_.Write("T.DBF", original);
        LoadAsStored("T.DBF");
        QueueKeys("  ");
        FilesFailNth(op, nth);
        if (putBackFails) FilesFailNth(FileOpRename, 2);  // the first takes the backup name
        int rc = RestructureInto({"QTY,N,7,1", "NAME,C,10"});
        FilesFailNth(op, 0);
        FilesFailNth(FileOpRename, 0);
        std::string shown = ShownRow(23);
        if (rc == 0) {
          TableBytes result = SplitTable(dir_.Read("T.DBF"));
          ASSERT_EQ(result.records.size(), size_t{Records});
          EXPECT_EQ(result.recordCount, size_t{Records});
          EXPECT_EQ(result.records.front(), expectedRecord(1));
          EXPECT_EQ(result.records.back(), expectedRecord(Records));
          EXPECT_EQ(dir_.Read("T.OLD"), original);
        } else if (shown.find(keptIn) != std::string::npos) {
          ++keptInBackup;
          EXPECT_EQ(dir_.Read("T.OLD"), original);
          if (Exists("T.DBF")) {
            TableBytes result = SplitTable(dir_.Read("T.DBF"));
            EXPECT_EQ(result.records.size(), result.recordCount);
          }
        } else {
          if (Exists("T.OLD") == false && shown.find("Restructure") != std::string::npos) ++putBack;
          EXPECT_EQ(dir_.Read("T.DBF"), original) << shown;
          EXPECT_FALSE(Exists("T.OLD")) << shown;
        }
      }
      if (op == FileOpRead) continue;  // reads are served from what is already buffered
      EXPECT_GT(putBackFails ? keptInBackup : putBack, 0) << "operation " << op;
      if (!putBackFails) {
        EXPECT_EQ(keptInBackup, 0) << "operation " << op;
      }
    }
  }
}

// A memo file made for the new layout goes again when the original is put
// back: the table left unchanged has no file it did not have.
TEST_F(RestructureTest, AFailureRemovesTheMemoFileMadeForTheNewLayout) {
  const std::string original = MakeTable({"ID,C,2"}, {{"A1"}, {"B2"}});
  dir_.Write("T.DBF", original);
  LoadAsStored("T.DBF");
  QueueKeys("  ");
  FilesFailNth(FileOpSync, 2);  // the final header's flush
  EXPECT_NE(RestructureInto({"ID,C,2", "NOTE,M,10"}), 0);
  FilesFailNth(FileOpSync, 0);
  EXPECT_TRUE(ShowsText(2, 23, "Restructure Failed, Table Left Unchanged."));
  EXPECT_EQ(dir_.Read("T.DBF"), original);
  EXPECT_FALSE(Exists("T.OLD"));
  EXPECT_FALSE(Exists("T.DBT"));
}

}  // namespace
