// Whole screens of the program, characters and attributes, compared with
// the screens recorded in tests/data/screens.  Any change to what a user
// sees on these screens fails here; a deliberate change is recorded again
// with TALVOR_RECORD_SCREENS=1 and reviewed in the diff of the files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app_support.h"
#include "platform/codepage.h"
#include "platform/files.h"

namespace {

const char RecordVariable[] = "TALVOR_RECORD_SCREENS";
const char AttributeLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

std::string ScreenFile(const std::string& name) {
  return std::string(TALVOR_TEST_DATA) + "/screens/" + name + ".txt";
}

// One cell's character as UTF-8; a zero byte, which a terminal shows as a
// blank, is written as a symbol no cell can hold, so it is told from 20h.
void AppendGlyph(std::string* text, unsigned char byte) {
  char32_t c = byte == 0 ? U'\u2400' : CodePage437ToUnicode(byte);
  if (c < 0x80) {
    *text += char(c);
  } else if (c < 0x800) {
    *text += char(0xC0 | (c >> 6));
    *text += char(0x80 | (c & 0x3F));
  } else {
    *text += char(0xE0 | (c >> 12));
    *text += char(0x80 | ((c >> 6) & 0x3F));
    *text += char(0x80 | (c & 0x3F));
  }
}

// The letters standing for attributes, in the order they first appear.
std::string AttributeLegend(const ScreenShot& shot, std::string* letterOf) {
  std::string legend;
  int used = 0;
  for (const ScreenCell& cell : shot.cells) {
    if ((*letterOf)[cell.attribute] != 0) continue;
    char letter = used < int(sizeof AttributeLetters) - 1 ? AttributeLetters[used++] : '?';
    (*letterOf)[cell.attribute] = letter;
    char entry[8];
    std::snprintf(entry, sizeof entry, " %c=%02X", letter, cell.attribute);
    legend += entry;
  }
  return legend;
}

// The screen as text: 25 rows of glyphs, the attribute legend, 25 rows of
// attribute letters, and the cursor.  The test directory's random part is
// written as XXXXXX so the directory line compares on every run.
std::string RenderScreen(const ScreenShot& shot, const std::string& directory) {
  std::string text = "characters:\n";
  for (int row = 0; row < ScreenRows; ++row) {
    std::string line = shot.Row(row);
    size_t at = line.find(directory);
    if (at != std::string::npos && directory.size() > 6)
      line.replace(at + directory.size() - 6, 6, "XXXXXX");
    text += '|';
    for (unsigned char c : line) AppendGlyph(&text, c);
    text += "|\n";
  }
  std::string letterOf(256, '\0');
  text += "attributes:" + AttributeLegend(shot, &letterOf) + "\n";
  for (int row = 0; row < ScreenRows; ++row) {
    text += '|';
    for (int column = 0; column < ScreenColumns; ++column)
      text += letterOf[shot.Attribute(column, row)];
    text += "|\n";
  }
  char cursor[64];
  std::snprintf(cursor, sizeof cursor, "cursor: column %d row %d look %d\n", shot.cursorColumn,
                shot.cursorRow, int(shot.look));
  return text + cursor;
}

std::string ReadWhole(const std::string& path, bool* found) {
  std::ifstream in(path, std::ios::binary);
  *found = in.good();
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines where two renderings differ, numbered, for the failure message.
std::string DifferingLines(const std::string& expected, const std::string& actual) {
  std::istringstream a(expected), b(actual);
  std::string report;
  for (int line = 1; a || b; ++line) {
    std::string left, right;
    std::getline(a, left);
    std::getline(b, right);
    if (left == right) continue;
    report += "line " + std::to_string(line) + "\n  recorded: " + left + "\n  now:      " + right + "\n";
  }
  return report;
}

// Compares a screen with its recording, or records it when asked to.
void ExpectRecordedScreen(const std::string& name, const ScreenShot& shot, const TempDir& dir) {
  std::string actual = RenderScreen(shot, dir.Path());
  std::string path = ScreenFile(name);
  const char* record = std::getenv(RecordVariable);
  if (record != nullptr && record[0] == '1') {
    std::ofstream(path, std::ios::binary) << actual;
    std::printf("recorded screen %s\n", path.c_str());
    return;
  }
  bool found = false;
  std::string expected = ReadWhole(path, &found);
  ASSERT_TRUE(found) << path << " is missing; record it with " << RecordVariable << "=1\n"
                     << actual;
  EXPECT_EQ(expected, actual) << name << " differs from " << path << ":\n"
                              << DifferingLines(expected, actual);
}

// Two tables with every kind of field, dated, and a colour for each slot.
class GoldenScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("ALPHA.DBF", MakeTable({"NAME,C,10", "NOTES,C,300", "AMOUNT,N,8,2", "ODD,X,4",
                                      "WHEN,D,8", "OK,L,1", "REMARK,M,10"},
                                     {{"ANN", "first", "12.50", "", "20261201", "T"},
                                      {"BOB", "second", "-3.00", "", "19991130", "F"}},
                                     {false, true}, 126, 12, 1));
    dir.CopyFixture("PEOPLE.DBF");
    dir.Write("TALVOR.CLR", DistinctColourFile());
    for (const char* name : {"ALPHA.DBF", "PEOPLE.DBF", "TALVOR.CLR"})
      SetFileDate(dir.File(name), 2026, 3, 15);
  }
  void TearDown() override {
    for (int op = 0; op < FileOpCount; ++op) FilesFailNth(FileOperation(op), 0);
  }
  // Runs the keys (with one snapshot in them) and compares that screen.
  void ExpectScreen(const std::string& name, const std::string& keys) {
    RunOptions options;
    options.environment = {{"TALVOR_LPT1", dir.File("lpt1.out")}};
    RunResult run = RunTalvorScript(dir.Path(), keys, options);
    ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
    ExpectRecordedScreen(name, run.shots[0], dir);
  }
  TempDir dir;
};

