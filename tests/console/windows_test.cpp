// The window stack: what a window covers comes back exactly, the order and
// size refusals, numbering, text output with wrapping and scrolling, and
// the message box.
#include <gtest/gtest.h>

#include "colours/colours.h"
#include "console/windows.h"
#include "console_keys.h"
#include "platform/process.h"

using namespace console_test;

namespace {

// Windows live in one table shared by all tests. Closing them after each test gives the next one
// number 1 again, and lets a test end with windows still open.
class Windows : public ::testing::Test {
 protected:
  void SetUp() override { FillPattern(); }
  void TearDown() override {
    CloseAllWindows();
    EXPECT_EQ(OpenWindowCount(), 0);
  }
};

TEST_F(Windows, OpenDrawsFrameAndTitleAndCloseRestoresEverything) {
  // An unusual place for the cursor, since opening moves it to the first cell inside the frame,
  // column 11 of row 6, and closing must bring it back here.
  MoveCursor(33, 17);
  const auto before = Snapshot();
  const int n = OpenWindow(10, 5, 20, 6, 14, 1, " TITLE ");
  ASSERT_EQ(n, 1);
  // The title starts two cells right of the corner: corner, one line piece, the seven characters
  // of the title, and the line again.
  EXPECT_EQ(TextAt(10, 5, 10), "\xDA\xC4 TITLE \xC4");
  EXPECT_EQ(Cell(10, 5).attribute, 0x1E);
  EXPECT_EQ(TextAt(10, 10, 2), "\xC0\xC4");
  EXPECT_EQ(Cell(15, 7).character, ' ');
  EXPECT_EQ(Cell(15, 7).attribute, 0x1E);
  EXPECT_EQ(GetCursorPosition(), 6u * 256 + 11);
  EXPECT_EQ(CloseWindow(n), 0);
  EXPECT_TRUE(SameCells(before, Snapshot()));
  EXPECT_EQ(GetCursorPosition(), 17u * 256 + 33);
}

TEST_F(Windows, NestedWindowsCloseInnermostFirst) {
  const auto before = Snapshot();
  const int a = OpenWindow(0, 0, 30, 10, 15, 1, " A ");
  const int b = OpenWindow(5, 5, 30, 10, 15, 4, " B ");
  ASSERT_EQ(a, 1);
  ASSERT_EQ(b, 2);
  const auto withBoth = Snapshot();
  // Window b saved cells that belong to a. If a closed first, closing b later would paint parts of
  // a back onto the screen, so a is refused until b is gone.
  EXPECT_EQ(CloseWindow(a), -1);
  EXPECT_TRUE(SameCells(withBoth, Snapshot()));
  EXPECT_EQ(OpenWindowCount(), 2);
  EXPECT_EQ(CloseWindow(b), 0);
  EXPECT_EQ(CloseWindow(a), 0);
  EXPECT_TRUE(SameCells(before, Snapshot()));
}

TEST_F(Windows, RectanglesThatDoNotFitAreRefusedWithoutDrawing) {
  // A window fits if column + width is at most 80 and row + height at most 25: 77 + 3 = 80 is
  // accepted, 78 + 3 = 81 is not. A width of 2 or a height of 0 is refused anywhere.
  const struct {
    int column, row, width, height, expected;
  } cases[] = {
      {0, 0, 80, 25, 1}, {0, 22, 80, 3, 1}, {1, 0, 80, 3, -1}, {0, 1, 3, 25, -1},
      {80, 0, 3, 3, -1}, {0, 25, 3, 3, -1}, {-1, 0, 3, 3, -1}, {0, -1, 3, 3, -1},
      {77, 22, 3, 3, 1}, {78, 22, 3, 3, -1}, {10, 10, 2, 5, -1}, {10, 10, 5, 0, -1},
  };
  for (const auto& c : cases) {
    const auto before = Snapshot();
    const int n = OpenWindow(c.column, c.row, c.width, c.height, 15, 1, " X ");
    EXPECT_EQ(n, c.expected) << c.column << "," << c.row << " " << c.width << "x" << c.height;
    // An accepted window is closed at once, so the number 1 is free again and expected in each
    // case that fits.
    if (n < 0) EXPECT_TRUE(SameCells(before, Snapshot()));
    else CloseWindow(n);
  }
}

TEST_F(Windows, TheLowestFreeNumberIsTaken) {
  ASSERT_EQ(OpenWindow(0, 0, 10, 5, 15, 1, ""), 1);
  ASSERT_EQ(OpenWindow(0, 0, 10, 5, 15, 1, ""), 2);
  ASSERT_EQ(OpenWindow(0, 0, 10, 5, 15, 1, ""), 3);
  EXPECT_EQ(CloseWindow(3), 0);
  EXPECT_EQ(CloseWindow(2), 0);
  // Numbers are reused: with 3 and 2 closed the next window is 2, not 4. A number kept after
  // closing may thus come to mean another window.
  EXPECT_EQ(OpenWindow(0, 0, 10, 5, 15, 1, ""), 2);
}

TEST_F(Windows, WindowOneClosesWhileThreeIsOpenAndTwoIsFree) {
  ASSERT_EQ(OpenWindow(0, 0, 10, 5, 15, 1, ""), 1);
  ASSERT_EQ(OpenWindow(0, 0, 10, 5, 15, 1, ""), 2);
  ASSERT_EQ(OpenWindow(0, 0, 10, 5, 15, 1, ""), 3);
  // Only the next number is checked, so free 2 behind the rule's back.
  ReleaseMemory(WindowTable[2].savedCells);
  // Clearing the entry makes the number free. The saved cells are released first, because the
  // entry holds the pointer to them.
  WindowTable[2] = {};
  EXPECT_EQ(CloseWindow(1), 0);
  EXPECT_EQ(OpenWindowCount(), 1);
}

TEST_F(Windows, ClosingAFreeOrInvalidNumberIsRefused) {
  const auto before = Snapshot();
  // 1 and 48 are valid numbers with no window open; the others lie outside 1 to 48 and must be
  // refused before they are used as an index.
  for (const int n : {0, 1, 48, 49, -1, 1000}) EXPECT_EQ(CloseWindow(n), -1) << n;
  EXPECT_TRUE(SameCells(before, Snapshot()));
}

TEST_F(Windows, FortyEightOpenThenRefusedAndTheLastClosesNormally) {
  const auto before = Snapshot();
  // The remainders vary the place but keep each window on the screen: at most 48 + 12 = 60 columns
  // and 19 + 5 = 24 rows. The refusal below is therefore due to the count alone.
  for (int i = 1; i <= 48; i++) ASSERT_EQ(OpenWindow(i % 60, i % 20, 12, 5, i % 16, 1, " W "), i);
  const auto full = Snapshot();
  EXPECT_EQ(OpenWindow(0, 0, 10, 5, 15, 1, " MORE "), -1);
  EXPECT_TRUE(SameCells(full, Snapshot()));
  EXPECT_EQ(CloseWindow(48), 0);
  for (int i = 47; i >= 1; i--) ASSERT_EQ(CloseWindow(i), 0) << i;
  EXPECT_TRUE(SameCells(before, Snapshot()));
}

TEST_F(Windows, AFailedAllocationRefusesTheWindowAndDrawsNothing) {
  const auto before = Snapshot();
  // Makes the next allocation fail, and 0 switches that off again. The cells must be saved before
  // anything is drawn, or a refused window would leave traces that nothing can undo.
  AllocationFailNth(1);
  EXPECT_EQ(OpenWindow(5, 5, 20, 5, 15, 1, " T "), -1);
  AllocationFailNth(0);
  EXPECT_TRUE(SameCells(before, Snapshot()));
  EXPECT_EQ(OpenWindowCount(), 0);
  // The same window now gets number 1, so the failed attempt did not use up an entry.
  EXPECT_EQ(OpenWindow(5, 5, 20, 5, 15, 1, " T "), 1);
}

TEST_F(Windows, LongTitleRunsOverTheCornerAndIsKeptTo79Characters) {
  const std::string title(100, 'T');
  const int n = OpenWindow(0, 3, 10, 4, 15, 1, title.c_str());
  ASSERT_EQ(n, 1);
  // The table keeps 79 of the 100 characters. On the screen the title starts at column 2, so 78 of
  // them fit up to column 79, running past the window's right corner at column 9.
  EXPECT_EQ(std::string(WindowTable[1].title), std::string(79, 'T'));
  EXPECT_EQ(TextAt(0, 3, 2), "\xDA\xC4");
  EXPECT_EQ(TextAt(2, 3, 78), std::string(78, 'T'));
  EXPECT_EQ(Cell(0, 4).character, 0xB3);  // the title never wraps
}

TEST_F(Windows, PutCharWrapsScrollsAndHandlesControlCharacters) {
  // Interior: columns 11-15, rows 6-8.
  const int n = OpenWindow(10, 5, 7, 5, 15, 1, "");
  ASSERT_EQ(n, 1);
  // Five characters fill columns 11 to 15 of row 6; f to h go to row 7 and leave the text position
  // at column 14.
  WindowPrint("abcdefgh", n);  // f wraps to the second line
  EXPECT_EQ(TextAt(11, 6, 5), "abcde");
  EXPECT_EQ(TextAt(11, 7, 5), "fgh  ");
  WindowPutChar(8, n);
  WindowPutChar('X', n);  // backspace moves back over h and does not erase
  EXPECT_EQ(TextAt(11, 7, 5), "fgX  ");
  // Character 13 goes to the start of the same row and erases nothing, so Y replaces only the f.
  WindowPutChar(13, n);
  WindowPutChar('Y', n);
  EXPECT_EQ(TextAt(11, 7, 5), "YgX  ");
  WindowPrint("\n\t", n);  // line feed returns to the start; a tab is five blanks
  EXPECT_EQ(TextAt(11, 8, 5), "     ");
  // The tab's five blanks filled columns 11 to 15, and the position now stands at 16, on the
  // frame. The wrap waits for the next character, so a line that is exactly full does not scroll
  // by itself.
  EXPECT_EQ(WindowTable[1].textColumn, 16);
  WindowPutChar('Z', n);  // no room on the last line: scroll, then the start
  EXPECT_EQ(TextAt(11, 6, 5), "YgX  ");
  EXPECT_EQ(TextAt(11, 7, 5), "     ");
  EXPECT_EQ(TextAt(11, 8, 5), "Z    ");
  EXPECT_EQ(Cell(12, 8).attribute, 0x1F);
  WindowPrint("\n", n);  // line feed on the last line scrolls too
  EXPECT_EQ(TextAt(11, 7, 5), "Z    ");
  EXPECT_EQ(TextAt(11, 8, 5), "     ");
  EXPECT_EQ(WindowTable[1].textColumn, 11);
  EXPECT_EQ(WindowTable[1].textRow, 8);
  // The frame is never written over.
  EXPECT_EQ(Cell(10, 8).character, 0xB3);
  EXPECT_EQ(Cell(16, 8).character, 0xB3);
  EXPECT_EQ(TextAt(10, 9, 7), "\xC0\xC4\xC4\xC4\xC4\xC4\xD9");
}

TEST_F(Windows, BackspaceStopsAtTheFirstColumn) {
  const int n = OpenWindow(0, 0, 8, 4, 15, 1, "");
  // The first backspace returns to column 1 and the other two have no effect there. The q then
  // replaces the a instead of landing on the frame.
  WindowPrint("a\b\b\bq", n);
  EXPECT_EQ(TextAt(1, 1, 2), "q ");
}

TEST_F(Windows, WritingToAClosedWindowDoesNothing) {
  const auto before = Snapshot();
  // Window 5 is not open. Both calls must check that before using its position or size.
  WindowPrint("text\n\t", 5);
  WindowScrollUp(5);
  EXPECT_TRUE(SameCells(before, Snapshot()));
}

TEST_F(Windows, ClearScreenAndPrintAt) {
  // Foreground 14 on background 2 gives 2 * 16 + 14 = 0x2E, and the background colour is also set
  // as the border colour.
  ClearScreen(14, 2);
  for (int i = 0; i < ScreenCellCount; i++) ASSERT_EQ(ScreenBuffer[i].attribute, 0x2E);
  EXPECT_EQ(GetBorderColour(), 2u);
  EXPECT_EQ(GetCursorPosition(), 0u);
  WriteText(6, 4, 0x4F, "R");
  PrintAt(5, 4, "pqr");
  EXPECT_EQ(TextAt(5, 4, 3), "pqr");
  EXPECT_EQ(Cell(5, 4).attribute, 0x2E);
  // PrintAt changes characters only: the q takes on the 0x4F of the R it replaces.
  EXPECT_EQ(Cell(6, 4).attribute, 0x4F);
}

TEST_F(Windows, MessageBoxShowsOnTheBottomRowsAndReturnsTheKey) {
  ColourScheme[MessageDisplay] = 0x4E;
  const auto before = Snapshot();
  SetKeys({HeadlessSnapshotKey, Char('y')});
  EXPECT_EQ(MessageBox(" QUESTION ", "Sure? (Y/N)"), 'y');
  // The buffer is back as it was, while the cells read below are those the terminal was sent
  // during the wait.
  EXPECT_TRUE(SameCells(before, Snapshot()));
  // What the user saw while the key was awaited.
  const ScreenCell* shown = HeadlessShownCells();
  EXPECT_EQ(shown[22 * 80].character, 0xDA);
  EXPECT_EQ(shown[22 * 80 + 79].character, 0xBF);
  EXPECT_EQ(shown[22 * 80 + 2].character, ' ');
  EXPECT_EQ(shown[22 * 80 + 3].character, 'Q');
  EXPECT_EQ(shown[23 * 80 + 2].character, 'S');
  EXPECT_EQ(shown[23 * 80 + 2].attribute, 0x4E);
  EXPECT_EQ(shown[24 * 80 + 40].character, 0xC4);
}

TEST_F(Windows, MessageBoxAnswersZeroForAnArrowKeyWithItsScanInLastKey) {
  SetKeys({Scan(ScanDown)});
  EXPECT_EQ(MessageBox(" ERROR, Press any key ", "x"), 0);
  // An answer of 0 does not say which key it was, so a caller that cares about arrows has to look
  // in LastKey.
  EXPECT_EQ(LastKey.scan, ScanDown);
}

TEST_F(Windows, MessageBoxDoesNotFlushTypeAhead) {
  // The n was typed before the box appeared and still answers it. A caller that wants a fresh
  // answer has to call FlushKeyboard first.
  SetKeys({HeadlessTypeAheadKey, Char('n')});
  EXPECT_EQ(MessageBox(" Q ", "x"), 'n');
}

TEST_F(Windows, MessageBoxThatCannotOpenAnswersEscapeWithoutReadingAKey) {
  for (int i = 1; i <= 48; i++) ASSERT_EQ(OpenWindow(0, 0, 5, 5, 15, 1, ""), i);
  const auto before = Snapshot();
  SetKeys({Char('Y')});
  // With all 48 windows in use the question cannot be shown. Escape is the answer then, so a
  // deletion is not confirmed by a key meant for something else; LastKey says the same.
  EXPECT_EQ(MessageBox(" DELETE? ", "Delete everything? (Y/N)"), KeyEscape);
  EXPECT_EQ(LastKey.character, KeyEscape);
  EXPECT_TRUE(SameCells(before, Snapshot()));
  EXPECT_EQ(KeyWaiting(), -1);  // the Y is still unread
}

}  // namespace
