// Real and damaged tables on the main screen: real ones show what an
// independent reader finds in them, damaged ones load as far as they can
// and never bring the program down.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "app_support.h"

namespace {

// The main screen with one table in the directory.
ScreenShot ShowOnlyTable(TempDir& dir, const std::string& name, int* status = nullptr) {
  dir.Write("TALVOR.CLR", DistinctColourFile());
  RunResult run = RunTalvorScript(dir.Path(), "{SNAP}");
  if (status != nullptr) *status = run.exitStatus;
  EXPECT_EQ(run.shots.size(), 1u) << name << "\n" << run.Describe();
  return run.shots.empty() ? ScreenShot{} : run.shots[0];
}

TEST(RealTables, FieldsMatchAnIndependentReader) {
  TempDir dir;
  dir.CopyFixture("SIDS.DBF");
  ScreenShot shot = ShowOnlyTable(dir, "SIDS.DBF");
  int status = 0;
  std::string fields = RunPython(
      "import dbfread\n"
      "t = dbfread.DBF('" + dir.File("SIDS.DBF") + "', load=False)\n"
      "print(len(t.fields), t.header.year % 100, t.header.month, t.header.day)\n"
      "for f in t.fields: print(f.name, f.type, f.length, f.decimal_count)\n",
      &status);
  ASSERT_EQ(status, 0) << fields;
  std::istringstream in(fields);
  unsigned count, year, month, day;
  in >> count >> year >> month >> day;
  char text[48];
  snprintf(text, sizeof text, "%3u", count);
  EXPECT_EQ(shot.Text(75, 1, 3), text);
  snprintf(text, sizeof text, "%02u/%02u/%02u", month, day, year);
  EXPECT_EQ(shot.Text(52, 2, 8), text);
  for (int row = 0; row < 11 && row < static_cast<int>(count); row++) {
    std::string name, type;
    unsigned length, decimals;
    in >> name >> type >> length >> decimals;
    EXPECT_EQ(shot.Text(5, 7 + row, 10), name + std::string(10 - name.size(), ' ')) << row;
    EXPECT_EQ(shot.Character(16, 7 + row), static_cast<unsigned char>(type[0])) << row;
    snprintf(text, sizeof text, "%4u", length);
    EXPECT_EQ(shot.Text(31, 7 + row, 4), text) << row;
    if (type == "N") {
      snprintf(text, sizeof text, "%2u", decimals);
      EXPECT_EQ(shot.Text(40, 7 + row, 2), text) << row;
    }
  }
}

TEST(RealTables, TableWithoutFields) {
  TempDir dir;
  dir.CopyFixture("STORMS_X.DBF");
  ScreenShot shot = ShowOnlyTable(dir, "STORMS_X.DBF");
  EXPECT_EQ(shot.Text(75, 1, 3), "  0");
  EXPECT_EQ(shot.Text(52, 2, 8), "09/29/24");  // year byte 224
  EXPECT_EQ(shot.Text(18, 3, 7), "     71");
  for (int row = 7; row <= 17; row++) EXPECT_EQ(shot.Text(1, row, 44), std::string(44, ' '));
}

// A valid two-field table's bytes, to be damaged.
std::string TwoFieldTable() { return MakeTable({"NAME,C,10", "CODE,N,4"}, {{"ANN", "1"}}); }

struct DamageCase {
  const char* what;
  std::string bytes;
  int fieldRows;  // field rows the left pane shows
};

TEST(DamagedTables, LoadAsFarAsTheyCanWithoutHarm) {
  std::string noTerminator = TwoFieldTable().substr(0, 96);
  std::string endByte = TwoFieldTable();
  endByte[96] = 0x1A;  // the 0Dh overwritten: a record's bytes stand where it was
  std::string longHeader = TwoFieldTable();
  longHeader[8] = static_cast<char>(0xD0);  // header length 2000
  longHeader[9] = 0x07;
  std::string highNames = TwoFieldTable();
  highNames[32] = static_cast<char>(0x80);
  highNames[33] = static_cast<char>(0xE9);
  const DamageCase cases[] = {
      {"truncated inside the header", TwoFieldTable().substr(0, 10), 0},
      {"truncated inside a descriptor", TwoFieldTable().substr(0, 50), 1},
      {"no terminator", noTerminator, 2},
      {"terminator overwritten", endByte, 2},
      {"header length beyond the file", longHeader, 2},
      {"zero fields", MakeTable({}, {}), 0},
      {"empty file", "", 0},
      {"names with bytes of 80h and above", highNames, 2},
  };
  for (const DamageCase& c : cases) {
    TempDir dir;
    dir.Write("BAD.DBF", c.bytes);
    int status = -1;
    ScreenShot shot = ShowOnlyTable(dir, c.what, &status);
    EXPECT_EQ(status, 3) << c.what << "\n" << shot.Dump();
    char size[16];
    snprintf(size, sizeof size, "%9zu", c.bytes.size());
    EXPECT_EQ(shot.Text(69, 2, 9), size) << c.what;
    EXPECT_EQ(shot.Text(18, 1, 8), "BAD.DBF ") << c.what;
    for (int row = 0; row < 11; row++) {
      bool field = row < c.fieldRows;
      EXPECT_EQ(shot.Text(1, 7 + row, 3) != "   ", field) << c.what << " row " << row;
    }
    EXPECT_EQ(shot.Character(45, 10), 0xBA) << c.what;  // the frame is whole
    EXPECT_EQ(shot.Character(79, 2), 0xBA) << c.what;
  }
}

TEST(DamagedTables, HighNameBytesShowAsThemselves) {
  TempDir dir;
  std::string bytes = TwoFieldTable();
  bytes[32] = static_cast<char>(0x80);
  bytes[33] = static_cast<char>(0xE9);
  dir.Write("BAD.DBF", bytes);
  ScreenShot shot = ShowOnlyTable(dir, "BAD.DBF");
  EXPECT_EQ(shot.Character(5, 7), 0x80);
  EXPECT_EQ(shot.Character(6, 7), 0xE9);
  EXPECT_EQ(shot.Text(7, 7, 2), "ME");
}

// Fields with a zero type byte or an impossible decimals byte keep the row
// whole and the pane divider untouched.
TEST(DamagedTables, OddTypeAndDecimalBytes) {
  TempDir dir;
  std::string bytes = MakeTable({"ZERO,C,5", "WIDE,N,9,2"}, {});
  bytes[32 + 11] = 0;                          // type byte zero
  bytes[64 + 17] = static_cast<char>(0xFF);    // decimals 255
  dir.Write("ODD.DBF", bytes);
  ScreenShot shot = ShowOnlyTable(dir, "ODD.DBF");
  EXPECT_EQ(shot.Text(1, 7, 44), "  1 ZERO        -Unknown         5          ");
  EXPECT_EQ(shot.Text(1, 8, 34), "  2 WIDE       N-Numeric         9");
  EXPECT_EQ(shot.Text(40, 8, 5), "255  ");
  EXPECT_EQ(shot.Character(45, 8), 0xBA);
}

// A corpus table's bytes.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(TALVOR_TEST_DATA) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Corpus tables with bytes of their header and descriptors changed at
// random (fixed seed) and often cut short: each is shown, the panes are
// moved over, and then an intact table is shown.  The program never fails,
// the frame stays whole, and the intact table's panels look exactly as if
// nothing had been shown before it, character and colour.
TEST(DamagedTables, MutatedCopiesLeaveNoTrace) {
  const char* fixtures[] = {"SIDS.DBF", "LUX.DBF", "PEOPLE.DBF", "STORMS_X.DBF", "FIELDS60.DBF"};
  TempDir reference;
  reference.CopyFixture("SIDS.DBF", "N.DBF");
  reference.Write("TALVOR.CLR", DistinctColourFile());
  RunResult clean = RunTalvorScript(reference.Path(), "{SNAP}");
  ASSERT_EQ(clean.shots.size(), 1u) << clean.Describe();
  std::mt19937 random(2026);
  for (int round = 0; round < 100; round++) {
    std::string bytes = Fixture(fixtures[round % 5]);
    if (random() % 3 == 0) bytes.resize(random() % (bytes.size() + 1));
    for (int flips = 1 + random() % 8; flips > 0 && !bytes.empty(); flips--)
      bytes[random() % std::min<size_t>(bytes.size(), 1200)] = static_cast<char>(random());
    TempDir dir;
    dir.Write("M.DBF", bytes);
    dir.CopyFixture("SIDS.DBF", "N.DBF");
    dir.Write("TALVOR.CLR", DistinctColourFile());
    RunResult run = RunTalvorScript(dir.Path(), "{SNAP}{LEFT}{PGDN}{PGDN}{DOWN}{RIGHT}{DOWN}S{SNAP}");
    ASSERT_EQ(run.exitStatus, 3) << "round " << round << "\n" << run.Describe();
    ASSERT_EQ(run.shots.size(), 2u) << "round " << round;
    for (int row = 1; row <= 17; row++) {
      if (row == 4) continue;
      ASSERT_EQ(run.shots[0].Character(79, row), 0xBA) << "round " << round << " row " << row;
      ASSERT_EQ(run.shots[0].Character(row < 4 ? 0 : 45, row), 0xBA) << "round " << round << " row " << row;
      const int width = row <= 3 ? 80 : 45;  // the header panel; then the left pane
      ASSERT_EQ(run.shots[1].Text(0, row, width), clean.shots[0].Text(0, row, width))
          << "round " << round << " row " << row << "\n" << run.shots[0].Dump();
      for (int column = 0; column < width; column++)
        ASSERT_EQ(run.shots[1].Attribute(column, row), clean.shots[0].Attribute(column, row))
            << "round " << round << " cell " << column << "," << row;
    }
  }
}

}  // namespace
