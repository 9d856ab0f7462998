// The dialects of the format: recognised from the id byte, their headers
// and descriptors loaded, and every field type decoded to the text the
// commands show, checked against the tables the dialects' own programs
// wrote and against the independent readers.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "platform/files.h"
#include "tables/dbf.h"
#include "tables/dialect.h"
#include "tables/fieldtypes.h"
#include "support/harness.h"

namespace {

// Each test runs with a temporary directory of its own as the current one, since tables are loaded
// by bare name. Loading fills the global Structure, and Record, Value and TypeWord read it from
// there, so they describe the table loaded last. A test that needs two tables finishes its checks
// on the first before it loads the second.
class DialectTest : public ::testing::Test {
 protected:
  // The old directory is saved before the move so that TearDown can go back to it. ListKind is a
  // global like Structure, so it is set for each test and a value left by another one does not
  // carry over.
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path());
    ListKind = TableMode;
  }
  // Runs before the members are destroyed, so the process has left the temporary directory by the
  // time dir_ removes it.
  void TearDown() override { std::filesystem::current_path(saved_); }
  // Copies a fixture and its memo file, and loads it.
  bool Load(const char* fixture) {
    dir_.CopyFixture(std::string("dialects/") + fixture, fixture);
    // Cuts the last four characters, so the name must end in a dot and three letters:
    // "dbase_8c.dbf" gives "dbase_8c".
    std::string stem = std::string(fixture).substr(0, std::strlen(fixture) - 4);
    // File names may be case-sensitive, so both spellings of each memo extension are tried. A
    // table without a memo file is normal, hence the test for existence before the copy.
    for (const char* memo : {".dbt", ".fpt", ".DBT", ".FPT"})
      if (std::filesystem::exists(std::string(TALVOR_TEST_DATA) + "/dialects/" + stem + memo))
        dir_.CopyFixture("dialects/" + stem + memo, stem + memo);
    std::snprintf(Structure.CurrentTableName, TableNameSize, "%s", fixture);
    return LoadStructure();
  }
  // For tables made up in the test: the bytes become a file in the temporary directory and then go
  // through the same loader as a fixture.
  bool LoadBytes(const char* name, const std::string& bytes) {
    dir_.Write(name, bytes);
    std::snprintf(Structure.CurrentTableName, TableNameSize, "%s", name);
    return LoadStructure();
  }
  // Record n of the current table as stored.
  std::string Record(uint32_t n) {
    std::string bytes = dir_.Read(Structure.CurrentTableName);
    // Records count from 1 and follow the header without gaps. In dbase_8c.dbf, with a header of
    // 869 bytes and records of 115, record 2 starts at 869 + 115 = 984. The cast widens the
    // product before it is multiplied. An n of 0 would wrap round, and a start past the end of the
    // file makes substr throw.
    size_t at = Structure.Header.headerLength + size_t(Structure.Header.recordLength) * (n - 1);
    return bytes.substr(at, Structure.Header.recordLength);
  }
  // The text of a field of record n, by name.
  std::string Value(uint32_t n, const char* field) {
    // The layout is built anew on each call because another table may have been loaded since the
    // last one. Names are compared exactly, case included.
    FieldValueLayout layout;
    BuildValueLayout(&layout);
    std::string record = Record(n);
    for (int slot = 0; slot < layout.fieldCount; ++slot) {
      if (std::strcmp(Structure.Descriptors[slot].name, field) != 0) continue;
      char text[256];
      FormatFieldValue(layout, slot, reinterpret_cast<const unsigned char*>(record.data()),
                       uint32_t(record.size()), text, sizeof text);
      // The conversion to a string stops at the first zero byte; a test that needs the bytes after
      // one must use the length FormatFieldValue returns.
      return text;
    }
    // A misspelt name has to fail here: the empty string returned next is also the right answer
    // for some fields, so the caller's own comparison could pass.
    ADD_FAILURE() << "no field " << field;
    return "";
  }
  std::string TypeWord(int slot) { return FieldTypeOf(Structure.Descriptors[slot].type, CurrentDialect()).word; }
  TempDir dir_;
  std::filesystem::path saved_;
};

