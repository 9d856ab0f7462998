// The memory-file loader and writer against files built byte by byte here
// from the layout: each type, round trips with their normalisations, the
// size limit, the 2048-variable cap, damaged files and failed writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "memfiles/memfile.h"
#include "platform/files.h"
#include "support/harness.h"
#include "support/mem_bytes.h"

namespace {

std::string Double(double value) { return MemDouble(value); }
// The length and decimals arguments are raw header bytes, so for a text they form one 16-bit size,
// low byte first: 0x2D, 0x01 is 301, which is 300 characters and the zero byte. A nonzero fill
// goes into the reserved bytes, to show whether a test's code reads or keeps them.
std::string Entry(const std::string& name, unsigned char type, unsigned char length, unsigned char decimals,
                  char fill = 0) {
  return MemEntry(name, type, length, decimals, fill);
}
std::string TextEntry(const std::string& name, const std::string& text) { return MemTextEntry(name, text); }
const std::string End = MemEnd;

// Runs each test inside its own temporary directory with a fresh variable store, because the
// loader and writer work on global tables and on names relative to the working directory. Tests
// call Load with the bytes of a file, look at the globals, and may then write VARS.MEM back and
// compare the bytes on disk.
class MemFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path());
    storage_ = new unsigned char[MemStorageSize]();  // exactly the size: ASan sees any overrun
    MemStorage = storage_;
  }
  void TearDown() override {
    // An ASSERT that ends a test early would leave its injected failure armed, and the next test's
    // file calls would hit it, so every operation is disarmed here.
    for (int op = 0; op < FileOpCount; ++op) FilesFailNth(FileOperation(op), 0);
    // dir_ is destroyed after TearDown, so the process has to be out of that directory by now.
    std::filesystem::current_path(saved_);
    // The global is cleared before the array goes, so nothing keeps a pointer to freed memory.
    MemStorage = nullptr;
    delete[] storage_;
  }
  // Replaces VARS.MEM, then loads it and returns the loader's result code. The file stays on disk
  // even when the load refuses it, which the 2048-variable test relies on.
  int Load(const std::string& bytes) {
    dir_.Write("VARS.MEM", bytes);
    uint64_t size = 0;
    return LoadMemFile("VARS.MEM", &size);
  }
  static std::string Name(int slot) { return std::string(MemVariableTable[slot].name); }
  // Stops at the first zero byte, so the string can be shorter than the variable's length field.
  static std::string Text(int slot) { return std::string(MemText(MemVariableTable[slot])); }
  bool Exists(const char* name) { return std::filesystem::exists(dir_.File(name)); }

  TempDir dir_;
  std::filesystem::path saved_;
  unsigned char* storage_ = nullptr;
};

TEST_F(MemFileTest, LoadsEveryTypeAsTheLayoutSays) {
  // NAME is stored with size 4 but has length 3, as the stored size counts the zero byte. START
  // says 5 in its header and still gets the length 10 of a date. Any nonzero logical byte, here 2,
  // counts as true.
  std::string file = Entry("NAME", 0xC3, 4, 0, '\x55') + "ABC" + '\0' +  // reserved bytes ignored
                     Entry("AMOUNT", 0xCE, 8, 2) + Double(12.5) +
                     Entry("START", 0xC4, 5, 3) + Double(2451545.75) +
                     Entry("YES", 0xCC, 1, 0) + '\x02' +
                     Entry("NO", 0xCC, 1, 0) + '\0' +
                     Entry("ODD", 0x41, 7, 9) +  // unknown: the next entry follows the header
                     Entry("LONG", 0xC3, 0x2D, 0x01) + std::string(300, 'x') + '\0' + End;
  ASSERT_EQ(Load(file), MemDone);
  ASSERT_EQ(MemVariableCount, 7);
  const struct {
    const char* name;
    char type;
    unsigned length, decimals;
  } expected[] = {{"NAME", 'C', 3, 0},  {"AMOUNT", 'N', 8, 2}, {"START", 'D', 10, 3}, {"YES", 'L', 1, 0},
                  {"NO", 'L', 1, 0},    {"ODD", 0, 7, 9},      {"LONG", 'C', 300, 0}};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(Name(i), expected[i].name);
    EXPECT_EQ(MemVariableTable[i].type, expected[i].type);
    EXPECT_EQ(MemVariableTable[i].length, expected[i].length);
    EXPECT_EQ(MemVariableTable[i].decimals, expected[i].decimals);
  }
  EXPECT_EQ(Text(0), "ABC");
  EXPECT_EQ(MemNumbers[1], 12.5);
  // The day number drops the fraction, while the number kept for the same slot is the double
  // exactly as read.
  EXPECT_EQ(MemDayNumber(MemVariableTable[2]), 2451545);
  EXPECT_EQ(MemNumbers[2], 2451545.75);
  // For a logical, value is an offset into MemStorage, where the loader has put a letter in place
  // of the file's byte.
  EXPECT_EQ(MemStorage[MemVariableTable[3].value], 'T');
  EXPECT_EQ(MemStorage[MemVariableTable[4].value], 'F');
  EXPECT_EQ(Text(6), std::string(300, 'x'));
  // An empty name marks the end of the table, so the slot after the last variable must be cleared
  // on every load.
  EXPECT_EQ(MemVariableTable[7].name[0], '\0');
  EXPECT_EQ(MemReadOnly, 0);
}

