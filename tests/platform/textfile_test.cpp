// Text streams: CR LF written, either line end read, the end of the file
// noticed as fgets notices it, and full disks reported at close.
#include "platform/textfile.h"
#include "platform_fixture.h"

namespace {

using TextFileTest = PlatformDirTest;

// Every line TextReadLine gives, with the at-end flag after each.
std::vector<std::string> ReadLines(const char* name, int size, std::vector<bool>* atEnd = nullptr) {
  std::vector<std::string> lines;
  int handle = TextOpenRead(name);
  if (handle < 0) return {"<cannot open>"};
  // The size includes the terminating NUL, as with fgets, so a call yields at most size - 1
  // characters.
  std::vector<char> buffer(static_cast<size_t>(size));
  int n;
  // A negative result stands for the end of the file and for a failed read alike; an empty line
  // still gives 1, for its newline.
  while ((n = TextReadLine(handle, buffer.data(), size)) >= 0) {
    lines.emplace_back(buffer.data(), static_cast<size_t>(n));
    if (atEnd) atEnd->push_back(TextAtEnd(handle));
  }
  EXPECT_TRUE(TextAtEnd(handle));
  EXPECT_EQ(TextClose(handle), 0);
  return lines;
}

TEST_F(TextFileTest, WrittenLinesEndInCrLfAndReadBackAsOneNewline) {
  Put("talvor.clr", "old contents that must go");
  int handle = TextOpenWrite("TALVOR.CLR");
  ASSERT_GT(handle, 4);
  EXPECT_EQ(TextWrite(handle, " 31\n"), 0);
  EXPECT_EQ(TextWrite(handle, "  7\n 80"), 0);
  EXPECT_EQ(TextClose(handle), 0);
  EXPECT_EQ(DiskNames(), std::vector<std::string>{"talvor.clr"});
  EXPECT_EQ(Get("talvor.clr"), " 31\r\n  7\r\n 80");
  // Five bytes just hold the four characters of the first line and a NUL, although that line takes
  // five bytes on disk before any NUL.
  EXPECT_EQ(ReadLines("TALVOR.CLR", 5), (std::vector<std::string>{" 31\n", "  7\n", " 80"}));
}

TEST_F(TextFileTest, LinesAreReadAsFgetsReadsThemInTextMode) {
  // The flag turns true only when a read runs into the end: after "c", which has no newline, but
  // not after a last line whose newline stopped the read first. In the 4095-character case the CR
  // is byte 4096 and the LF byte 4097, so the pair straddles a 4096-byte boundary and must still
  // become one newline.
  struct Case { std::string bytes; int size; std::vector<std::string> lines; std::vector<bool> atEnd; } cases[] = {
      {"a\r\nb\nc", 80, {"a\n", "b\n", "c"}, {false, false, true}},
      {"a\rb\r\n", 80, {"a\rb\n"}, {false}},                       // a lone CR is kept
      {"12345\r\n", 4, {"123", "45\n"}, {false, false}},
      {"12\r\n", 4, {"12\n"}, {false}},                            // the CR LF counts once
      {"\r\n\n", 2, {"\n", "\n"}, {false, false}},
      {"", 80, {}, {}},
      {std::string(4095, 'x') + "\r\nz", 8000, {std::string(4095, 'x') + "\n", "z"}, {false, true}},
  };
  for (const Case& c : cases) {
    Put("t.txt", c.bytes);
    std::vector<bool> atEnd;
    EXPECT_EQ(ReadLines("T.TXT", c.size, &atEnd), c.lines) << c.bytes.substr(0, 20);
    EXPECT_EQ(atEnd, c.atEnd) << c.bytes.substr(0, 20);
  }
  int handle = TextOpenRead("MISSING.TXT");
  EXPECT_EQ(handle, -1);
}

TEST_F(TextFileTest, AFullDiskIsReportedAndNeverPassesForSuccess) {
  // This Linux device opens normally and refuses every write with a disk-full error.
  int handle = TextOpenWrite("/dev/full");
  ASSERT_GT(handle, 4);
  EXPECT_EQ(TextWrite(handle, "short\n"), 0);  // still in the buffer
  EXPECT_EQ(TextClose(handle), -1);
  handle = TextOpenWrite("/dev/full");
  ASSERT_GT(handle, 4);
  // Too much text to wait in the buffer, so the write itself reports the failure; the error then
  // sticks to the stream, and the later write and the close fail too.
  EXPECT_EQ(TextWrite(handle, std::string(5000, 'x').c_str()), -1);
  EXPECT_EQ(TextWrite(handle, "more"), -1);
  EXPECT_EQ(TextClose(handle), -1);

  // The one failing write comes when the buffered line is flushed, so only the result of TextClose
  // reveals the loss.
  FilesFailNth(FileOpWrite, 1);
  handle = TextOpenWrite("REPORT.TXT");
  ASSERT_GT(handle, 4);
  EXPECT_EQ(TextWrite(handle, "line\n"), 0);
  EXPECT_EQ(TextClose(handle), -1);
  FilesFailNth(FileOpCreate, 1);
  EXPECT_EQ(TextOpenWrite("REPORT.TXT"), -1);
  FilesFailNth(FileOpRead, 1);
  Put("r.txt", "line\n");
  handle = TextOpenRead("R.TXT");
  char buffer[16];
  EXPECT_EQ(TextReadLine(handle, buffer, sizeof buffer), -1);
  // A failed read also counts as being at the end, so a loop that runs until TextAtEnd stops.
  EXPECT_TRUE(TextAtEnd(handle));
  TextClose(handle);
}

}  // namespace