TEST_F(DialectTest, RecognisesTheDialectOfEachIdByte) {
  struct Case { unsigned char id; int dialect; };
  const Case cases[] = {
      {0x03, DialectDbase3}, {0x83, DialectDbase3}, {0x8B, DialectDbase4}, {0xF5, DialectFoxPro2},
      {0xFB, DialectFoxPro2}, {0x30, DialectVisualFoxPro}, {0x31, DialectVisualFoxPro},
      {0x32, DialectVisualFoxPro}, {0x04, DialectDbase7}, {0x8C, DialectDbase7}, {0x02, DialectDbase2},
      {0x00, DialectUnknown}, {0x05, DialectUnknown}, {0xFF, DialectUnknown},
  };
  for (const Case& c : cases) {
    // Only the first byte is set and the other 31 are zero, so the answer can rest on nothing but
    // the id.
    unsigned char header[32] = {c.id};
    EXPECT_EQ(RecogniseDialect(header), c.dialect) << int(c.id);
  }
  EXPECT_FALSE(LayoutOfDialect(DialectDbase7).written);
  EXPECT_FALSE(LayoutOfDialect(DialectDbase2).written);
  EXPECT_TRUE(LayoutOfDialect(DialectVisualFoxPro).written);
}

// Each fixture's header and descriptors as the program that wrote it has them.
TEST_F(DialectTest, LoadsTheTablesOfEveryDialect) {
  struct Case { const char* file; int dialect; int fields; const char* first; const char* last;
                char lastType; unsigned lastLength; uint16_t headerLength, recordLength; uint32_t records; };
  // The header lengths can be worked out from the field counts: dbase_8b.dbf has 32 bytes, 6
  // descriptors of 32 and an end byte, 225 in all. Visual FoxPro keeps 263 more bytes after the
  // end byte, so dbase_30.dbf has 32 + 145 * 32 + 1 + 263 = 4936.
  const Case cases[] = {
      {"dbase_83.dbf", DialectDbase3, 15, "ID", "ACTIVE", 'L', 1, 513, 805, 67},
      {"dbase_8b.dbf", DialectDbase4, 6, "CHARACTER", "MEMO", 'M', 10, 225, 160, 10},
      {"dbase_f5.dbf", DialectFoxPro2, 59, "NF", "GHD", 'C', 15, 1921, 969, 975},
      {"dbase_30.dbf", DialectVisualFoxPro, 145, "ACCESSNO", "PPID", 'C', 36, 4936, 3907, 34},
      {"dbase_8c.dbf", DialectDbase7, 6, "ID", "OLE Graphic", 'G', 10, 869, 115, 10},
  };
  for (const Case& c : cases) {
    // Ends the test on failure, because the checks below would otherwise read whatever an earlier
    // load left in Structure.
    ASSERT_TRUE(Load(c.file)) << c.file;
    EXPECT_EQ(CurrentDialect(), c.dialect) << c.file;
    EXPECT_EQ(Structure.FieldCount, c.fields) << c.file;
    EXPECT_STREQ(Structure.Descriptors[0].name, c.first) << c.file;
    const FieldDescriptor& last = Structure.Descriptors[c.fields - 1];
    EXPECT_STREQ(last.name, c.last) << c.file;
    EXPECT_EQ(last.type, c.lastType) << c.file;
    EXPECT_EQ(FieldLength(last), c.lastLength) << c.file;
    // The slot after the last field must have an empty name, even when the table loaded before had
    // more fields: dbase_8c.dbf with 6 comes after dbase_30.dbf with 145.
    EXPECT_EQ(Structure.Descriptors[c.fields].name[0], 0) << c.file;
    EXPECT_EQ(Structure.Header.headerLength, c.headerLength) << c.file;
    EXPECT_EQ(Structure.Header.recordLength, c.recordLength) << c.file;
    EXPECT_EQ(Structure.Header.recordCount, c.records) << c.file;
    // The length worked out from the loaded fields must agree with the one the header states. For
    // dbase_8c.dbf that is the delete flag and the fields, 1 + 4 + 30 + 40 + 20 + 10 + 10 = 115.
    EXPECT_EQ(ComputeRecordLength(), c.recordLength) << c.file;
  }
}