TEST_F(MemFileTest, WritingBackNormalisesOnlyWhatTheFormatAllows) {
  // Each entry has something the writer may change or must keep: reserved bytes filled with 55h
  // and 66h, a date with a fraction, a true stored as 2, a negative date, an unknown type, and
  // bytes after the end mark.
  std::string file = Entry("NAME", 0xC3, 4, 0, '\x55') + "ABC" + '\0' +
                     Entry("START", 0xC4, 5, 3, '\x66') + Double(2451545.75) +
                     Entry("YES", 0xCC, 7, 8) + '\x02' +
                     Entry("NO", 0xCC, 1, 0) + '\0' +
                     Entry("BEFORE", 0xC4, 1, 0) + Double(-5.0) +
                     Entry("ODD", 0x41, 7, 9) +
                     Entry("AMOUNT", 0xCE, 8, 2) + Double(-0.125) +
                     TextEntry("LONG", std::string(300, 'x')) + End + "trailing bytes";
  // What changes: reserved bytes become zero, the date loses its fraction and gets length 1, true
  // becomes 1, the unknown type becomes 0, and the trailing bytes go. The odd length 7 and
  // decimals 8 of YES stay, and so does the negative date.
  std::string written = Entry("NAME", 0xC3, 4, 0) + "ABC" + '\0' +
                        Entry("START", 0xC4, 1, 3) + Double(2451545.0) +
                        Entry("YES", 0xCC, 7, 8) + '\x01' +
                        Entry("NO", 0xCC, 1, 0) + '\0' +
                        Entry("BEFORE", 0xC4, 1, 0) + Double(-5.0) +
                        Entry("ODD", 0x00, 7, 9) +
                        Entry("AMOUNT", 0xCE, 8, 2) + Double(-0.125) +
                        TextEntry("LONG", std::string(300, 'x')) + End;
  ASSERT_EQ(Load(file), MemDone);
  ASSERT_EQ(WriteMemFile("VARS.MEM", "VARS.OLD"), MemDone);
  EXPECT_EQ(dir_.Read("VARS.MEM"), written);
  // The backup is the old file itself, trailing bytes included, not a second copy of the
  // normalised form.
  EXPECT_EQ(dir_.Read("VARS.OLD"), file);
  // A file already in the written form comes back byte for byte.
  ASSERT_EQ(Load(written), MemDone);
  // Takes away the first write's backup, so the second write starts with that name free.
  std::filesystem::remove(dir_.File("VARS.OLD"));
  ASSERT_EQ(WriteMemFile("VARS.MEM", "VARS.OLD"), MemDone);
  EXPECT_EQ(dir_.Read("VARS.MEM"), written);
}

TEST_F(MemFileTest, EditedValuesAreWritten) {
  ASSERT_EQ(Load(TextEntry("CITY", "Leeds") + Entry("DUE", 0xC4, 1, 0) + Double(2451545) +
                 Entry("PAID", 0xCC, 1, 0) + '\x01' + Entry("RATE", 0xCE, 6, 2) + Double(1.5) + End),
            MemDone);
  // Six bytes are copied: four letters, the written zero and the literal's own terminator. That is
  // exactly the room "Leeds" and its zero byte had, so the neighbouring value is not touched.
  std::memcpy(MemText(MemVariableTable[0]), "York\0", 6);
  SetMemDayNumber(MemVariableTable[1], 2460311);
  MemStorage[MemVariableTable[2].value] = 'F';
  MemNumbers[3] = 17.25;
  ASSERT_EQ(WriteMemFile("VARS.MEM", "VARS.OLD"), MemDone);
  // The text keeps its room: five characters and the zero byte.
  EXPECT_EQ(dir_.Read("VARS.MEM"), Entry("CITY", 0xC3, 6, 0) + std::string("York\0\0", 6) +
                                       Entry("DUE", 0xC4, 1, 0) + Double(2460311) + Entry("PAID", 0xCC, 1, 0) +
                                       '\0' + Entry("RATE", 0xCE, 6, 2) + Double(17.25) + End);
}

