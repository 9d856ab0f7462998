// The harness itself: the key script language and the table builder that
// every program-level test relies on.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include "console/screen.h"
#include "platform/headless.h"
#include "support/harness.h"

namespace {

// A key press is compared as a pair of character and scan code. The scan code names the physical
// key, so q and Q share 16, while a key without a character, such as {UP}, gives character 0.
// {CTRL-T} gives 20, the letter's code 84 less 64, and {{} stands for a plain brace.
TEST(ParseKeys, NamesAndCharacters) {
  struct Case { const char* script; std::vector<std::pair<int, int>> keys; };
  const Case cases[] = {
      {"qQ1 ", {{'q', 16}, {'Q', 16}, {'1', 2}, {' ', 57}}},
      {"{ENTER}{ESC}{BS}", {{13, 28}, {27, 1}, {8, 14}}},
      {"{UP}{DOWN}{LEFT}{RIGHT}{PGUP}{PGDN}", {{0, 72}, {0, 80}, {0, 75}, {0, 77}, {0, 73}, {0, 81}}},
      {"{HOME}{END}{INS}{DEL}{F1}{F10}", {{0, 71}, {0, 79}, {0, 82}, {0, 83}, {0, 59}, {0, 68}}},
      {"{CTRL-T}{CTRL-U}{{}", {{20, 20}, {21, 22}, {'{', 26}}},
      {"{SNAP}{AHEAD}", {{HeadlessSnapshotKey.character, HeadlessSnapshotKey.scan},
                         {HeadlessTypeAheadKey.character, HeadlessTypeAheadKey.scan}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<int, int>> got;
    for (const KeyPress& key : ParseKeys(c.script)) got.emplace_back(key.character, key.scan);
    EXPECT_EQ(got, c.keys) << c.script;
  }
}

TEST(ParseKeys, UnknownNameFailsTheTest) {
  // The macro passes only when the statement raises exactly one non-fatal failure whose text
  // contains NOSUCHKEY, so a mistyped key name must be reported by name.
  EXPECT_NONFATAL_FAILURE(ParseKeys("{NOSUCHKEY}"), "NOSUCHKEY");
}

TEST(MakeTable, AnIndependentReaderAgrees) {
  TempDir dir;
  // LONG is 300 wide because that does not fit in the single length byte of a field descriptor.
  // The leading * marks BOB as deleted.
  dir.Write("T.DBF", MakeTable({"NAME,C,6", "LONG,C,300", "AMOUNT,N,8,2", "WHEN,D,8"},
                               {{"ANN", "x", "12.50", "20261222"}, {"*BOB", "", "-1", ""}},
                               {}, 126, 12, 22));
  int status = 0;
  std::string out = RunPython(
      "import dbfread\n"
      "t = dbfread.DBF('" + dir.File("T.DBF") + "', load=True, ignore_missing_memofile=True)\n"
      "print(t.header.year, t.header.month, t.header.day, t.header.numrecords, t.header.headerlen, t.header.recordlen)\n"
      "print([(f.name, f.type, f.length, f.decimal_count) for f in t.fields])\n"
      "print([(r['NAME'], r['AMOUNT']) for r in t.records], [r['NAME'] for r in t.deleted])\n",
      &status);
  ASSERT_EQ(status, 0) << out;
  // The header length is 32 + 4 * 32 + 1 = 161, and a record is the deletion mark plus 6 + 300 + 8
  // + 8, which is 323.
  EXPECT_EQ(out,
            "126 12 22 2 161 323\n"
            "[('NAME', 'C', 6, 0), ('LONG', 'C', 300, 0), ('AMOUNT', 'N', 8, 2), ('WHEN', 'D', 8, 0)]\n"
            "[('ANN', 12.5)] ['BOB']\n");
}

}  // namespace