// dBASE 7 names run to 32 bytes; the descriptors' other bytes are kept.
TEST_F(DialectTest, ReadsDbase7WideDescriptors) {
  ASSERT_TRUE(Load("dbase_8c.dbf"));
  const char* names[] = {"ID", "Name", "Species", "Length CM", "Description", "OLE Graphic"};
  const char types[] = {'+', 'C', 'C', 'N', 'M', 'G'};
  const unsigned lengths[] = {4, 30, 40, 20, 10, 10};
  for (int i = 0; i < 6; ++i) {
    EXPECT_STREQ(Structure.Descriptors[i].name, names[i]);
    EXPECT_EQ(Structure.Descriptors[i].type, types[i]);
    EXPECT_EQ(FieldLength(Structure.Descriptors[i]), lengths[i]);
  }
  EXPECT_EQ(Structure.Descriptors[3].decimals, 4);
  // rest2 begins at byte 35 of the wide descriptor, so the subtraction turns a position in the
  // file into an index, here 2.
  EXPECT_EQ(Structure.Descriptors[0].rest2[37 - 35], 1) << "the MDX flag, byte 37";
  EXPECT_EQ(TypeWord(0), "AutoInc");
  EXPECT_EQ(TypeWord(5), "General");
  EXPECT_FALSE(IsFieldEditable(Structure.Descriptors[0], DialectDbase7));
}

// dBASE II's 8-byte header and 16-byte descriptors, the records at 521.
TEST_F(DialectTest, ListsDbase2Tables) {
  // 521 is the 8-byte header, room for 32 descriptors of 16 bytes and one end byte. The records
  // start there however few fields are in use.
  std::string bytes(521, '\0');
  // In order: the id, the record count 3 in two bytes with the low one first, month 7, day 14,
  // year 84, and the record length 16, also low byte first. The 16 is the delete flag plus fields
  // of 10 and 5.
  const unsigned char head[8] = {0x02, 3, 0, 7, 14, 84, 16, 0};
  bytes.replace(0, 8, reinterpret_cast<const char*>(head), 8);
  // Writes descriptor i over the zeros at 8 + 16 * i. The replacement is exactly 16 bytes, so the
  // header keeps its size and the records stay at 521.
  auto field = [&](int i, const char* name, char type, int length, int decimals) {
    std::string d(16, '\0');
    d.replace(0, std::strlen(name), name);
    d[11] = type;
    d[12] = char(length);
    d[15] = char(decimals);
    bytes.replace(size_t(8 + 16 * i), 16, d);
  };
  field(0, "NAME", 'C', 10, 0);
  field(1, "AMOUNT", 'N', 5, 2);
  // The end byte comes straight after the two descriptors, at offset 40; without it the zeros that
  // follow would have to end the list.
  bytes[8 + 32] = 0x0D;
  // Three blank records; the first space of each is the flag of a record that is not deleted.
  bytes += std::string(3 * 16, ' ');
  ASSERT_TRUE(LoadBytes("OLD.DBF", bytes));
  EXPECT_EQ(CurrentDialect(), DialectDbase2);
  EXPECT_STREQ(LayoutOfDialect(CurrentDialect()).name, "dBASE II");
  EXPECT_EQ(Structure.FieldCount, 2);
  EXPECT_STREQ(Structure.Descriptors[1].name, "AMOUNT");
  EXPECT_EQ(Structure.Descriptors[1].decimals, 2);
  EXPECT_EQ(Structure.Header.recordCount, 3u);
  EXPECT_EQ(Structure.Header.recordLength, 16);
  EXPECT_EQ(Structure.Header.headerLength, 521);
  EXPECT_EQ(Structure.Header.updateMonth, 7);
  EXPECT_EQ(Structure.Header.updateDay, 14);
  EXPECT_EQ(Structure.Header.updateYear, 84);
}

