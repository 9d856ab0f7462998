// The structure loader on real and damaged tables, the header and
// descriptor writer, the length rules and the memo file.
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "colours/colours.h"
#include "console/scratch.h"
#include "console/panels.h"
#include "console/screen.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tables/dbf.h"
#include "support/harness.h"

namespace {

// Base of the tests here. Structure, ListKind and ColourScheme are globals that outlive a test,
// and SetUp does not empty Structure, so a test that depends on its contents starts with Load or
// NewStructure.
class StructureTest : public ::testing::Test {
 protected:
  // Moves into the temporary directory so that bare names such as SIDS.DBF resolve there. The two
  // colours differ so that a size shown in FieldDisplay can be told from cells given back to
  // MainScreen.
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path());
    ListKind = TableMode;
    ColourScheme[MainScreen] = 0x17;
    ColourScheme[FieldDisplay] = 0x3E;
  }
  void TearDown() override {
    // A failed ASSERT leaves a test at once, possibly with a failure still armed; setting every
    // operation to 0 keeps it from hitting the next test.
    for (int op = 0; op < FileOpCount; ++op) FilesFailNth(FileOperation(op), 0);
    ListKind = TableMode;
    // Leaves the temporary directory before dir_ is destroyed, which happens after TearDown.
    std::filesystem::current_path(saved_);
  }
  // Makes name current and loads it as the panels show it.
  bool Load(const char* name) {
    std::snprintf(Structure.CurrentTableName, TableNameSize, "%s", name);
    return LoadShownStructure();
  }
  // Puts a field into a slot of the structure in memory.
  static void SetField(int slot, const char* name, char type, int length, int decimals) {
    FieldDescriptor& d = Structure.Descriptors[slot];
    // Cleared first so that nothing of the slot's earlier field survives; the copy below then
    // leaves at least one zero after the name.
    d = FieldDescriptor{};
    std::strncpy(d.name, name, sizeof d.name - 1);
    d.type = type;
    // Both values are cut to one byte. A character field over 255 long is therefore passed in two
    // parts, low byte as length and high byte as decimals: 0x2C and 1 stand for 44 + 256 = 300.
    d.length = (unsigned char)length;
    d.decimals = (unsigned char)decimals;
  }
  // Empties the structure and names a table.
  static void NewStructure(const char* name, unsigned char id) {
    // Also sets FieldCount to 0, so the layout functions have only the names in the slots to count
    // by until a test sets the count.
    std::memset(&Structure, 0, sizeof Structure);
    std::snprintf(Structure.CurrentTableName, TableNameSize, "%s", name);
    Structure.Header.idByte = id;
  }
  // The ten cells of the size display, columns 69 to 78 of row 2 on a screen 80 cells wide.
  static std::string SizeCells() {
    std::string text;
    for (int column = 69; column < 79; ++column) text += char(ScreenBuffer[2 * 80 + column].character);
    return text;
  }
  static unsigned SizeAttribute(int column) { return ScreenBuffer[2 * 80 + column].attribute; }
  static std::string Name(int slot) { return std::string(Structure.Descriptors[slot].name); }
  // A 32-byte descriptor as a file holds it.
  static std::string Descriptor(const std::string& name, char type, int length) {
    // The name sits at byte 0, the type at 11 and the length at 16; the rest, including the
    // decimals at 17, stays zero. The name replaces as many zeros as it has characters, so the
    // total remains 32.
    std::string bytes(32, '\0');
    bytes.replace(0, name.size(), name);
    bytes[11] = type;
    bytes[16] = char(length);
    return bytes;
  }
  TempDir dir_;
  std::filesystem::path saved_;
};