// PEOPLE.DBF is the second entry; its first field NAME C 20 becomes 25 wide.
const char ShowPeople[] = "{DOWN}S";
const char WidenPeople[] = "{DOWN}SF{ENTER}{ENTER}{DEL}{DEL}{DEL}25{ENTER}{ESC}";

TEST_F(GoldenScreens, StartUp) { ExpectScreen("startup", "{SNAP}"); }

TEST_F(GoldenScreens, StructureShown) {
  ExpectScreen("structure", std::string(ShowPeople) + "{LEFT}{SNAP}");
}

TEST_F(GoldenScreens, NewStructureBeingTyped) {
  ExpectScreen("new_structure", "CNNEWONE{ENTER}FCODE{ENTER}N{ENTER}6{ENTER}{SNAP}");
}

TEST_F(GoldenScreens, WriteAsksWhichOperation) {
  ExpectScreen("write_question", std::string(WidenPeople) + "W{SNAP}");
}

TEST_F(GoldenScreens, WriteAsksBeforeRestructuring) {
  ExpectScreen("restructure_question", std::string(WidenPeople) + "WR{ENTER}{SNAP}");
}

// The last sync fails, so the copy's counter stays under the message.
TEST_F(GoldenScreens, WriteAsksBeforeClearing) {
  ExpectScreen("clear_question", std::string(WidenPeople) + "WC{ENTER}{SNAP}");
}

TEST_F(GoldenScreens, RestructureCounter) {
  FilesFailNth(FileOpSync, 1);
  ExpectScreen("restructure_counter", std::string(WidenPeople) + "WR{ENTER}Y{ENTER}{SNAP}");
}

TEST_F(GoldenScreens, ValidationCounter) {
  ExpectScreen("validation_counter", "{CTRL-T}V{ENTER}{SNAP}");
}

TEST_F(GoldenScreens, DeviceWindow) { ExpectScreen("device_window", "P{SNAP}"); }

TEST_F(GoldenScreens, Browse) {
  ExpectScreen("browse", std::string(ShowPeople) + "BS{DOWN}{DOWN}SB{DOWN}{DOWN}{SNAP}");
}

TEST_F(GoldenScreens, RecordReportWindow) {
  ExpectScreen("record_report", std::string(ShowPeople) + "BSBP{SNAP}");
}

}  // namespace
