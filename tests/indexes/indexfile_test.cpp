// The index reader: the key expression of each kind at its own offset, its
// limits, short and unopenable files, and the order of the search.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "../platform/platform_fixture.h"
#include "index_bytes.h"
#include "indexes/indexfile.h"

namespace {

// The tests write small index files with Put, mostly from the builders of index_bytes.h, and read
// them back by name through KeyOf or walk them with StartIndexSearch and NextIndexFile. A search
// has to be started before its first NextIndexFile, and the patternNumber it leaves serves as the
// kind to read the found file by.
class IndexFileTest : public PlatformDirTest {};

std::string KeyOf(const char* name, int kind, int* rc = nullptr) {
  // Filled beforehand, so a reader that leaves the buffer alone cannot pass for one that gives an
  // empty key.
  char key[IndexKeyLength + 1] = "unchanged";
  int result = ReadIndexKey(name, kind, key);
  if (rc != nullptr) *rc = result;
  return key;
}

struct KeyCase {
  const char* label;
  int kind;
  std::string (*build)(const std::string&);
  std::string key;       // as written
  std::string expected;  // as read
};

std::string Sixty() { return std::string("UPPER(LASTNAME)+UPPER(FIRSTNAME)+DTOS(BIRTHDAY)+STR(CUSTNUM)"); }

TEST_F(IndexFileTest, KeyOfEachKindAndItsLimits) {
  // The cut at 56 needs a longer key: of these 60 characters the last four, "NUM)", must be lost.
  ASSERT_EQ(Sixty().size(), 60u);
  const KeyCase cases[] = {
      {"ntx", IndexNtx, NtxFile, "UPPER(NAME)", "UPPER(NAME)"},
      {"ndx", IndexNdx, NdxFile, "CUSTNO+NAME", "CUSTNO+NAME"},
      {"idx", IndexIdx, IdxFile, "DTOS(WHEN)", "DTOS(WHEN)"},
      {"sixty characters give 56", IndexNdx, NdxFile, Sixty(), Sixty().substr(0, 56)},
      {"empty key", IndexIdx, IdxFile, "", ""},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.label);
    // The extension fits no kind, so only the kind passed in can choose the offset.
    Put("T.IX", c.build(c.key));
    int rc = 1;
    EXPECT_EQ(KeyOf("T.IX", c.kind, &rc), c.expected);
    EXPECT_EQ(rc, 0);
  }
}

TEST_F(IndexFileTest, ShortFileGivesOnlyTheBytesItHas) {
  Put("LONG.NTX", NtxFile("ABCDEFGHIJKLMNOP"));
  // 25 bytes: the first three of the key; nothing of the file read before.
  Put("SHORT.NTX", NtxFile("NAME").substr(0, 25));
  const std::string first = KeyOf("LONG.NTX", IndexNtx);
  // Read second on purpose: bytes left from the first file would give "NAMDEFGHIJKLMNOP".
  const std::string second = KeyOf("SHORT.NTX", IndexNtx);
  EXPECT_EQ(first, "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(second, "NAM");
  Put("TINY.NTX", "\x06");
  EXPECT_EQ(KeyOf("TINY.NTX", IndexNtx), "");
  Put("EMPTY.NTX", "");
  EXPECT_EQ(KeyOf("EMPTY.NTX", IndexNtx), "");
}

TEST_F(IndexFileTest, FileThatDoesNotOpenForWritingHasNoKey) {
  Put("LOCKED.NDX", NdxFile("ID"));
  chmod("LOCKED.NDX", 0444);
  // Root may write despite mode 0444, so the immutable attribute is tried only when the file is
  // still writable.
  if (access("LOCKED.NDX", W_OK) == 0 && std::system("chattr +i LOCKED.NDX 2>/dev/null") != 0)
    GTEST_SKIP() << "no way to make a file read-only here";
  int rc = 0;
  EXPECT_EQ(KeyOf("LOCKED.NDX", IndexNdx, &rc), "");
  EXPECT_EQ(rc, -1);
  (void)std::system("chattr -i LOCKED.NDX 2>/dev/null");
  EXPECT_EQ(KeyOf("MISSING.NDX", IndexNdx, &rc), "");
  EXPECT_EQ(rc, -1);
}

TEST_F(IndexFileTest, LowerCaseNameOnDiskIsFoundAndRead) {
  Put("orders.ntx", NtxFile("ORDERNO"));
  IndexSearch search;
  StartIndexSearch(&search);
  ASSERT_EQ(NextIndexFile(&search), 0);
  EXPECT_STREQ(search.found.name, "ORDERS.NTX");
  // The upper-case name from the search must open the lower-case file.
  EXPECT_EQ(KeyOf(search.found.name, search.patternNumber), "ORDERNO");
}

TEST_F(IndexFileTest, SearchGivesEachPatternInTurnAndPassesOverDirectories) {
  Put("A.IDX", IdxFile("A"));
  Put("B.NTX", NtxFile("B"));
  Put("D.NDX", NdxFile("D"));
  Put("C.NTX", NtxFile("C"));
  Put("F.DBF", "not an index");
  ASSERT_EQ(mkdir("E.NTX", 0755), 0);
  // A directory under the last pattern: passing over it must still end the search.
  ASSERT_EQ(mkdir("G.IDX", 0755), 0);
  IndexSearch search;
  StartIndexSearch(&search);
  std::string found;
  while (NextIndexFile(&search) == 0)
    found += std::string(search.found.name) + ":" + std::to_string(search.patternNumber) + " ";
  EXPECT_EQ(found, "B.NTX:1 C.NTX:1 D.NDX:2 A.IDX:3 ");
  // Asking again after the end gives the end again.
  EXPECT_EQ(NextIndexFile(&search), -1);
}

TEST_F(IndexFileTest, DirectoryWithoutIndexFilesEndsAtOnce) {
  Put("F.DBF", "not an index");
  IndexSearch search;
  StartIndexSearch(&search);
  EXPECT_EQ(NextIndexFile(&search), -1);
  // The search ran through every pattern and rests one past the last.
  EXPECT_EQ(search.patternNumber, IndexPatternCount + 1);
}

}  // namespace