TEST_F(StructureTest, LoadsCorpusTables) {
  struct Case { const char* file; int fields; const char* first; const char* last; char lastType;
                unsigned lastLength; uint16_t headerLength, recordLength; uint32_t records; };
  // The header lengths follow from the field counts as 32 + 32 * fields + 1: 14 fields give 481, 7
  // give 257, 1 gives 65.
  const Case cases[] = {
      {"SIDS.DBF", 14, "AREA", "NWBIR79", 'N', 12, 481, 168, 100},
      {"CO45_D90.DBF", 7, "AREA", "NAME", 'C', 60, 257, 112, 46},
      {"KIRITIMA.DBF", 1, "Id", "Id", 'N', 6, 65, 7, 35},
      {"LUX.DBF", 6, "ID_1", "POP", 'N', 18, 225, 155, 12},
      {"NATURALE.DBF", 1, "name", "name", 'C', 80, 65, 81, 243},
  };
  for (const Case& c : cases) {
    dir_.CopyFixture(c.file);
    // Cursor values other than 0, so that the checks at the end of the round show that loading
    // resets them.
    CurrentSlot = 5;
    FieldPaneRow = 3;
    ASSERT_TRUE(Load(c.file)) << c.file;
    EXPECT_EQ(Structure.FieldCount, c.fields) << c.file;
    EXPECT_EQ(Name(0), c.first) << c.file;
    EXPECT_EQ(Name(c.fields - 1), c.last) << c.file;
    EXPECT_EQ(Structure.Descriptors[c.fields - 1].type, c.lastType) << c.file;
    EXPECT_EQ(FieldLength(Structure.Descriptors[c.fields - 1]), c.lastLength) << c.file;
    // The slot after the last field is where the 0Dh byte was read; it must not be left looking
    // like a name.
    EXPECT_EQ(Structure.Descriptors[c.fields].name[0], 0) << "0Dh slot cleared, " << c.file;
    EXPECT_EQ(Structure.Header.headerLength, c.headerLength) << c.file;
    EXPECT_EQ(Structure.Header.recordLength, c.recordLength) << c.file;
    EXPECT_EQ(Structure.Header.recordCount, c.records) << c.file;
    // Computed from the descriptors alone, these must agree with what the file's header stores.
    EXPECT_EQ(ComputeHeaderLength(), c.headerLength) << c.file;
    EXPECT_EQ(ComputeRecordLength(), c.recordLength) << c.file;
    uint64_t size = std::filesystem::file_size(dir_.File(c.file));
    EXPECT_EQ(Structure.CurrentFileSize, size);
    char shown[16];
    // Nine right-aligned digits and a blank fill the ten cells; the tenth is needed only by a
    // ten-digit size.
    std::snprintf(shown, sizeof shown, "%9llu ", (unsigned long long)size);
    EXPECT_EQ(SizeCells(), shown) << c.file;
    EXPECT_EQ(SizeAttribute(69), 0x3Eu);
    EXPECT_EQ(CurrentSlot, 0);
    EXPECT_EQ(FieldPaneRow, 0);
  }
}

TEST_F(StructureTest, TableWithoutFields) {
  dir_.CopyFixture("STORMS_X.DBF");
  ASSERT_TRUE(Load("STORMS_X.DBF"));
  EXPECT_EQ(Structure.FieldCount, 0);
  EXPECT_EQ(Structure.Header.recordCount, 71u);
  // With no fields, only the 32-byte header and the 0Dh remain, and a record is just its one-byte
  // deletion flag.
  EXPECT_EQ(ComputeHeaderLength(), 33);
  EXPECT_EQ(ComputeRecordLength(), 1);
}

// More than 255 fields: the structure loads whole and records read as stored.
TEST_F(StructureTest, TableOfManyFieldsLoadsAndReads) {
  std::vector<std::string> fields;
  std::vector<std::string> second;
  for (int i = 0; i < 282; ++i) {
    // Names run from F1000 to F1281, so the name in the last slot proves that the count was not
    // cut to a byte.
    fields.push_back("F" + std::to_string(1000 + i) + ",C,3");
    second.push_back(std::to_string(i % 1000));
  }
  std::string table = MakeTable(fields, {{"a"}, second});
  dir_.Write("WIDE.DBF", table);
  ASSERT_TRUE(Load("WIDE.DBF"));
  EXPECT_EQ(Structure.FieldCount, 282);
  EXPECT_EQ(Name(281), "F1281");
  // 1 + 846 = 847 bytes to a record, and 32 * 283 + 1 = 9057 to the header; ASSERT because the
  // buffer and the read below are sized by them.
  ASSERT_EQ(ComputeRecordLength(), 1 + 282 * 3);
  ASSERT_EQ(ComputeHeaderLength(), 32 * 283 + 1);
  int handle = OpenFile("WIDE.DBF", OpenReadOnly);
  std::vector<unsigned char> record(ComputeRecordLength());
  // Records are numbered from 1, so 2 is the last one, and its bytes are the tail of the table
  // that the next check compares with.
  ASSERT_EQ(ReadRecord(handle, record.size(), 2, record.data(), ComputeHeaderLength()),
            int64_t(record.size()));
  EXPECT_EQ(std::string(record.begin(), record.end()), table.substr(table.size() - record.size()));
  EXPECT_EQ(CloseFile(handle), 0);
}

