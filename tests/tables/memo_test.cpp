// Memo files of the three kinds: every memo of the dialect fixtures read as
// an independent reader reads it, the pointer forms, and the damage a memo
// file can carry.
#include <gtest/gtest.h>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>
#include "support/harness.h"
#include "tables/dbf.h"
#include "tables/memo.h"

namespace {

const std::string Dialects = std::string(TALVOR_TEST_DATA) + "/dialects";

struct ExpectedMemo {
  std::string pointer;  // the field's stored bytes
  std::string text;     // the memo's bytes as the reader gives them
};

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Every non-empty memo of a table as python3-dbfread reads it: the raw
// pointer of each memo field next to the memo's bytes.
std::vector<ExpectedMemo> ReaderMemos(const std::string& table) {
  std::string out = RunPython(
      "import dbfread, sys\n"
      "path = '" + table + "'\n"
      "t = dbfread.DBF(path, encoding='latin-1')\n"
      "raw = dbfread.DBF(path, raw=True)\n"
      "names = [f.name for f in t.fields if f.type == 'M']\n"
      "for r, w in zip(t, raw):\n"
      "  for n in names:\n"
      "    v = r[n]\n"
      "    if v:\n"
      "      b = v if isinstance(v, bytes) else v.encode('latin-1')\n"
      "      print(w[n].hex(), b.hex())\n");
  std::vector<ExpectedMemo> memos;
  std::istringstream lines(out);
  std::string pointer, text;
  while (lines >> pointer >> text) memos.push_back({FromHex(pointer), FromHex(text)});
  return memos;
}

unsigned char IdByteOf(const std::string& table) {
  FILE* f = std::fopen(table.c_str(), "rb");
  int id = f ? std::fgetc(f) : 0;
  if (f) std::fclose(f);
  return static_cast<unsigned char>(id);
}

std::string ReadMemo(const MemoFile& file, const std::string& pointer, int* result) {
  uint32_t block = 0;
  *result = MemoBlockOfField(reinterpret_cast<const unsigned char*>(pointer.data()),
                             unsigned(pointer.size()), &block);
  if (*result != MemoFound) return "";
  uint64_t offset = 0;
  uint32_t length = 0;
  bool binary = false;
  *result = LocateMemo(file, block, &offset, &length, &binary);
  if (*result != MemoFound) return "";
  std::string bytes(length, '\0');
  if (!ReadMemoBytes(file, offset, reinterpret_cast<unsigned char*>(bytes.data()), length))
    *result = MemoReadFailed;
  return bytes;
}

class MemoFixtures : public ::testing::TestWithParam<const char*> {};

// Each fixture's memos: dBASE III text to the 1Ah, dBASE IV blocks whose
// length counts their eight-byte head (dbase_8b.dbt: 14h for "First
// memo\r\n"), FoxPro blocks with big-endian heads, Visual FoxPro's binary
// pointers.
TEST_P(MemoFixtures, EveryMemoReadsAsTheIndependentReaderReadsIt) {
  std::string table = Dialects + "/" + GetParam() + ".dbf";
  ASSERT_TRUE(std::filesystem::exists(table)) << table;
  std::vector<ExpectedMemo> expected = ReaderMemos(table);
  ASSERT_FALSE(expected.empty());
  char memo[64];
  unsigned char id = IdByteOf(table);
  ASSERT_TRUE(MemoFileName((GetParam() + std::string(".dbf")).c_str(), id, memo, sizeof memo));
  std::string lowered = memo;
  for (char& c : lowered) c = char(std::tolower(static_cast<unsigned char>(c)));
  MemoFile file;
  ASSERT_EQ(OpenMemoFile((Dialects + "/" + lowered).c_str(), id, &file), MemoFound);
  bool dbase4 = std::string(GetParam()) == "dbase_8b";
  for (const ExpectedMemo& want : expected) {
    int result = 0;
    std::string got = ReadMemo(file, want.pointer, &result);
    EXPECT_EQ(result, MemoFound) << want.pointer;
    // The reader reads a dBASE IV memo on to the filler after the stored
    // length, so it takes in what is left of an earlier, longer text.
    if (dbase4)
      EXPECT_EQ(got, want.text.substr(0, got.size())) << "pointer " << want.pointer;
    else
      EXPECT_EQ(got, want.text) << "pointer " << want.pointer;
  }
  CloseMemoFile(&file);
}

// dbase_8b.dbt's lengths count the block's eight-byte head: block 5 holds
// "Fifth memoo\n" with a length of 12h, block 8 "Eigth memomo" with 12h, the
// tails being left from earlier texts; "Seventh memo" fills its 14h exactly.
TEST(MemoDbase4, TheStoredLengthCountsTheBlockHead) {
  MemoFile file;
  ASSERT_EQ(OpenMemoFile((Dialects + "/dbase_8b.dbt").c_str(), 0x8B, &file), MemoFound);
  int result = 0;
  EXPECT_EQ(ReadMemo(file, "         5", &result), "Fifth memo");
  EXPECT_EQ(ReadMemo(file, "         7", &result), "Seventh memo");
  EXPECT_EQ(ReadMemo(file, "         8", &result), "Eigth memo");
  EXPECT_EQ(ReadMemo(file, "         1", &result), "First memo\r\n");
  CloseMemoFile(&file);
}

INSTANTIATE_TEST_SUITE_P(Dialects, MemoFixtures,
                         ::testing::Values("dbase_83", "dbase_8b", "dbase_f5", "dbase_30"));

TEST(MemoPointer, TextAndBinaryForms) {
  struct Case {
    std::string stored;
    int result;
    uint32_t block;
  } cases[] = {
      {"         7", MemoFound, 7},   {"0000000012", MemoFound, 12},
      {"          ", MemoNone, 0},    {std::string(10, '\0'), MemoNone, 0},
      {"see memo 1", MemoPointerNotNumber, 0}, {"  12  3   ", MemoPointerNotNumber, 0},
      {"99999999999", MemoPointerNotNumber, 0}, {"0000000000", MemoNone, 0},
      {std::string("\x05\x01\0\0", 4), MemoFound, 261}, {std::string(4, '\0'), MemoNone, 0},
  };
  for (const Case& c : cases) {
    uint32_t block = 0;
    int result = MemoBlockOfField(reinterpret_cast<const unsigned char*>(c.stored.data()),
                                  unsigned(c.stored.size()), &block);
    EXPECT_EQ(result, c.result) << c.stored;
    if (result == MemoFound) {
      EXPECT_EQ(block, c.block) << c.stored;
    }
  }
}

TEST(MemoName, FoxProTablesUseFpt) {
  char memo[64];
  ASSERT_TRUE(MemoFileName("NOTES.DBF", 0x83, memo, sizeof memo));
  EXPECT_STREQ(memo, "NOTES.DBT");
  ASSERT_TRUE(MemoFileName("NOTES.DBF", 0x30, memo, sizeof memo));
  EXPECT_STREQ(memo, "NOTES.FPT");
  ASSERT_TRUE(MemoFileName("NOTES.DBF", 0xF5, memo, sizeof memo));
  EXPECT_STREQ(memo, "NOTES.FPT");
}

// A memo file with a block past its end, a FoxPro block whose length runs
// past the end, a dBASE IV block whose length is less than its head, and a
// missing file.
TEST(MemoDamage, EachDamageHasItsResult) {
  TempDir dir;
  std::string fpt(1024, '\0');
  fpt[3] = 2;                  // next free block 2
  fpt[7] = char(0x40);         // 64-byte blocks
  fpt[512 + 3] = 1;            // block 8: text...
  fpt[512 + 6] = 0x10;         // ...of 4096 bytes, past the end
  dir.Write("T.FPT", fpt);
  MemoFile file;
  ASSERT_EQ(OpenMemoFile(dir.File("T.FPT").c_str(), 0x30, &file), MemoFound);
  uint64_t offset;
  uint32_t length;
  bool binary;
  EXPECT_EQ(LocateMemo(file, 8, &offset, &length, &binary), MemoBlockDamaged);
  EXPECT_EQ(LocateMemo(file, 57, &offset, &length, &binary), MemoBeyondEnd);
  CloseMemoFile(&file);

  std::string dbt(1024, '\0');
  dbt[20] = 0;
  dbt[21] = 2;  // 512-byte blocks
  dbt[512] = char(0xFF), dbt[513] = char(0xFF), dbt[514] = 8, dbt[516] = 4;
  dir.Write("T.DBT", dbt);
  ASSERT_EQ(OpenMemoFile(dir.File("T.DBT").c_str(), 0x8B, &file), MemoFound);
  EXPECT_EQ(LocateMemo(file, 1, &offset, &length, &binary), MemoBlockDamaged);
  CloseMemoFile(&file);

  EXPECT_EQ(OpenMemoFile(dir.File("NONE.DBT").c_str(), 0x83, &file), MemoFileMissing);
}

}  // namespace