TEST_F(MemFileTest, SizeLimitIs63488Bytes) {
  // One text entry and the end byte fill the file exactly.
  std::string text(63488 - 32 - 1 - 1, 'a');
  std::string file = TextEntry("BIG", text) + End;
  ASSERT_EQ(file.size(), 63488u);
  EXPECT_EQ(Load(file), MemDone);
  EXPECT_EQ(MemVariableCount, 1);
  EXPECT_EQ(MemVariableTable[0].length, text.size());
  EXPECT_EQ(Load(TextEntry("BIG", text + "a") + End), MemTooLarge);
  // The load before this one left one variable; a refused load must not leave it standing.
  EXPECT_EQ(MemVariableCount, 0);
}

TEST_F(MemFileTest, KeepsTheFirst2048Of2100Entries) {
  std::string file;
  // An entry is 33 bytes, a header and one logical byte, so 2100 of them and the end byte make
  // 69,301 bytes, over the 63,488 a load accepts.
  for (int i = 0; i < 2100; ++i) file += Entry("V" + std::to_string(i), 0xCC, 1, 0) + char(i % 2);
  file += End;
  // So many entries are larger than a load accepts; the reader takes them all the same.
  ASSERT_EQ(Load(file), MemTooLarge);
  int handle = FileOpen("VARS.MEM", FileReadOnly);
  ASSERT_GE(handle, 0);
  // Called directly, because the size check is in LoadMemFile and would hide the cap on the number
  // of variables.
  ReadMemVariables(handle, file.size());
  ASSERT_EQ(FileClose(handle), 0);
  ASSERT_EQ(MemVariableCount, 2048);
  EXPECT_EQ(Name(2047), "V2047");
  // The table needs one slot more than the cap, for the empty name that ends it.
  EXPECT_EQ(MemVariableTable[2048].name[0], '\0');
  ASSERT_EQ(WriteMemFile("VARS.MEM", "VARS.OLD"), MemDone);
  EXPECT_EQ(dir_.Read("VARS.MEM"), file.substr(0, 2048 * 33) + End);
}

// A damaged file: what it loads, and that nothing past a buffer is touched
// (the store is exactly MemStorageSize bytes, watched by the sanitizer).
struct DamagedCase {
  const char* name;
  std::string bytes;
  int count;           // variables loaded
  char lastType;       // of the last one loaded
  unsigned lastLength;
  std::string lastText;  // C: its text
};

// Makes a failure message show the case's name; without it GoogleTest would dump the raw bytes of
// the struct.
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

std::string PrintDamaged(const ::testing::TestParamInfo<DamagedCase>& info) { return info.param.name; }

// MemFileTest already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class MemFileDamagedTest : public MemFileTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(MemFileDamagedTest, LoadsWhatTheFileHolds) {
  const DamagedCase& c = GetParam();
  ASSERT_EQ(Load(c.bytes), MemDone);
  ASSERT_EQ(MemVariableCount, c.count);
  EXPECT_EQ(MemVariableTable[c.count].name[0], '\0');
  // With nothing loaded there is no last variable, and the index below would be -1.
  if (c.count == 0) return;
  const MemVariable& last = MemVariableTable[c.count - 1];
  EXPECT_EQ(last.type, c.lastType);
  EXPECT_EQ(last.length, c.lastLength);
  if (last.type == 'C') {
    EXPECT_EQ(std::string(MemText(last)), c.lastText);
  }
  if (last.type == 'D') {
    // Every date among the cases is cut short, not finite or out of range, and each of these must
    // read as day 0.
    EXPECT_EQ(MemDayNumber(last), 0);
  }
}

// A whole entry of 36 bytes: the header, three letters and the zero byte. It shows that damage
// after it does not disturb it, and that reading goes on properly when it follows an odd entry.
const std::string Good = TextEntry("FIRST", "one");