// Damaged files load as far as they go, with no stale slots from an earlier load.
TEST_F(StructureTest, LoadsDamagedFiles) {
  // Only the header of a table with one ten-byte field, so its stored record length is 1 + 10 = 11
  // whatever descriptors are put after it.
  std::string header = MakeTable({"NAME,C,10"}, {}).substr(0, 32);
  std::string twoFields = MakeTable({"NAME,C,10", "AMOUNT,N,8,2"}, {{"x", "1"}});
  std::string mismatched = twoFields;
  mismatched[10] = 99;  // record length that does not match the fields
  // Bytes 8 and 9 hold the header length, low byte first: 0x1388 is 5000, while the real header
  // takes 97 bytes.
  mismatched[8] = char(0x88), mismatched[9] = 0x13;  // header length far beyond the file
  // The literal is split after \x99 because B and E are hex digits and would otherwise be taken
  // into the escape.
  std::string highNames = header + Descriptor("\x8E\x99" "BER", 'C', 5) +
                          Descriptor("\xE1X", 'N', 3) + std::string("\x0D", 1);
  std::string endByte = twoFields;
  // Offset 96 is 32 for the header plus 2 * 32 for the descriptors, the place of the 0Dh.
  endByte[96] = 0x1A;  // a record's bytes where the 0Dh was: no field
  // filled: the slots left holding a name; layout: the fields that count.
  struct Case { const char* what; std::string bytes; int fields; bool zeroHeader; int filled, layout; };
  // Without a 0Dh the count comes out as 1024, so CountLayoutFields has to find the real extent.
  // The 64 Z bytes pass as two further descriptors, giving 4, whereas a full slot beginning with a
  // digit adds none. Fewer than 32 bytes leave the header all zero.
  const Case cases[] = {
      {"20 bytes", std::string(20, 'Q'), 1024, true, 0, 0},
      {"no terminator, ends after two descriptors", twoFields.substr(0, 96), 1024, false, 2, 2},
      {"terminator replaced", twoFields.substr(0, 96) + std::string(64, 'Z'), 1024, false, 4, 4},
      {"terminator overwritten by 1Ah", endByte, 1024, false, 2, 2},
      {"a digit after the fields", twoFields.substr(0, 96) + "9" + twoFields.substr(1, 31), 1024, false, 2, 2},
      {"empty file", "", 1024, true, 0, 0},
      {"header length and record length wrong", mismatched, 2, false, 2, 2},
      {"names with high bytes", highNames, 2, false, 2, 2},
  };
  for (const Case& c : cases) {
    // Loading 14 good fields first fills the slots, so anything the damaged load fails to clear
    // shows up as a stale name.
    dir_.CopyFixture("SIDS.DBF");
    ASSERT_TRUE(Load("SIDS.DBF"));
    dir_.Write("BAD.DBF", c.bytes);
    ASSERT_TRUE(Load("BAD.DBF")) << c.what;
    EXPECT_EQ(Structure.FieldCount, c.fields) << c.what;
    EXPECT_EQ(CountLayoutFields(), c.layout) << c.what;
    unsigned char headerBytes[32];
    EncodeHeader(Structure.Header, headerBytes);
    EXPECT_EQ(std::string((char*)headerBytes, 32) == std::string(32, '\0'), c.zeroHeader) << c.what;
    // The loop takes in index DescriptorSlotCount itself, so the array must hold at least one
    // entry more than that constant.
    for (int slot = 0; slot <= DescriptorSlotCount; ++slot)
      ASSERT_EQ(Structure.Descriptors[slot].name[0] != 0, slot < c.filled) << c.what << " slot " << slot;
  }
  // The last case, with the high-byte names, is still in memory: its header says 11 while its two
  // fields add up to 9. Loading does not correct the header.
  EXPECT_EQ(Structure.Header.recordLength, 11) << "kept as read";
  EXPECT_EQ(Name(0), "\x8E\x99" "BER");
  EXPECT_EQ(ComputeRecordLength(), 1 + 5 + 3);
  dir_.Write("BAD.DBF", mismatched);
  ASSERT_TRUE(Load("BAD.DBF"));
  // Both wrong lengths survive the load as stored, while the computed length comes from the
  // fields: 1 + 10 + 8 = 19.
  EXPECT_EQ(Structure.Header.recordLength, 99);
  EXPECT_EQ(Structure.Header.headerLength, 0x1388);
  EXPECT_EQ(ComputeRecordLength(), 19);
}

