// The memory-file report as the user prints it with P in memory-file mode:
// exact text to a disk file, paging on printer ports only, and one section
// per tagged memory file.
#include <gtest/gtest.h>

#include <string>

#include "../app/app_support.h"
#include "../support/harness.h"
#include "../support/mem_bytes.h"
#include "reports_support.h"

namespace {

// Each script in these tests begins with these keys, so the P that follows prints memory files and
// not a table's structure.
const std::string ToMemFiles = "M*.MEM{ENTER}";
// This line opens the section of each file. A page break inside a section repeats only the
// heading, without it.
const std::string PrintedLine = "Printed Tue Dec 22 14:30:05 2026\r\n\r\n";  // the harness's clock

// The date is the file's last write as MM/DD/YY, so a file dated 2031 expects "03/14/31".
std::string Heading(const std::string& name, int count, const std::string& date) {
  return "MEM File Name ..: " + name + "\r\n    Var Count ..: " + std::to_string(count) +
         "\r\n    Last Write .: " + date +
         "\r\nMEM#  Var-Name    Type  Length  Dec  Value (First 35 of Character)\r\n"
         "----  ----------  ----  ------  ---  -----------------------------------\r\n";
}

// n logical variables L1, L2, ... alternately false and true.
std::string Logicals(int n) {
  std::string file;
  // i % 2 is 1 for an odd i, so L1 and L3 print as T and L2 and L4 as F. The expected lines below
  // are built on that order.
  for (int i = 1; i <= n; ++i) file += MemLogicalEntry("L" + std::to_string(i), char(i % 2));
  return file + MemEnd;
}

TEST(MemReport, ExactTextToADiskFile) {
  TempDir dir;
  // Each entry brings its own edge case. The seven zero bytes after HELLO print as blanks, 3.5
  // with two decimals fills its width of 10 from the left, and day number 0 is a blank date while
  // 2451545 is 01/01/2000. The logical byte 2 still counts as true, the 33 bytes of NOZERO print
  // as 32, and LONG keeps its length of 80 but shows only 35 characters.
  dir.Write("VARS.MEM", MemTextEntry("GREETING", "HELLO" + std::string(7, '\0')) +  // length 12
                            MemNumberEntry("AMOUNT", 10, 2, 3.5) + MemDateEntry("NEVER", 0) +
                            MemDateEntry("START", 2451545) + MemLogicalEntry("PAID", '\x02') +
                            MemEntry("NOZERO", 0xC3, 33, 0) + std::string(33, 'z') +  // no zero byte
                            MemTextEntry("LONG", std::string(40, 'a') + std::string(40, 'b')) + MemEnd);
  // The date is set after the write, because writing the file would change it again.
  SetFileDate(dir.File("VARS.MEM"), 2031, 3, 14);
  RunResult run = RunTalvorScript(dir.Path(), ToMemFiles + "PD{ENTER}{ENTER}{SNAP}");
  // Of the two form feeds at the end, the first closes the section of the file and the second
  // closes the whole run.
  const std::string expected =
      PrintedLine + Heading("VARS.MEM", 7, "03/14/31") +
      "   1  GREETING      C       12       HELLO       \r\n"
      "   2  AMOUNT        N       10    2  3.50      \r\n"
      "   3  NEVER         D       10                 \r\n"
      "   4  START         D       10       01/01/2000\r\n"
      "   5  PAID          L        1       T\r\n"
      "   6  NOZERO        C       32       " + std::string(32, 'z') + "   \r\n"
      "   7  LONG          C       80       " + std::string(35, 'a') + "\r\n"
      "\f\f";
  EXPECT_EQ(dir.Read("TALVOR.TXT"), expected);
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  EXPECT_EQ(run.shots[0].Text(1, 7, 8), "GREETING");
}

TEST(MemReport, OnlyPrinterPortsArePagedAt55Lines) {
  TempDir dir;
  dir.Write("VARS.MEM", Logicals(60));
  SetFileDate(dir.File("VARS.MEM"), 2026, 3, 14);
  const std::string heading = Heading("VARS.MEM", 60, "03/14/26");
  std::string lines;
  for (int i = 1; i <= 60; ++i) {
    char line[64];
    // The L and a number padded to nine places fill the ten columns of the name.
    std::snprintf(line, sizeof line, "%4d  L%-9d    L        1       %c\r\n", i, i, i % 2 ? 'T' : 'F');
    lines += line;
    // The other seven variables follow on the second page, under a repeated heading.
    if (i == 53) lines += "\f" + heading;  // 53 lines fill the first page
  }
  const std::string paged = PrintedLine + heading + lines + "\f\f";
  std::string unpaged = paged;
  // The first form feed in the text is the page break, so this takes out that one character and
  // the heading after it; the two closing form feeds stay.
  unpaged.erase(unpaged.find("\f"), heading.size() + 1);

  const struct {
    const char* keys;
    const char* output;
    const std::string& expected;
  } cases[] = {{"P{ENTER}", "lpt1.out", paged}, {"PC{ENTER}", "com1.out", unpaged},
               {"PD{ENTER}{ENTER}", "TALVOR.TXT", unpaged}};
  // All three runs share the directory, which works because each writes to a destination of its
  // own. COM1 is a port too, yet its text must come out unpaged.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    RunTalvorScript(dir.Path(), ToMemFiles + c.keys, DevicesToFiles(dir));
    EXPECT_EQ(dir.Read(c.output), c.expected);
  }
}