// A name cut short gives no variable, but a header cut after its type byte gives an empty one.
// TextEndsTheLoad claims 50 bytes where 39 are left, "abc" and the 36 of Good; the text takes them
// all, so the length is 39, yet it reads as "abcFIRST" because the zero after that name ends the
// string. TextPastTheEnd claims 65,535 bytes and gets three. NameWithoutTerminator fills all 11
// bytes of the name field, and the entry after it must still be found.
INSTANTIATE_TEST_SUITE_P(
    Files, MemFileDamagedTest,
    ::testing::Values(
        DamagedCase{"OnlyTheEndByte", End, 0, 0, 0, ""},
        DamagedCase{"Empty", "", 0, 0, 0, ""},
        DamagedCase{"NoEndByte", Good, 1, 'C', 3, "one"},
        DamagedCase{"NameCutShort", Good + "SECO", 1, 'C', 3, "one"},
        DamagedCase{"HeaderCutShort", Good + Entry("SECOND", 0xC3, 9, 0).substr(0, 12), 2, 'C', 0, ""},
        DamagedCase{"TextPastTheEnd", Good + Entry("SECOND", 0xC3, 0xFF, 0xFF) + "abc", 2, 'C', 3, "abc"},
        DamagedCase{"TextEndsTheLoad", Entry("CUT", 0xC3, 50, 0) + "abc" + Good, 1, 'C', 3 + 36, "abcFIRST"},
        DamagedCase{"ZeroLengthText", Entry("BLANK", 0xC3, 0, 0) + Good + End, 2, 'C', 3, "one"},
        DamagedCase{"ZeroLengthTextLast", Good + Entry("BLANK", 0xC3, 0, 0) + End, 2, 'C', 0, ""},
        DamagedCase{"NameWithoutTerminator", Entry("ABCDEFGHIJK", 0xCE, 5, 0) + Double(1) + Good + End, 2, 'C', 3, "one"},
        DamagedCase{"DoubleCutShort", Good + Entry("D", 0xC4, 1, 0) + "\x01\x02\x03", 2, 'D', 10, ""},
        DamagedCase{"NaNDate", Good + Entry("D", 0xC4, 1, 0) + Double(std::nan("")) + End, 2, 'D', 10, ""},
        DamagedCase{"InfiniteDate", Good + Entry("D", 0xC4, 1, 0) + Double(-HUGE_VAL) + End, 2, 'D', 10, ""},
        DamagedCase{"HugeDate", Good + Entry("D", 0xC4, 1, 0) + Double(1e300) + End, 2, 'D', 10, ""},
        DamagedCase{"LogicalCutShort", Good + Entry("L", 0xCC, 1, 0), 2, 'L', 1, ""}),
    PrintDamaged);

TEST_F(MemFileTest, TextsBeyondTheStoreAreCutAtItsEnd) {
  // Past the size limit only the reader sees such a file: the second text
  // takes what room is left and ends the load.
  std::string file = TextEntry("A", std::string(40000, 'a')) + TextEntry("B", std::string(40000, 'b')) +
                     TextEntry("C", "c") + End;
  dir_.Write("BIG.MEM", file);
  int handle = FileOpen("BIG.MEM", FileReadOnly);
  ASSERT_GE(handle, 0);
  ReadMemVariables(handle, file.size());
  ASSERT_EQ(FileClose(handle), 0);
  ASSERT_EQ(MemVariableCount, 2);
  // The first text takes 40,001 bytes with its zero. The second gets the rest of the store, less
  // one byte for its own zero, and the third is never reached.
  EXPECT_EQ(MemVariableTable[1].length, MemStorageSize - 40001 - 1);
  EXPECT_EQ(std::string(MemText(MemVariableTable[1])), std::string(MemStorageSize - 40002, 'b'));
}

TEST_F(MemFileTest, MissingFilesAndDirectoriesDoNotLoad) {
  uint64_t size = 7;
  EXPECT_EQ(LoadMemFile("NONE.MEM", &size), MemMissing);
  std::filesystem::create_directory(dir_.File("DIR.MEM"));
  // A directory is reported like a missing file, though the name exists.
  EXPECT_EQ(LoadMemFile("DIR.MEM", &size), MemMissing);
  EXPECT_EQ(MemVariableCount, 0);
}