// Neither a missing name nor a directory loads; a missing name blanks the
// size cells, a directory shows the size 0 it is listed with.  Either way
// the cell a ten-digit size used is given back.
TEST_F(StructureTest, MissingFileOrDirectoryLoadsNothing) {
  std::filesystem::create_directory(dir_.File("FOLDER.DBF"));
  const struct {
    const char* name;
    const char* size;
    unsigned attribute;
  } cases[] = {{"NOPE.DBF", "          ", 0x17u}, {"FOLDER.DBF", "        0 ", 0x3Eu}};
  for (const auto& c : cases) {
    dir_.CopyFixture("SIDS.DBF");
    ASSERT_TRUE(Load("SIDS.DBF"));
    // Fills all ten cells in a third colour, so that any cell the failed load does not repaint is
    // noticed, column 78 above all.
    WriteText(69, 2, 0x70, "9876543210");
    EXPECT_FALSE(Load(c.name)) << c.name;
    EXPECT_EQ(Structure.FieldCount, 0) << c.name;
    EXPECT_EQ(Structure.Descriptors[0].name[0], 0) << c.name;
    // 100 is the record count of SIDS.DBF: a failed load empties the fields but does not touch the
    // header.
    EXPECT_EQ(Structure.Header.recordCount, 100u) << "header left as it was";
    EXPECT_EQ(SizeCells(), c.size) << c.name;
    // Column 78 is left out here because it goes back to the MainScreen colour in both cases, even
    // where the nine size cells keep the field colour.
    for (int column = 69; column < 78; ++column) EXPECT_EQ(SizeAttribute(column), c.attribute) << c.name;
    EXPECT_EQ(SizeAttribute(78), 0x17u) << c.name;
  }
}

// A table whose read-write open is refused still loads, read-only.
TEST_F(StructureTest, ReadOnlyTableStillLoads) {
  dir_.CopyFixture("LUX.DBF");
  // Only the next open fails, so the load has to succeed through a second attempt.
  FilesFailNth(FileOpOpen, 1);
  ASSERT_TRUE(Load("LUX.DBF"));
  EXPECT_EQ(Structure.FieldCount, 6);
  EXPECT_EQ(Name(5), "POP");
}

// Writing in place changes only header, descriptors and the 0Dh byte.
TEST_F(StructureTest, WritesInPlaceKeepingRecords) {
  dir_.CopyFixture("SIDS.DBF");
  std::string before = dir_.Read("SIDS.DBF");
  ASSERT_TRUE(Load("SIDS.DBF"));
  // Six letters, four written zeros and the literal's own end make 11 bytes, the whole name field,
  // so nothing of the old name remains.
  std::memcpy(Structure.Descriptors[0].name, "SQUARE\0\0\0\0", 11);
  Structure.Header.recordCount = 99;
  ASSERT_TRUE(WriteHeaderAndDescriptors(false));
  std::string after = dir_.Read("SIDS.DBF");
  ASSERT_EQ(after.size(), before.size());
  std::string expected = before;
  expected.replace(32, 6, "SQUARE");
  // The record count starts at byte 4, low byte first; going from 100 to 99 changes that byte
  // alone.
  expected[4] = 99;
  EXPECT_EQ(after, expected);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("SIDS.DBT")));
}