// Values the fixtures hold where the independent readers read them
// otherwise, or not at all.
TEST_F(DialectTest, DecodesTheFixturesOwnValues) {
  // dbase_8c.dbf: the autoincrement IDs 1-10 are stored 80 00 00 01 and on
  // (big-endian, sign inverted); a little-endian reader gets 16777344.
  ASSERT_TRUE(Load("dbase_8c.dbf"));
  EXPECT_EQ(Value(1, "ID"), "1");
  EXPECT_EQ(Value(10, "ID"), "10");
  EXPECT_EQ(Value(1, "Name"), "Clown Triggerfish             ");
  // A memo field gives its block number as stored, ten characters with leading spaces, and not the
  // memo's text.
  EXPECT_EQ(Value(1, "Description"), "       834");
  // dbase_30.dbf: Visual FoxPro stored 17:13:05 as 61984999 milliseconds;
  // a reader that cuts them gives 17:13:04.999.  A zero day is no date.
  ASSERT_TRUE(Load("dbase_30.dbf"));
  EXPECT_EQ(Value(1, "UPDATED"), "04/20/2006 17:13:05");
  EXPECT_EQ(Value(1, "FLAGDATE"), "");
  EXPECT_EQ(Value(1, "APPNOTES"), "") << "a binary block number of 0";
  // VFPTYPES.DBF (written by python3-dbf): the third record's _NullFlags
  // byte is 3Fh, every field null.
  ASSERT_TRUE(Load("VFPTYPES.DBF"));
  for (const char* name : {"NAME", "COUNT", "PRICE", "STAMP", "RATIO", "NOTE"})
    EXPECT_EQ(Value(3, name), ".NULL.") << name;
  EXPECT_EQ(Value(2, "COUNT"), "-2147483647");
  // This is -(2^63 - 1) / 10000. A double has too few digits for it, so the value has to be
  // formatted from the integer.
  EXPECT_EQ(Value(2, "PRICE"), "-922337203685477.5807");
  EXPECT_EQ(Value(1, "PRICE"), "12.3400");
  // One second past what a signed 32-bit count of seconds from 1970 can hold.
  EXPECT_EQ(Value(4, "STAMP"), "01/19/2038 03:14:08");
  EXPECT_EQ(Value(2, "RATIO"), "-1234.125");
  EXPECT_EQ(Value(4, "RATIO"), "1e-300");
  // The flags field is itself listed, as hex digits. Its six low bits belong to the six fields
  // checked above.
  EXPECT_EQ(Value(3, "_NULLFLAGS"), "3F");
  EXPECT_NE(Value(1, "NOTE"), "");
}

// Every field of every record of the fixtures the readers can open, as
// python3-dbfread reads it (python3-dbf for the nulls it leaves out).
TEST_F(DialectTest, EveryValueEqualsTheIndependentReaders) {
  for (const char* file : {"dbase_83.dbf", "dbase_8b.dbf", "dbase_f5.dbf", "dbase_30.dbf", "VFPTYPES.DBF"}) {
    ASSERT_TRUE(Load(file)) << file;
    FieldValueLayout layout;
    BuildValueLayout(&layout);
    // One line per field: record number, name and the text in hex. Hex keeps spaces, line ends and
    // zero bytes in a value from breaking the line apart. The script splits at spaces, so a field
    // name must not contain one; dbase_8c.dbf, which has such names, is not in the list.
    std::string listing;
    for (uint32_t n = 1; n <= Structure.Header.recordCount; ++n) {
      std::string record = Record(n);
      for (int slot = 0; slot < layout.fieldCount; ++slot) {
        char text[512];
        // The returned length is used instead of a search for the end, so zero bytes inside a
        // character field reach the comparison.
        int length = FormatFieldValue(layout, slot, reinterpret_cast<const unsigned char*>(record.data()),
                                      uint32_t(record.size()), text, sizeof text);
        char hex[3];
        listing += std::to_string(n) + " " + Structure.Descriptors[slot].name + " ";
        for (int i = 0; i < length; ++i) {
          std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(text[i]));
          listing += hex;
        }
        listing += "\n";
      }
    }
    dir_.Write("listing.txt", listing);
    int status = 0;
    // The literal is interrupted to put the file name in. Memo-like fields are counted but not
    // compared, nor is a date the reader gives as none. Times are rounded to the second first, as
    // the program shows them. The second library is optional, but without it the set of nulls is
    // empty and each .NULL. counts as a mismatch.
    std::string out = RunPython(R"(
import datetime, decimal, sys, dbfread
table = dbfread.DBF(sys.argv[1] if len(sys.argv) > 1 else ')" + std::string(file) + R"(',
                    encoding='latin-1', ignore_missing_memofile=True, char_decode_errors='strict')
types = {f.name: f.type for f in table.fields}
rows = list(table)
nulls = set()
try:
    import dbf
    t = dbf.Table(table.filename); t.open()
    for n, r in enumerate(t, 1):
        for name in t.field_names:
            if r[name] is dbf.Null: nulls.add((n, name.upper()))
except Exception:
    pass
bad = []
def same(kind, value, ours, n, name):
    if (n, name) in nulls: return ours == '.NULL.'
    if ours == '.NULL.': return False
    if kind in 'MGPW' or (kind == 'B' and table.dbversion not in (0x30, 0x31, 0x32)) or kind == '0':
        return True
    if kind == 'C': return ours.rstrip(' \0') == value
    if kind in 'NF': return (value is None and ours.strip(' *') == '') or (value is not None and float(ours) == float(value))
    if kind == 'D':
        if value is None: return True
        return ours == '%02d/%02d/%02d' % (value.month, value.day, value.year % 100)
    if kind == 'L': return {True: 'TtYy', False: 'FfNn', None: '? '}[value].find(ours) >= 0
    if kind == 'T':
        if value is None: return ours == ''
        value = (value + datetime.timedelta(microseconds=500000)).replace(microsecond=0)
        return ours == value.strftime('%m/%d/%Y %H:%M:%S')
    if kind in 'I+': return int(ours) == value
    if kind == 'Y': return decimal.Decimal(ours) == value
    if kind == 'B': return float(ours) == value
    return False
checked = 0
for line in open('listing.txt'):
    n, name, text = (line.rstrip('\n').split(' ') + [''])[:3]
    ours = bytes.fromhex(text).decode('latin-1')
    n = int(n)
    value = rows[n - 1][name] if name in rows[n - 1] else None
    if not same(types[name], value, ours, n, name):
        bad.append('%d %s %r %r' % (n, name, ours, value))
    checked += 1
print('checked', checked)
print('\n'.join(bad[:10]))
)", &status);
    EXPECT_EQ(status, 0) << file << out;
    // With no mismatch the second print gives an empty line, so the output ends in two newlines
    // and the first of them is at size - 2. "checked 60" and its two newlines are 12 characters,
    // with the first newline at 10. Any mismatch listed adds text after it.
    EXPECT_EQ(out.find("\n", out.find("checked")), out.size() - 2) << file << ": " << out;
    // Makes sure nothing was left out of the listing: dbase_8b.dbf, with 10 records of 6 fields,
    // must report 60.
    EXPECT_NE(out.find("checked " + std::to_string(Structure.Header.recordCount * Structure.FieldCount)),
              std::string::npos) << file << out;
  }
}