TEST_F(MemFileTest, AFileThatWillNotOpenForWritingLoadsReadOnlyAndIsNotWritten) {
  const std::string file = Good + End;
  dir_.Write("VARS.MEM", file);
  FilesFailNth(FileOpOpen, 1);  // the read-write open
  uint64_t size = 0;
  // Only the first open fails, so the loader's second try, for reading only, succeeds and the
  // variables can still be shown.
  ASSERT_EQ(LoadMemFile("VARS.MEM", &size), MemDone);
  EXPECT_EQ(MemVariableCount, 1);
  EXPECT_EQ(MemReadOnly, 1);
  EXPECT_EQ(WriteMemFile("VARS.MEM", "VARS.OLD"), MemIsReadOnly);
  EXPECT_EQ(dir_.Read("VARS.MEM"), file);
  // The refusal has to come before the rename, or the file would have moved to its backup name.
  EXPECT_FALSE(Exists("VARS.OLD"));
}

// A read that fails part way loads nothing: the variables before it could
// otherwise be edited and written back without the rest.
TEST_F(MemFileTest, AFailedReadLoadsNoVariable) {
  dir_.Write("VARS.MEM", Good + TextEntry("CITY", "Oslo") + End);
  FilesFailNth(FileOpRead, 4);  // a read after the whole first entry
  uint64_t size = 0;
  EXPECT_EQ(LoadMemFile("VARS.MEM", &size), MemReadFailed);
  // FIRST had been read whole before the failure, so both the count and the first slot have to be
  // cleared again.
  EXPECT_EQ(MemVariableCount, 0);
  EXPECT_EQ(MemVariableTable[0].name[0], '\0');
}

// A failure at each step of a write leaves the file as it was, under its name.
struct WriteFailure {
  const char* name;
  FileOperation operation;
  // Which call of the operation fails, counted from 1 after the failure is armed.
  int nth;
  int result;
};

void PrintTo(const WriteFailure& c, std::ostream* os) { *os << c.name; }

class MemFileWriteFailureTest : public MemFileTest, public ::testing::WithParamInterface<WriteFailure> {};

TEST_P(MemFileWriteFailureTest, LeavesTheFileUnchanged) {
  const std::string file = Good + Entry("RATE", 0xCE, 6, 2) + Double(1.5) + End;
  ASSERT_EQ(Load(file), MemDone);
  MemNumbers[1] = 2.5;
  // Armed only after the load, whose own opens and closes would otherwise use up the count.
  FilesFailNth(GetParam().operation, GetParam().nth);
  EXPECT_EQ(WriteMemFile("VARS.MEM", "VARS.OLD"), GetParam().result);
  FilesFailNth(GetParam().operation, 0);
  EXPECT_EQ(dir_.Read("VARS.MEM"), file);
  // The backup made by the rename must have gone back to the original name, not been copied, so no
  // second file remains.
  EXPECT_FALSE(Exists("VARS.OLD"));
}

// The fifth write is the end byte, after two headers and two values. A failed flush or close
// counts as a failed write, since the data may not have reached the disk.
INSTANTIATE_TEST_SUITE_P(
    Steps, MemFileWriteFailureTest,
    ::testing::Values(WriteFailure{"Rename", FileOpRename, 1, MemRenameFailed},
                      WriteFailure{"Create", FileOpCreate, 1, MemCreateFailed},
                      WriteFailure{"Open", FileOpOpen, 1, MemOpenFailed},
                      WriteFailure{"FirstWrite", FileOpWrite, 1, MemWriteFailed},
                      WriteFailure{"LastWrite", FileOpWrite, 5, MemWriteFailed},
                      WriteFailure{"Flush", FileOpSync, 1, MemWriteFailed},
                      WriteFailure{"Close", FileOpClose, 2, MemWriteFailed}),
    [](const ::testing::TestParamInfo<WriteFailure>& info) { return std::string(info.param.name); });

// A write that fails and whose put-back fails too says so: the original is
// then whole under the backup name.
TEST_F(MemFileTest, AFailedPutBackIsTold) {
  const std::string file = Good + Entry("RATE", 0xCE, 6, 2) + Double(1.5) + End;
  struct Case { const char* name; FileOperation second; int nth; };
  // Putting back means deleting the new file and then renaming the backup. The second rename is
  // the one to fail, because the first made the backup.
  for (const Case& c : {Case{"the new file stays", FileOpDelete, 1}, Case{"the backup keeps its name", FileOpRename, 2}}) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Load(file), MemDone);
    FilesFailNth(FileOpSync, 1);
    FilesFailNth(c.second, c.nth);
    // The flag is added to the error code, so a caller has to test it as a bit and not compare the
    // whole result.
    EXPECT_EQ(WriteMemFile("VARS.MEM", "VARS.OLD"), MemWriteFailed | MemOriginalInBackup);
    FilesFailNth(FileOpSync, 0);
    FilesFailNth(c.second, 0);
    EXPECT_EQ(dir_.Read("VARS.OLD"), file);
    std::filesystem::remove(dir_.File("VARS.OLD"));
  }
}