// A new table is header, descriptors, then 0Dh and 31 zeros; with id 83h
// the empty memo file comes beside it.
TEST_F(StructureTest, WritesNewTableAndMemo) {
  NewStructure("CUSTOMER.DBF", IdWithMemo);
  SetField(0, "NAME", 'C', 10, 0);
  SetField(1, "AMOUNT", 'N', 8, 2);
  // Worked out from the layout before writing: 32 + 2 * 32 + 1 = 97 and 1 + 10 + 8 = 19.
  Structure.Header.headerLength = ComputeHeaderLength();
  Structure.Header.recordLength = ComputeRecordLength();
  EXPECT_EQ(Structure.Header.headerLength, 97);
  EXPECT_EQ(Structure.Header.recordLength, 19);
  ASSERT_TRUE(WriteHeaderAndDescriptors(false));
  std::string bytes = dir_.Read("CUSTOMER.DBF");
  // Four blocks of 32: header, two descriptors and the 0Dh block. The file is thus 31 bytes longer
  // than the header length of 97 says.
  ASSERT_EQ(bytes.size(), 32u * 4);
  EXPECT_EQ((unsigned char)bytes[0], 0x83);
  EXPECT_EQ(bytes[8], 97);
  EXPECT_EQ(bytes[10], 19);
  EXPECT_EQ(bytes.substr(32, 11), std::string("NAME\0\0\0\0\0\0\0", 11));
  EXPECT_EQ(bytes.substr(64, 6), "AMOUNT");
  EXPECT_EQ(bytes[64 + 17], 2);
  EXPECT_EQ(bytes.substr(96), "\x0D" + std::string(31, '\0'));
  std::string memo = dir_.Read("CUSTOMER.DBT");
  // An empty memo file is one block of 512 bytes: the six checked first and 506 zeros.
  ASSERT_EQ(memo.size(), 512u);
  EXPECT_EQ(memo.substr(0, 6), std::string("\x01\x00\x00\x00\x1A\x1A", 6));
  EXPECT_EQ(memo.substr(6), std::string(506, '\0'));
  ASSERT_TRUE(Load("CUSTOMER.DBF"));
  EXPECT_EQ(Structure.FieldCount, 2);
  EXPECT_EQ(Name(1), "AMOUNT");
}

// An independent reader takes the new table as written; its first
// appended record lands on the 31 zero bytes after the 0Dh.
TEST_F(StructureTest, IndependentReaderReadsNewTable) {
  NewStructure("ORDERS.DBF", IdWithoutMemo);
  SetField(0, "NAME", 'C', 0x2C, 1);
  SetField(1, "AMOUNT", 'N', 8, 2);
  Structure.Header.headerLength = ComputeHeaderLength();
  Structure.Header.recordLength = ComputeRecordLength();
  Structure.Header.recordCount = 1;
  ASSERT_TRUE(WriteHeaderAndDescriptors(false));
  int handle = OpenFile("ORDERS.DBF", OpenReadWrite);
  // Deletion flag, 300 characters and an eight-wide number make 309 bytes. Record 1 starts at the
  // header length, 97, right after the 0Dh at 96, so it covers the 31 zeros and runs on past them.
  std::string record = " " + std::string(300, 'n') + "   12.50";
  ASSERT_EQ(WriteRecord(handle, Structure.Header.recordLength, 1, record.data(),
                        Structure.Header.headerLength), 309);
  ASSERT_EQ(CloseFile(handle), 0);
  int status = -1;
  std::string out = RunPython(
      "import dbfread\n"
      "t = dbfread.DBF('" + dir_.File("ORDERS.DBF") + "')\n"
      "print(';'.join('%s %s %d %d' % (f.name, f.type, f.length, f.decimal_count) for f in t.fields))\n"
      "for r in t: print(len(r['NAME']), r['AMOUNT'])\n", &status);
  ASSERT_EQ(status, 0) << out;
  // The reader must join the two length bytes of the character field, reporting 300 with 0
  // decimals, and not 44 with 1.
  EXPECT_EQ(out, "NAME C 300 0;AMOUNT N 8 2\n300 12.5\n");
}