// The binary encodings no fixture holds, from bytes worked out by hand.
TEST_F(DialectTest, DecodesEachBinaryEncoding) {
  struct Case { char type; int dialect; int decimals; std::vector<unsigned char> bytes; const char* text; };
  // Visual FoxPro stores the low byte first: 2A 01 is 12Ah, or 298, and the currency bytes 10 27
  // are 10000 ten-thousandths, shown as 1.0000. dBASE 7 stores the high byte first with the sign
  // bit inverted, so 7F FF FF FF becomes FF FF FF FF, which is -1. The same type letter can differ
  // by dialect: B is a double in one and a block number in text in another.
  const Case cases[] = {
      {'I', DialectDbase7, 0, {0x7F, 0xFF, 0xFF, 0xFF}, "-1"},
      {'I', DialectDbase7, 0, {0x00, 0x00, 0x00, 0x00}, "-2147483648"},
      {'I', DialectVisualFoxPro, 0, {0xFF, 0xFF, 0xFF, 0xFF}, "-1"},
      {'O', DialectDbase7, 0, {0xBF, 0xF0, 0, 0, 0, 0, 0, 0}, "1"},           // 1.0 with the sign set
      {'O', DialectDbase7, 0, {0x40, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "-1"},  // every bit inverted
      {'O', DialectDbase7, 2, {0xC0, 0x09, 0x1E, 0xB8, 0x51, 0xEB, 0x85, 0x1F}, "3.14"},
      {'B', DialectVisualFoxPro, 0, {0, 0, 0, 0, 0, 0, 0xF8, 0x7F}, "nan"},
      {'B', DialectDbase4, 0, {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', '1', '2'}, "        12"},
      {'Y', DialectVisualFoxPro, 0, {0x10, 0x27, 0, 0, 0, 0, 0, 0}, "1.0000"},
      {'Y', DialectVisualFoxPro, 0, {0, 0, 0, 0, 0, 0, 0, 0x80}, "-922337203685477.5808"},
      // Day 2451545 is 01/01/2000; 86399500 ms round up into the next day.
      {'T', DialectVisualFoxPro, 0, {0x59, 0x68, 0x25, 0, 0x0C, 0x5A, 0x26, 0x05}, "01/02/2000 00:00:00"},
      {'T', DialectVisualFoxPro, 0, {0x59, 0x68, 0x25, 0, 0, 0, 0, 0}, "01/01/2000 00:00:00"},
      // 2451545 days of 86400000 ms, as a flipped double.
      {'@', DialectDbase7, 0, {0xC2, 0xE8, 0x14, 0x95, 0x76, 0xBF, 0x80, 0x00}, "01/01/2000 00:00:00"},
      {'@', DialectDbase7, 0, {0, 0, 0, 0, 0, 0, 0, 0}, ""},
      {'M', DialectVisualFoxPro, 0, {0x2A, 0x01, 0, 0}, "298"},
      {'G', DialectDbase7, 0, {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', '7'}, "         7"},
      {'Q', DialectVisualFoxPro, 0, {0x00, 0xAB, 0x10}, "00AB10"},
      {'X', DialectDbase3, 0, {'a', 'b'}, "ab"},
  };
  for (const Case& c : cases) {
    // Everything not set below is zero, and the length follows from the bytes given, so a case
    // cannot state a length that disagrees with its data.
    FieldDescriptor field{};
    field.type = c.type;
    field.length = (unsigned char)c.bytes.size();
    field.decimals = (unsigned char)c.decimals;
    char text[64];
    FormatFieldBytes(field, c.dialect, c.bytes.data(), uint32_t(c.bytes.size()), false, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.type << " dialect " << c.dialect;
  }
}

// A Visual FoxPro record of a nullable V(6), an I with the flags given and
// the one-byte _NullFlags: 12 bytes with the delete flag.
void MakeVarcharLayout(unsigned char integerFlags, FieldDescriptor fields[3], FieldValueLayout* layout) {
  // In the record the delete flag is byte 0, TITLE bytes 1 to 6, COUNT bytes 7 to 10 and the flags
  // byte 11. The tests index the record by these numbers, so a changed length here moves them all.
  const char* names[3] = {"TITLE", "COUNT", "_NullFlags"};
  const char types[3] = {'V', 'I', '0'};
  const unsigned char lengths[3] = {6, 4, 1};
  const unsigned char flags[3] = {FieldFlagNullable, integerFlags, FieldFlagSystem | FieldFlagBinary};
  for (int i = 0; i < 3; ++i) {
    // Callers pass an array they have not initialised; clearing each descriptor keeps stray bytes
    // out of the fields not set here.
    fields[i] = FieldDescriptor{};
    std::strcpy(fields[i].name, names[i]);
    fields[i].type = types[i];
    fields[i].length = lengths[i];
    fields[i].rest2[0] = flags[i];
  }
  BuildValueLayoutOf(fields, 3, DialectVisualFoxPro, layout);
}

// A V field holds less than its length when its length bit is set; a
// nullable one's null bit comes first (the bits are given in field order).
TEST_F(DialectTest, VarcharUsedLengthAndNullBits) {
  FieldDescriptor fields[3];
  FieldValueLayout layout;
  // With flags of 0 COUNT is not nullable and takes no bit, so only TITLE uses the flags byte: bit
  // 0 for null, bit 1 for length.
  MakeVarcharLayout(0, fields, &layout);
  EXPECT_EQ(layout.places[0].nullBit, 0);
  EXPECT_EQ(layout.places[0].lengthBit, 1);
  EXPECT_EQ(layout.places[1].nullBit, NoFlagBit);
  EXPECT_EQ(layout.nullFlagsSlot, 2);
  struct Case { const char* stored; unsigned char flags; const char* title; };
  // When the length bit is set, the field's last byte holds the number of characters used, here 2.
  // Flags of 03h set both bits, and null wins over the length.
  const Case cases[] = {{"abcdef", 0x00, "abcdef"}, {"ab\0\0\0\x02", 0x02, "ab"},
                        {"abcdef", 0x01, ".NULL."}, {"ab\0\0\0\x02", 0x03, ".NULL."}};
  for (const Case& c : cases) {
    unsigned char record[12] = {' '};
    // The stored text can contain zero bytes, so all six bytes are copied by count; a string copy
    // would stop after "ab".
    std::memcpy(record + 1, c.stored, 6);
    record[7] = 7;  // COUNT: 7, little-endian
    record[11] = c.flags;
    char text[32];
    FormatFieldValue(layout, 0, record, sizeof record, text, sizeof text);
    EXPECT_STREQ(text, c.title) << int(c.flags);
    // COUNT has to read 7 in each case, which shows that TITLE's bits do not affect its neighbour.
    FormatFieldValue(layout, 1, record, sizeof record, text, sizeof text);
    EXPECT_STREQ(text, "7");
  }
  // A record cut before its flags reads as holding none.
  const unsigned char cut[7] = {' ', 'a', 'b', 'c', 'd', 'e', 2};
  char text[32];
  FormatFieldValue(layout, 0, cut, sizeof cut, text, sizeof text);
  // With no length bit to be read, the final 02h is taken as a sixth character and not as a count.
  EXPECT_EQ(std::string(text), std::string("abcde\x02"));
}

TEST(CalendarTest, DayNumbersAsGregorianDates) {
  struct Case { int64_t day; int year, month, dayOfMonth; };
  // 2299161 is the first day of the Gregorian calendar. The days around the end of February tell
  // the century rule apart: 1900 has no 29th, so consecutive numbers go from the 28th to March 1,
  // while 2000 has one.
  const Case cases[] = {{2451545, 2000, 1, 1}, {2453846, 2006, 4, 20}, {2299161, 1582, 10, 15},
                        {2415079, 1900, 2, 28}, {2415080, 1900, 3, 1}, {2451604, 2000, 2, 29}};
  for (const Case& c : cases) {
    int year, month, day;
    CalendarDateOfDay(c.day, &year, &month, &day);
    EXPECT_EQ(year, c.year) << c.day;
    EXPECT_EQ(month, c.month) << c.day;
    EXPECT_EQ(day, c.dayOfMonth) << c.day;
  }
}

}  // namespace

namespace {

// Typed text encoded back gives the bytes the decoder reads as that text;
// what is no value of the type, or does not fit, is refused.
TEST(FieldEncoding, TypedTextGivesTheStoredBytes) {
  struct Case { char type; int dialect; int length; const char* typed; int result; const char* shown; };
  // Several cases sit just beyond a limit. 2147483648 is one more than a 32-bit integer holds, and
  // 922337203685477.5808 is 2^63 ten-thousandths, which fits only when negative. 0.00001 needs a
  // fifth decimal where currency keeps four, and 1e999 is too large for a double. An empty
  // date-time is accepted and stored as no date.
  const Case cases[] = {
      {'I', DialectVisualFoxPro, 4, " -17 ", EncodeDone, "-17"},
      {'I', DialectVisualFoxPro, 4, "2147483648", EncodeRefused, nullptr},
      {'I', DialectVisualFoxPro, 4, "12x", EncodeRefused, nullptr},
      {'I', DialectDbase7, 4, "-2147483648", EncodeDone, "-2147483648"},
      {'Y', DialectVisualFoxPro, 8, "-12.5", EncodeDone, "-12.5000"},
      {'Y', DialectVisualFoxPro, 8, "0.00001", EncodeRefused, nullptr},
      {'Y', DialectVisualFoxPro, 8, "922337203685477.5808", EncodeRefused, nullptr},
      {'Y', DialectVisualFoxPro, 8, "-922337203685477.5808", EncodeDone, "-922337203685477.5808"},
      {'T', DialectVisualFoxPro, 8, "02/29/2000 13:05:59", EncodeDone, "02/29/2000 13:05:59"},
      {'T', DialectVisualFoxPro, 8, "02/29/1900", EncodeRefused, nullptr},
      {'T', DialectVisualFoxPro, 8, "12/31/1999 24:00:00", EncodeRefused, nullptr},
      {'T', DialectVisualFoxPro, 8, "", EncodeDone, ""},
      {'@', DialectDbase7, 8, "07/04/1776 12:00:00", EncodeDone, "07/04/1776 12:00:00"},
      {'B', DialectVisualFoxPro, 8, "-0.1", EncodeDone, "-0.1"},
      {'B', DialectVisualFoxPro, 8, "1e999", EncodeRefused, nullptr},
      {'O', DialectDbase7, 8, "-2.5", EncodeDone, "-2.5"},
      {'M', DialectVisualFoxPro, 4, "298", EncodeDone, "298"},
      {'Q', DialectVisualFoxPro, 4, "00ff", EncodeDone, "00FF"},
      {'Q', DialectVisualFoxPro, 2, "00ff10", EncodeRefused, nullptr},
      {'C', DialectVisualFoxPro, 4, "abc", EncodeRefused, nullptr},  // stored as text by the editor
  };
  for (const Case& c : cases) {
    FieldDescriptor field{};
    field.type = c.type;
    field.length = (unsigned char)c.length;
    unsigned char bytes[16];
    // A fill that is not zero makes an untouched buffer recognisable: after a refusal the first
    // byte must still be AAh.
    std::memset(bytes, 0xAA, sizeof bytes);
    bool shortened = false;
    EXPECT_EQ(EncodeFieldText(field, c.dialect, c.typed, bytes, uint32_t(c.length), &shortened), c.result)
        << c.type << " " << c.typed;
    if (c.shown == nullptr) {
      EXPECT_EQ(bytes[0], 0xAA) << "nothing stored for " << c.typed;
      // A refused text leaves nothing to decode.
      continue;
    }
    char text[64];
    // The encoder's shortened result is handed on to the decoder. The two bytes typed as 00ff into
    // a field of four need it to come back as 00FF without the unused bytes.
    FormatFieldBytes(field, c.dialect, bytes, uint32_t(c.length), shortened, text, sizeof text);
    EXPECT_STREQ(text, c.shown) << c.type << " " << c.typed;
  }
}

// .NULL. sets a nullable field's null bit and a value clears it; a V value
// shorter than its field sets its length bit; autoincrement and the flags
// themselves are not typed into.
TEST(FieldEncoding, StoringSetsTheNullAndLengthBits) {
  FieldDescriptor fields[3];
  FieldValueLayout layout;
  // COUNT is made autoincrement here, which is why storing 5 in it is refused further down.
  MakeVarcharLayout(FieldFlagBinary | FieldFlagAutoIncrement, fields, &layout);
  // TITLE holds abcdef, COUNT 1 and the flags 0. The stores below work on this one record in turn,
  // so each starts from the flags the one before it left.
  unsigned char record[12] = {' ', 'a', 'b', 'c', 'd', 'e', 'f', 1, 0, 0, 0, 0};
  char text[16];
  EXPECT_EQ(StoreFieldText(layout, 0, ".NULL.", record, sizeof record), EncodeDone);
  EXPECT_EQ(record[11], 0x01);
  // Trailing spaces are not counted: the value is stored as "xy" with a length of 2, so the length
  // bit goes on as the null bit goes off.
  EXPECT_EQ(StoreFieldText(layout, 0, "xy   ", record, sizeof record), EncodeDone);
  EXPECT_EQ(record[11], 0x02) << "null bit cleared, length bit set";
  FormatFieldValue(layout, 0, record, sizeof record, text, sizeof text);
  EXPECT_STREQ(text, "xy");
  // Six characters fill the field, leaving no byte for a count, so the length bit must be cleared
  // again or the z would be read as a length.
  EXPECT_EQ(StoreFieldText(layout, 0, "uvwxyz", record, sizeof record), EncodeDone);
  EXPECT_EQ(record[11], 0x00);
  EXPECT_EQ(StoreFieldText(layout, 0, "uvwxyz!", record, sizeof record), EncodeRefused);
  EXPECT_EQ(StoreFieldText(layout, 1, "5", record, sizeof record), EncodeRefused);
  EXPECT_EQ(StoreFieldText(layout, 2, "00", record, sizeof record), EncodeRefused);
  // A size of 11 ends the record just before the flags at byte 11. The value "ab" needs its length
  // bit there, so the store is refused.
  EXPECT_EQ(StoreFieldText(layout, 0, "ab", record, 11), EncodeRefused) << "the flags lie past the record";
  // The refused store of 5 must have left COUNT as it was.
  EXPECT_EQ(record[7], 1);
}

TEST(CalendarTest, DayNumbersOfDatesAreTheInverse) {
  // Each day goes to a date and back. An error made alike in both directions would pass here, so
  // the dates themselves are pinned by the other calendar test, which shares 2299161 and 2451604.
  // The ends of the range are January 1 of year 1 and January 19, 2038.
  for (int64_t day : {int64_t{1721426}, int64_t{2299161}, int64_t{2451604}, int64_t{2465443}}) {
    int year, month, dayOfMonth;
    CalendarDateOfDay(day, &year, &month, &dayOfMonth);
    EXPECT_EQ(DayOfCalendarDate(year, month, dayOfMonth), day);
  }
}

}  // namespace