namespace {

// Reads through a small window (two pages) give the bytes reads without one
// give, for memos inside it, across its end and larger than half of it.
TEST(MemoWindowedReads, EveryMemoReadsAsWithoutTheWindow) {
  for (const char* name : {"dbase_83", "dbase_f5"}) {
    std::string table = Dialects + "/" + name + ".dbf";
    std::vector<ExpectedMemo> expected = ReaderMemos(table);
    unsigned char id = IdByteOf(table);
    std::string memo = Dialects + "/" + name + (id == 0xF5 ? ".fpt" : ".dbt");
    MemoFile plain, windowed;
    ASSERT_EQ(OpenMemoFile(memo.c_str(), id, &plain), MemoFound);
    ASSERT_EQ(OpenMemoFile(memo.c_str(), id, &windowed), MemoFound);
    unsigned char bytes[8192];
    MemoWindow window{bytes, sizeof bytes, 0, 0};
    windowed.window = &window;
    for (const ExpectedMemo& want : expected) {
      int a = 0, b = 0;
      EXPECT_EQ(ReadMemo(windowed, want.pointer, &a), ReadMemo(plain, want.pointer, &b)) << name;
      EXPECT_EQ(a, b);
    }
    CloseMemoFile(&plain);
    CloseMemoFile(&windowed);
  }
}

}  // namespace