// The fresh flag clears the bytes after the 0Dh; without it they are kept.
TEST_F(StructureTest, FreshTerminatorClearsTheBlock) {
  // With one field the 0Dh is at 64 and the record starts at 65. Its 41 bytes reach past offset
  // 95, so the 31 bytes compared are all record data.
  std::string table = MakeTable({"NAME,C,40"}, {{"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"}});
  for (bool fresh : {false, true}) {
    dir_.Write("T.DBF", table);
    ASSERT_TRUE(Load("T.DBF"));
    ASSERT_TRUE(WriteHeaderAndDescriptors(fresh));
    std::string after = dir_.Read("T.DBF");
    std::string expected = fresh ? std::string(31, '\0') : table.substr(65, 31);
    EXPECT_EQ(after.substr(64, 32), "\x0D" + expected) << "fresh " << fresh;
  }
}

TEST_F(StructureTest, WriterReportsFailures) {
  // In this mode there is no table to write: the writer must refuse and create nothing.
  ListKind = MemFileMode;
  NewStructure("M.DBF", IdWithoutMemo);
  SetField(0, "A", 'C', 1, 0);
  EXPECT_FALSE(WriteHeaderAndDescriptors(true));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("M.DBF")));
  ListKind = TableMode;
  std::filesystem::create_directory(dir_.File("DIR.DBF"));
  NewStructure("DIR.DBF", IdWithoutMemo);
  EXPECT_FALSE(WriteHeaderAndDescriptors(true)) << "a directory can be neither opened nor created";
  // Header, descriptors and 0Dh block go in one write, then the flush: a
  // failed write leaves the file as it was.
  for (FileOperation op : {FileOpWrite, FileOpSync}) {
    dir_.CopyFixture("SIDS.DBF", "S.DBF");
    const std::string before = dir_.Read("S.DBF");
    ASSERT_TRUE(Load("S.DBF"));
    // An edit that would show in the file if a failed write had got through.
    Structure.Descriptors[0].name[0] = 'Z';
    FilesFailNth(op, 1);
    EXPECT_FALSE(WriteHeaderAndDescriptors(false)) << "operation " << op;
    FilesFailNth(op, 0);
    // The flush comes after the write, so the new bytes may already be in the file when it fails;
    // only the returned failure is checked then.
    if (op != FileOpSync) {
      EXPECT_EQ(dir_.Read("S.DBF"), before) << "operation " << op << " changed the file";
    }
  }
}