// Whole means every entry there up to the end byte; a file cut anywhere
// before it is not.
TEST_F(MemFileTest, TellsAWholeFileFromACutOne) {
  const std::string file = Good + Entry("RATE", 0xCE, 6, 2) + Double(1.5) + End;
  dir_.Write("VARS.MEM", file);
  EXPECT_TRUE(MemFileIsWhole("VARS.MEM"));
  // The last cut lacks only the end byte; every entry is complete there and the file still does
  // not count as whole.
  for (size_t cut = 0; cut < file.size(); ++cut) {
    dir_.Write("VARS.MEM", file.substr(0, cut));
    EXPECT_FALSE(MemFileIsWhole("VARS.MEM")) << cut;
  }
  dir_.Write("VARS.MEM", Entry("ODD", 0x41, 0, 0) + End);  // an unknown type has no value bytes
  EXPECT_TRUE(MemFileIsWhole("VARS.MEM"));
  EXPECT_FALSE(MemFileIsWhole("NONE.MEM"));
}

// Cut and mutated copies of a file of every type: each loads without a
// read or write outside a buffer, and what is written back is in the
// written form already, so writing it again changes nothing.
TEST_F(MemFileTest, DamagedCopiesLoadAndWriteBackStably) {
  const std::string base = TextEntry("NAME", "ABC") + Entry("AMOUNT", 0xCE, 8, 2) + Double(12.5) +
                           Entry("START", 0xC4, 5, 3) + Double(2451545.75) + Entry("YES", 0xCC, 1, 0) + '\x02' +
                           Entry("ODD", 0x41, 7, 9) + TextEntry("LONG", std::string(40, 'x')) + End;
  std::vector<std::string> copies;
  // The base is 255 bytes, a multiple of 3, so the last of these cuts is the undamaged file.
  for (size_t cut = 0; cut <= base.size(); cut += 3) copies.push_back(base.substr(0, cut));
  std::mt19937 random(1989);  // fixed: the same copies on every run
  for (int i = 0; i < 120; ++i) {
    std::string copy = base;
    // Replaces one to four bytes at random places; the same place may be drawn twice.
    for (int flips = 1 + int(random() % 4); flips > 0; --flips) copy[random() % copy.size()] = char(random());
    copies.push_back(copy);
  }
  for (size_t i = 0; i < copies.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(Load(copies[i]), MemDone);
    const int count = MemVariableCount;
    std::filesystem::remove(dir_.File("VARS.OLD"));
    ASSERT_EQ(WriteMemFile("VARS.MEM", "VARS.OLD"), MemDone);
    const std::string written = dir_.Read("VARS.MEM");
    ASSERT_EQ(Load(written), MemDone);
    // Writing must not lose or add a variable, even one whose header or value was cut short.
    EXPECT_EQ(MemVariableCount, count);
    std::filesystem::remove(dir_.File("VARS.OLD"));
    ASSERT_EQ(WriteMemFile("VARS.MEM", "VARS.OLD"), MemDone);
    // Normalising is finished after one write: the second finds nothing left to change.
    EXPECT_EQ(dir_.Read("VARS.MEM"), written);
  }
}

// Fractions are cut toward zero, so -1.5 gives -1 and not -2. Both ends of the 32-bit range are
// accepted and one step beyond gives 0; the range has to be checked before the conversion, which
// C++ leaves undefined for a double that does not fit.
TEST(MemDates, DoublesBecomeDayNumbersOnlyWhenTheyFit) {
  const struct {
    double value;
    int32_t dayNumber;
  } cases[] = {{2451545.9, 2451545},
               {-1.5, -1},
               {2147483647.0, std::numeric_limits<int32_t>::max()},
               {-2147483648.0, std::numeric_limits<int32_t>::min()},
               {2147483648.0, 0},
               {-2147483649.0, 0},
               {std::nan(""), 0},
               {HUGE_VAL, 0},
               {-1e300, 0}};
  for (const auto& c : cases) EXPECT_EQ(DayNumberOfDouble(c.value), c.dayNumber) << c.value;
}

}  // namespace