TEST(MemReport, OneSectionPerTaggedMemoryFile) {
  TempDir dir;
  dir.Write("A.MEM", Logicals(2));
  dir.Write("B.MEM", MemNumberEntry("RATE", 6, 2, 17.5) + MemEnd);
  dir.Write("C.MEM", Logicals(1));
  SetFileDate(dir.File("A.MEM"), 2026, 1, 2);
  SetFileDate(dir.File("B.MEM"), 1999, 11, 30);
  // T, DOWN, T tags A.MEM and B.MEM. C.MEM stays untagged and must not appear in the output.
  RunTalvorScript(dir.Path(), ToMemFiles + "T{DOWN}TPD{ENTER}{ENTER}");
  const std::string expected = PrintedLine + Heading("A.MEM", 2, "01/02/26") +
                               "   1  L1            L        1       T\r\n"
                               "   2  L2            L        1       F\r\n\f" +
                               PrintedLine + Heading("B.MEM", 1, "11/30/99") +
                               "   1  RATE          N        6    2  17.50 \r\n\f\f";
  EXPECT_EQ(dir.Read("TALVOR.TXT"), expected);
}

// A tagged file too large to load is told once, in the loader's own box,
// and the run goes on with the next file.
TEST(MemReport, ATooLargeFileIsToldOnceAndSkipped) {
  TempDir dir;
  dir.Write("BIG.MEM", MemTextEntry("BIG", std::string(63488 - 32 - 1, 'a')) + MemEnd);
  dir.Write("SMALL.MEM", Logicals(1));
  SetFileDate(dir.File("SMALL.MEM"), 2026, 1, 2);
  // The mask shows BIG.MEM and its box first; both files are then tagged.
  RunResult run = RunTalvorScript(dir.Path(), ToMemFiles + " T{DOWN}TPD{ENTER}{ENTER}{SNAP} {SNAP}");
  // The first shot is taken while the box is still up; the blank after it closes the box, and the
  // second shot shows what follows.
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  const std::string box = run.shots[0].Row(22) + run.shots[0].Row(23);
  EXPECT_NE(box.find(" MEM FILE SIZE "), std::string::npos) << run.shots[0].Dump();
  EXPECT_EQ(run.shots[0].Text(69, 2, 9), std::string(9, ' ')) << "no size of a file not loaded";
  // A general message about a skipped file would be a second notice for BIG.MEM, so none may
  // follow the box.
  for (int row = 20; row < 25; ++row)
    EXPECT_EQ(run.shots[1].Row(row).find("Skipped"), std::string::npos) << run.shots[1].Dump();
  // BIG.MEM leaves no trace in the output, neither a heading nor a form feed of its own.
  EXPECT_EQ(dir.Read("TALVOR.TXT"), PrintedLine + Heading("SMALL.MEM", 1, "01/02/26") +
                                        "   1  L1            L        1       T\r\n\f\f");
}

}  // namespace