TEST_F(StructureTest, LengthRules) {
  NewStructure("L.DBF", IdWithoutMemo);
  struct Case { char type; int length, decimals; unsigned fieldLength; };
  // For type C the decimals byte is the high half of the length: 44 + 256 = 300, and at most 255 +
  // 255 * 256 = 65535. The other types ignore it, so N with the same bytes stays 44.
  const Case cases[] = {{'C', 0x2C, 1, 300}, {'N', 0x2C, 1, 44}, {'C', 255, 255, 65535},
                        {'D', 8, 0, 8}, {'M', 10, 0, 10}, {'L', 1, 3, 1}};
  for (const Case& c : cases) {
    SetField(0, "F", c.type, c.length, c.decimals);
    EXPECT_EQ(FieldLength(Structure.Descriptors[0]), c.fieldLength) << c.type;
  }
  // Every descriptor up to the last named one counts, whatever its name
  // begins with, and so does every one the loaded or edited count holds.
  SetField(0, "NAME", 'C', 0x2C, 1);
  SetField(1, "9LIVES", 'C', 5, 0);
  // A slot without a name still counts when a later slot has one. Four fields give 32 * 5 + 1 =
  // 161.
  SetField(2, "", 'N', 8, 2);
  SetField(3, "LATER", 'C', 5, 0);
  EXPECT_EQ(CountLayoutFields(), 4);
  EXPECT_EQ(ComputeHeaderLength(), 161);
  EXPECT_EQ(ComputeRecordLength(), 1 + 300 + 5 + 8 + 5);
  // With slots 2 and 3 both nameless, the last name is in slot 1 and the count drops to 2. Setting
  // FieldCount to 4 then brings the nameless slots back in.
  SetField(3, "", 'C', 5, 0);
  EXPECT_EQ(CountLayoutFields(), 2);
  Structure.FieldCount = 4;
  EXPECT_EQ(CountLayoutFields(), 4);
  Structure.FieldCount = 0;
  // The largest layout: 1024 slots give 32 * 1025 + 1 = 32801, which still fits 16 bits. The
  // record length does not and wraps to 64513.
  for (int slot = 0; slot < DescriptorSlotCount; ++slot) SetField(slot, "F", 'C', 255, 255);
  EXPECT_EQ(ComputeHeaderLength(), 32801);
  EXPECT_EQ(ComputeRecordLength(), uint16_t(1 + 1024u * 65535u)) << "summed in 16 bits";
  // The filled slots are still in memory, yet in this mode both lengths are 0 and loading is
  // refused.
  ListKind = MemFileMode;
  EXPECT_EQ(ComputeHeaderLength(), 0);
  EXPECT_EQ(ComputeRecordLength(), 0);
  EXPECT_FALSE(LoadStructure());
}

TEST_F(StructureTest, HeaderBytesAreLittleEndian) {
  unsigned char bytes[32];
  // Each byte holds its offset plus 1, so a decoded value tells which bytes it came from: 0x0A09
  // can only be bytes 8 and 9, low byte first.
  for (int i = 0; i < 32; ++i) bytes[i] = (unsigned char)(i + 1);
  DbfHeader header{};
  DecodeHeader(bytes, &header);
  EXPECT_EQ(header.idByte, 1);
  EXPECT_EQ(header.updateDay, 4);
  EXPECT_EQ(header.recordCount, 0x08070605u);
  EXPECT_EQ(header.headerLength, 0x0A09);
  EXPECT_EQ(header.recordLength, 0x0C0B);
  unsigned char back[32] = {};
  EncodeHeader(header, back);
  // All 32 bytes must come back, so the decoded header also has to carry the bytes that no check
  // above names.
  EXPECT_EQ(std::memcmp(bytes, back, 32), 0);
  FieldDescriptor descriptor{};
  DecodeDescriptor(bytes, &descriptor);
  EXPECT_EQ(descriptor.type, 12);
  EXPECT_EQ(descriptor.length, 17);
  EXPECT_EQ(descriptor.decimals, 18);
  EncodeDescriptor(descriptor, back);
  EXPECT_EQ(std::memcmp(bytes, back, 32), 0);
}

TEST_F(StructureTest, MemoNames) {
  struct Case { const char* table; bool has; const char* memo; };
  // The name is cut at the first dot of the last path part, hence A.DBT from A.B.C, and a dot in a
  // directory name does not count, with either separator. The stem keeps its case while the
  // extension is always DBT.
  const Case cases[] = {
      {"CUSTOMER.DBF", true, "CUSTOMER.DBT"},
      {"sids.dbf", true, "sids.DBT"},
      {"A.B.C", true, "A.DBT"},
      {"NODOT", false, ""},
      {"DATA.V2\\SIDS.DBF", true, "DATA.V2\\SIDS.DBT"},
      {"DATA.V2/NODOT", false, ""},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN.DBF", false, ""},  // the dot lies beyond 40
  };
  for (const Case& c : cases) {
    char memo[64] = "unchanged";
    EXPECT_EQ(MemoName(c.table, memo, sizeof memo), c.has) << c.table;
    // Where no memo name exists only the result is checked, not what the buffer then holds.
    if (c.has) {
      EXPECT_STREQ(memo, c.memo);
    }
  }
}

// The steps build on one another: the id byte decides whether either function acts, and the file
// left by one step is the starting point of the next.
TEST_F(StructureTest, EnsureAndDeleteMemoFile) {
  NewStructure("CUSTOMER.DBF", IdWithoutMemo);
  // Without the memo id there is nothing to do, which counts as success; the same holds for the
  // delete further down, which leaves the file alone.
  EXPECT_TRUE(EnsureMemoFile());
  EXPECT_FALSE(std::filesystem::exists(dir_.File("CUSTOMER.DBT")));
  Structure.Header.idByte = IdWithMemo;
  // Not a valid memo block, which shows that an existing file is left alone whatever it contains.
  dir_.Write("CUSTOMER.DBT", "kept memo");
  EXPECT_TRUE(EnsureMemoFile());
  EXPECT_EQ(dir_.Read("CUSTOMER.DBT"), "kept memo");
  Structure.Header.idByte = IdWithoutMemo;
  EXPECT_TRUE(DeleteMemoFile());
  EXPECT_TRUE(std::filesystem::exists(dir_.File("CUSTOMER.DBT")));
  Structure.Header.idByte = IdWithMemo;
  // Fails one delete only, so the second call below goes through.
  FilesFailNth(FileOpDelete, 1);
  EXPECT_FALSE(DeleteMemoFile());
  EXPECT_TRUE(std::filesystem::exists(dir_.File("CUSTOMER.DBT")));
  EXPECT_TRUE(DeleteMemoFile());
  EXPECT_FALSE(std::filesystem::exists(dir_.File("CUSTOMER.DBT")));
  EXPECT_TRUE(DeleteMemoFile());  // nothing left to delete
  EXPECT_TRUE(EnsureMemoFile());
  EXPECT_EQ(std::filesystem::file_size(dir_.File("CUSTOMER.DBT")), 512u);
  // A table name without a dot yields no memo name, so the memo file it calls for cannot be made.
  NewStructure("NODOT", IdWithMemo);
  EXPECT_FALSE(EnsureMemoFile());
}

// A file whose read-write open fails once is still an existing file: the
// memo writer never lays the empty block over an existing memo, and the
// header writer never clears the first record's bytes after the 0Dh.
TEST_F(StructureTest, WritersNeverEmptyAnExistingFile) {
  NewStructure("CUSTOMER.DBF", IdWithMemo);
  // 1024 bytes, so that an empty 512-byte block written over it would show in both content and
  // length.
  std::string memo(1024, 'm');
  dir_.Write("CUSTOMER.DBT", memo);
  FilesFailNth(FileOpOpen, 1);
  (void)EnsureMemoFile();
  EXPECT_EQ(dir_.Read("CUSTOMER.DBT"), memo);

  dir_.CopyFixture("SIDS.DBF");
  const std::string before = dir_.Read("SIDS.DBF");
  ASSERT_TRUE(Load("SIDS.DBF"));
  // Nothing was edited after the load, so a correct write through another open reproduces the file
  // byte for byte.
  FilesFailNth(FileOpOpen, 1);
  ASSERT_TRUE(WriteHeaderAndDescriptors(false));
  EXPECT_EQ(dir_.Read("SIDS.DBF"), before);
}

TEST_F(StructureTest, StampHeaderToday) {
  struct Case { LocalTime when; unsigned char year, month, day; };
  // The year is stored in one byte as years since 1900: 2026 becomes 126, and 2000 becomes 100
  // rather than 0.
  const Case cases[] = {{{2026, 12, 22, 14, 30, 5, 2}, 126, 12, 22},
                        {{1989, 1, 31, 0, 0, 0, 2}, 89, 1, 31},
                        {{2000, 2, 29, 0, 0, 0, 2}, 100, 2, 29}};
  for (const Case& c : cases) {
    SetFixedClock(&c.when);
    DbfHeader header{};
    StampHeaderToday(&header);
    EXPECT_EQ(header.updateYear, c.year);
    EXPECT_EQ(header.updateMonth, c.month);
    EXPECT_EQ(header.updateDay, c.day);
  }
  // The fixed clock is global and TearDown does not reset it, so it is dropped here, before the
  // times in cases go out of scope.
  SetFixedClock(nullptr);
}

}  // namespace
