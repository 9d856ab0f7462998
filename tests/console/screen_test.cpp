// The cell buffer and cursor: writes, frames, scrolls, save and restore,
// clipping at the screen's edges, and what reaches the terminal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/screen.h"
#include "console_keys.h"
#include "platform/codepage.h"
#include "platform/frames.h"
#include "platform/headless.h"

using namespace console_test;

namespace {

// The cells, the cursor and its shape are shared by all tests in the program, so each test starts
// from the same shape and a freshly filled pattern. The tests use the pattern as a background: a
// cell that a call must not touch is compared with what the pattern, or a snapshot of it, held
// there.
class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCursorShape(InitialCursorShape);
    FillPattern();
  }
};

TEST_F(Screen, WriteTextLeavesCursorOnLastCharacterAndEmptyTextChangesNothing) {
  WriteText(10, 5, 0x1E, "abc");
  EXPECT_EQ(TextAt(10, 5, 3), "abc");
  for (int c = 10; c < 13; c++) EXPECT_EQ(Cell(c, 5).attribute, 0x1E);
  // A position is row * 256 + column, so this is 5 * 256 + 12 = 1292. Column 12 holds the "c": the
  // cursor rests on the last character written, not on the cell after it.
  EXPECT_EQ(GetCursorPosition(), 5u * 256 + 12);

  // SameCells looks at cells only, so the cursor is parked at 40,7 and checked apart. An empty
  // write that still moved it towards 3,3 would show there.
  const auto before = Snapshot();
  MoveCursor(40, 7);
  WriteText(3, 3, 0x70, "");
  EXPECT_TRUE(SameCells(before, Snapshot()));
  EXPECT_EQ(GetCursorPosition(), 7u * 256 + 40);
}

TEST_F(Screen, WriteCharsWritesExactlyCountCharactersNulsIncluded) {
  // The count alone ends the write. The nul in the middle must land in a cell as a character, and
  // the "c" beyond the count of 3 must not reach column 7.
  const char text[] = {'a', '\0', 'b', 'c'};
  WriteChars(4, 6, 0x2F, text, 3);
  // The length is given because a std::string built from the bare literal would end at the nul and
  // compare only "a".
  EXPECT_EQ(TextAt(4, 6, 3), std::string("a\0b", 3));
  EXPECT_EQ(Cell(6, 6).attribute, 0x2F);
  EXPECT_NE(Cell(7, 6).character, 'c');
  EXPECT_EQ(GetCursorPosition(), 6u * 256 + 6);
}

TEST_F(Screen, WriteTextAtCursorKeepsEachCellsAttribute) {
  const unsigned char a0 = Cell(20, 2).attribute, a1 = Cell(21, 2).attribute;
  // The test means something only if the two cells differ in attribute. With equal ones, a write
  // that spread the first cell's attribute over both would pass.
  ASSERT_NE(a0, a1);
  MoveCursor(20, 2);
  WriteTextAtCursor("xy");
  EXPECT_EQ(TextAt(20, 2, 2), "xy");
  EXPECT_EQ(Cell(20, 2).attribute, a0);
  EXPECT_EQ(Cell(21, 2).attribute, a1);
  EXPECT_EQ(GetCursorPosition(), 2u * 256 + 21);
}

TEST_F(Screen, PutCharAtCursorWritesInAttributeUnderCursorAndBackspaceOnlyMoves) {
  const unsigned char attribute = Cell(30, 9).attribute;
  MoveCursor(30, 9);
  PutCharAtCursor('Q');
  EXPECT_EQ(Cell(30, 9).character, 'Q');
  EXPECT_EQ(Cell(30, 9).attribute, attribute);
  // Here the cursor ends one past the character, at column 31, unlike WriteText, which stays on
  // the last one it wrote.
  EXPECT_EQ(GetCursorPosition(), 9u * 256 + 31);

  const auto before = Snapshot();
  // Character 8 takes the cursor from column 31 back to 30 and leaves the Q in place, so erasing
  // would need a blank written over it.
  PutCharAtCursor(8);
  EXPECT_TRUE(SameCells(before, Snapshot()));
  EXPECT_EQ(GetCursorPosition(), 9u * 256 + 30);
}

TEST_F(Screen, ClearScreenHomeUsesTheAttributeUnderTheCursor) {
  // Puts a known attribute into one cell. ClearScreenHome takes no colour and must pick up 0x4F
  // from the cell the cursor stands on, before it goes home to 0,0.
  WriteText(50, 12, 0x4F, "W");
  MoveCursor(50, 12);
  ClearScreenHome();
  for (int i = 0; i < ScreenCellCount; i++) {
    ASSERT_EQ(ScreenBuffer[i].character, ' ') << i;
    ASSERT_EQ(ScreenBuffer[i].attribute, 0x4F) << i;
  }
  EXPECT_EQ(GetCursorPosition(), 0u);
}

TEST_F(Screen, DrawFrameBlanksAndFramesTheRectangle) {
  const auto before = Snapshot();
  // Width and height count whole cells, borders included: columns 5 to 5 + 6 - 1 = 10 and rows 3
  // to 3 + 4 - 1 = 6. Foreground 14 on background 1 makes the attribute 1 * 16 + 14 = 0x1E.
  DrawFrame(5, 3, 6, 4, 14, 1);  // columns 5-10, rows 3-6
  EXPECT_EQ(TextAt(5, 3, 6), "\xDA\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(TextAt(5, 4, 6), "\xB3    \xB3");
  EXPECT_EQ(TextAt(5, 5, 6), "\xB3    \xB3");
  EXPECT_EQ(TextAt(5, 6, 6), "\xC0\xC4\xC4\xC4\xC4\xD9");
  for (int r = 3; r <= 6; r++)
    for (int c = 5; c <= 10; c++) ASSERT_EQ(Cell(c, r).attribute, 0x1E) << c << "," << r;
  // One cell beyond each side of the frame: left and right of row 3, above column 5 and below
  // column 10. An extent that is one too large would change one of them.
  for (const int i : {3 * 80 + 4, 3 * 80 + 11, 2 * 80 + 5, 7 * 80 + 10}) {
    EXPECT_EQ(ScreenBuffer[i].character, before[i].character) << i;
    EXPECT_EQ(ScreenBuffer[i].attribute, before[i].attribute) << i;
  }
}

TEST_F(Screen, DrawFrameLeavesCursorOnLastVerticalBar) {
  DrawFrame(5, 3, 6, 4, 14, 1);
  // Column 5, row 4 is the left bar of the first row inside the frame. A caller that writes at the
  // cursor after drawing a frame starts from there, not from a corner.
  EXPECT_EQ(GetCursorPosition(), 4u * 256 + 5);
}

TEST_F(Screen, DrawDoubleFrameCornersAndUntouchedInterior) {
  const auto before = Snapshot();
  // The cursor is parked at 7,7, away from the frame, to show that this call leaves it alone,
  // whereas DrawFrame moves it.
  MoveCursor(7, 7);
  // The sizes count differently from DrawFrame's. The right border is at 45 + 34 = 79, so the
  // width is a distance; the bottom border is at 4 + 13 + 1 = 18, so the height counts only the
  // rows between the borders.
  DrawDoubleFrame(45, 4, 34, 13, 0x1F);
  EXPECT_EQ(Cell(45, 4).character, 0xC9);
  EXPECT_EQ(Cell(79, 4).character, 0xBB);
  EXPECT_EQ(Cell(45, 18).character, 0xC8);
  EXPECT_EQ(Cell(79, 18).character, 0xBC);
  EXPECT_EQ(Cell(60, 4).character, 0xCD);
  EXPECT_EQ(Cell(60, 18).character, 0xCD);
  EXPECT_EQ(Cell(45, 10).character, 0xBA);
  EXPECT_EQ(Cell(79, 10).character, 0xBA);
  const auto after = Snapshot();
  // Rows 5 to 17 and columns 46 to 78 are what lies between the borders. They keep both character
  // and attribute, since this frame is drawn around existing contents and does not blank them as
  // DrawFrame does.
  for (int r = 5; r <= 17; r++)
    for (int c = 46; c <= 78; c++) {
      const int i = r * 80 + c;
      ASSERT_EQ(after[i].character, before[i].character);
      ASSERT_EQ(after[i].attribute, before[i].attribute);
    }
  EXPECT_EQ(GetCursorPosition(), 7u * 256 + 7);
}

TEST_F(Screen, MainScreenBorderReachesAllFourCorners) {
  // By the same rule 0 + 79 gives the last column, 79, and 0 + 23 + 1 gives the last row, 24.
  // Passing 80 and 25 would put the borders off the screen.
  DrawDoubleFrame(0, 0, 79, 23, 0x1F);
  EXPECT_EQ(Cell(0, 0).character, 0xC9);
  EXPECT_EQ(Cell(79, 0).character, 0xBB);
  EXPECT_EQ(Cell(0, 24).character, 0xC8);
  EXPECT_EQ(Cell(79, 24).character, 0xBC);
}

TEST_F(Screen, SaveThenRestoreReproducesTheRectangleExactly) {
  const auto before = Snapshot();
  // Two bytes for each cell, the character and then its attribute, for 7 columns by 4 rows. A row
  // takes 14 bytes, so cells[14] is the first character of the second row.
  unsigned char cells[7 * 4 * 2];
  SaveCells(cells, 70, 20, 7, 4);
  EXPECT_EQ(cells[0], Cell(70, 20).character);
  EXPECT_EQ(cells[1], Cell(70, 20).attribute);
  EXPECT_EQ(cells[2 * 7], Cell(70, 21).character);  // row by row
  // The screen is blanked in between, so the cells can match the snapshot again only if
  // RestoreCells wrote them. The cell at column 69 must then still be blank, as it lies just left
  // of the rectangle.
  ClearScreen(7, 0);
  RestoreCells(cells, 70, 20, 7, 4);
  for (int r = 20; r < 24; r++)
    for (int c = 70; c < 77; c++) {
      const int i = r * 80 + c;
      ASSERT_EQ(ScreenBuffer[i].character, before[i].character);
      ASSERT_EQ(ScreenBuffer[i].attribute, before[i].attribute);
    }
  EXPECT_EQ(Cell(69, 20).character, ' ');
}

TEST_F(Screen, ReadScreenTextCopiesCharactersOnlyAndKeepsCursor) {
  WriteText(3, 8, 0x21, "abc");
  WriteText(6, 8, 0x35, "d");
  MoveCursor(60, 1);
  char buffer[6] = {'#', '#', '#', '#', '#', '#'};
  // The answer is the attribute of the last cell read. The "d" was written in another attribute
  // than "abc" to tell that cell from the first: 0x35, not 0x21.
  EXPECT_EQ(ReadScreenText(3, 8, 4, buffer), 0x35u);
  // No nul is added after the four characters: both "#" beyond them survive. A caller that wants a
  // C string has to terminate the buffer itself.
  EXPECT_EQ(std::string(buffer, 6), "abcd##");
  EXPECT_EQ(GetCursorPosition(), 1u * 256 + 60);
}

// Rows 10 to 13 start out as A, B, C and D. Scrolling up by 3 leaves D in row 10 and three blank
// rows. A line count of 0, or one larger than the rectangle such as 9, blanks all four rows.
struct ScrollCase {
  bool up;
  int lines;
  const char* rows[4];  // rows 10-13 of column 2 after the scroll
};

TEST_F(Screen, ScrollMovesLinesAndBlanksTheNewOnes) {
  const ScrollCase cases[] = {
      {true, 1, {"B", "C", "D", " "}},
      {true, 3, {"D", " ", " ", " "}},
      {true, 0, {" ", " ", " ", " "}},
      {true, 9, {" ", " ", " ", " "}},
      {false, 1, {" ", "A", "B", "C"}},
      {false, 2, {" ", " ", "A", "B"}},
      {false, 0, {" ", " ", " ", " "}},
  };
  for (const ScrollCase& c : cases) {
    // Each case needs the pattern anew, because the scroll before it left blanks and the 0x5A
    // attribute behind.
    FillPattern();
    // Three equal letters fill columns 1 to 3, the whole width of the rectangle, with A in row 10
    // up to D in row 13. The checks then read the middle column.
    for (int r = 0; r < 4; r++) WriteText(1, 10 + r, 0x07, std::string(3, static_cast<char>('A' + r)).c_str());
    // Column 4 is just right of the rectangle, so it must not move along with the rows.
    const unsigned char outside = Cell(4, 11).character;
    // The first four arguments are left, top, right and bottom, with the last two inclusive:
    // columns 1 to 3 and rows 10 to 13, not a width and a height.
    if (c.up) ScrollUp(1, 10, 3, 13, c.lines, 0x5A);
    else ScrollDown(1, 10, 3, 13, c.lines, 0x5A);
    for (int r = 0; r < 4; r++) {
      EXPECT_EQ(TextAt(2, 10 + r, 1), c.rows[r]) << (c.up ? "up " : "down ") << c.lines << " row " << r;
      // A row that was moved keeps its own attribute, 0x07, while a row that came in blank takes
      // the attribute passed to the scroll, 0x5A.
      if (c.rows[r][0] == ' ') EXPECT_EQ(Cell(2, 10 + r).attribute, 0x5A);
      else EXPECT_EQ(Cell(2, 10 + r).attribute, 0x07);
    }
    EXPECT_EQ(Cell(4, 11).character, outside);
  }
}

// The sanitizer build catches a write outside the buffer; these checks
// catch one that wraps onto the next row or goes missing on the screen.
TEST_F(Screen, WritesPastTheEdgesAreClipped) {
  const auto before = Snapshot();
  // Only "ab" fits in columns 78 and 79. The "c" would have index 24 * 80 + 80 = 2000, the first
  // one past the last cell.
  WriteText(78, 24, 0x1F, "abcdef");
  // Here a missing clip would stay inside the buffer: the "z" would land at index 3 * 80 + 80 =
  // 320, which is column 0 of row 4. That cell is therefore compared with the snapshot.
  WriteText(78, 3, 0x1F, "xyz");
  EXPECT_EQ(TextAt(78, 24, 2), "ab");
  EXPECT_EQ(TextAt(78, 3, 2), "xy");
  EXPECT_EQ(Cell(0, 4).character, before[4 * 80].character);
  WriteText(10, 30, 0x1F, "gone");
  // The letters a, b and c fall on columns -3 to -1 and are dropped, so "d" lands in column 0.
  // Clipping on the left skips characters; it does not shift the text to the edge.
  WriteText(-3, 0, 0x1F, "abcd");
  EXPECT_EQ(Cell(0, 0).character, 'd');
  EXPECT_EQ(Cell(1, 0).character, before[1].character);

  // The frame would span columns 75 to 84 and rows 22 to 31. Its top and left borders show, while
  // the right and bottom ones lie off the screen and must not be pulled back to the edge.
  DrawFrame(75, 22, 10, 10, 15, 4);
  EXPECT_EQ(TextAt(75, 22, 5), "\xDA\xC4\xC4\xC4\xC4");
  EXPECT_EQ(TextAt(75, 24, 2), "\xB3 ");
  // Column 79 is an inner cell of the clipped frame, so it is blank in 4 * 16 + 15 = 0x4F and not
  // a border.
  EXPECT_EQ(Cell(79, 24).attribute, 0x4F);
  EXPECT_EQ(Cell(74, 22).character, before[22 * 80 + 74].character);

  const unsigned char top = Cell(1, 0).character;
  // The rectangle is cut to columns 0 to 2 and rows 0 to 2 before the scroll. Row 0 is therefore
  // the line blanked in 0x22, and its old character moves to row 1. Scrolling first and clipping
  // later would blank row -5 instead.
  ScrollDown(-5, -5, 2, 2, 1, 0x22);
  EXPECT_EQ(Cell(1, 0).attribute, 0x22);
  EXPECT_EQ(Cell(1, 1).character, top);
  // The right and bottom edges are cut to 79 and 24, and a count of 0 blanks everything that is
  // left of the rectangle. Column 69 stays as it was.
  ScrollUp(70, 20, 200, 200, 0, 0x11);
  EXPECT_EQ(TextAt(70, 20, 10), std::string(10, ' '));
  EXPECT_EQ(Cell(79, 24).attribute, 0x11);
  EXPECT_EQ(Cell(69, 20).character, before[20 * 80 + 69].character);

  // Room for all ten cells asked for, though only columns 75 to 79 exist. The buffer keeps the
  // size of the full rectangle whatever is clipped.
  unsigned char cells[10 * 2];
  SaveCells(cells, 75, 24, 10, 1);
  EXPECT_EQ(cells[0], Cell(75, 24).character);
  WriteText(75, 24, 0x1F, "12345");
  RestoreCells(cells, 75, 24, 10, 1);
  // The scroll above had blanked these cells before they were saved, so the restore has to replace
  // "12345" with five blanks.
  EXPECT_EQ(TextAt(75, 24, 5), std::string(5, ' '));
}

// The operations note that something changed, and FlushScreen relies on that note instead of
// comparing the buffer each time. Direct writes to ScreenBuffer serve here as probes: they show
// whether a flush sent anything.
TEST_F(Screen, FlushSendsOnlyWhenSomethingChanged) {
  WriteText(0, 0, 0x1F, "x");
  FlushScreen();
  // A write that bypasses the operations is not noticed until one of them
  // changes something.
  ScreenBuffer[500] = {'Z', 0x4E, 0};
  FlushScreen();
  EXPECT_NE(HeadlessShownCells()[500].character, 'Z');
  // A cursor move alone counts as a change. The flush that follows then also carries the Z that
  // was put into cell 500 directly.
  MoveCursor(3, 3);
  FlushScreen();
  EXPECT_EQ(HeadlessShownCells()[500].character, 'Z');
  EXPECT_EQ(HeadlessCursorColumn(), 3);
  EXPECT_EQ(HeadlessCursorRow(), 3);
  // Writing what a cell already holds is no change either.
  ScreenBuffer[501] = {'Y', 0x4E, 0};
  // The cursor already stands on 3,3 and a one-character write leaves it there, so neither the
  // cell nor the cursor changes. Any other place would move the cursor and make the flush send.
  WriteText(3, 3, Cell(3, 3).attribute, std::string(1, static_cast<char>(Cell(3, 3).character)).c_str());
  FlushScreen();
  EXPECT_NE(HeadlessShownCells()[501].character, 'Y');
}

TEST_F(Screen, CursorShapeDecidesHowTheTerminalShowsIt) {
  // Several shapes share one look on the terminal, but GetCursorShape must return the exact number
  // that was set, so that a caller can save a shape and put it back.
  const struct {
    uint16_t shape;
    CursorLook look;
  } cases[] = {
      {InitialCursorShape, CursorNormal},
      {HiddenCursor, CursorHidden},
      {0x2607, CursorHidden},
      {InitialCursorShape + 5, CursorBlock},
      {0x0007, CursorBlock},
  };
  for (const auto& c : cases) {
    SetCursorShape(c.shape);
    EXPECT_EQ(GetCursorShape(), c.shape);
    // The look reaches the terminal with a flush. Nothing else changes between two passes, so
    // setting a shape must itself count as a change or the flush would send nothing.
    FlushScreen();
    EXPECT_EQ(HeadlessCursorLook(), c.look) << std::hex << c.shape;
  }
}

TEST_F(Screen, CursorPastTheLastColumnIsShownOnTheScreen) {
  // Column 80 is one past the end, yet it is kept as given: 24 * 256 + 80 = 6224. It is limited to
  // 79 only when the cursor is shown.
  MoveCursor(80, 24);
  EXPECT_EQ(GetCursorPosition(), 24u * 256 + 80);
  FlushScreen();
  EXPECT_EQ(HeadlessCursorColumn(), 79);
  EXPECT_EQ(HeadlessCursorRow(), 24);
}

TEST_F(Screen, KeyWaitingPeeksAndReadKeyTakes) {
  // A key without a character, such as PgDn, reads as character 0 and is told apart by its scan
  // code. It still counts as waiting, so KeyWaiting answers -1 and not the character.
  SetKeys({Scan(ScanPgDn), Char('a')});
  EXPECT_EQ(KeyWaiting(), -1);
  EXPECT_EQ(KeyWaiting(), -1);
  // Both start at 1, so a ReadKey that left the character unset could not pass for one that stored
  // 0.
  unsigned char character = 1, scan = 1;
  EXPECT_EQ(ReadKey(&character, &scan), 0);
  EXPECT_EQ(character, 0);
  EXPECT_EQ(scan, ScanPgDn);
  EXPECT_EQ(ReadKey(&character, &scan), 'a');
}

// A program that waits for a key must first show what it has drawn. No FlushScreen is called here,
// so the text at index 80, column 0 of row 1, can only have been sent by ReadKey.
TEST_F(Screen, ReadKeyFlushesTheScreenFirst) {
  WriteText(0, 1, 0x3C, "shown");
  SetKeys({Char('k')});
  unsigned char character, scan;
  ReadKey(&character, &scan);
  EXPECT_EQ(HeadlessShownCells()[80].character, 's');
  EXPECT_EQ(HeadlessShownCells()[80].attribute, 0x3C);
}

TEST_F(Screen, FlushKeyboardDropsTypeAhead) {
  // The marker says that the key after it was typed while the program was busy. FlushKeyboard
  // drops that x, while the y counts as typed later and is still there to read.
  SetKeys({HeadlessTypeAheadKey, Char('x'), Char('y')});
  FlushKeyboard();
  unsigned char character, scan;
  EXPECT_EQ(ReadKey(&character, &scan), 'y');
}

// Frames: the pretend clock stands still unless a test moves it.
class ScreenFrames : public Screen {
 protected:
  // The order matters. The clock is set before the flush, so the flush happens at time 0 with
  // nothing left pending, and the count of sent cells is cleared last, so that the pattern itself
  // is not counted.
  void SetUp() override {
    Screen::SetUp();
    Clock(0);
    FlushScreen();
    HeadlessResetCellsSent();
  }
  // The pretend clock is shared with the other tests, so it goes back to 0 for whatever runs next.
  void TearDown() override { Clock(0); }
  void Clock(long now) { HeadlessSetMilliseconds(now); }
  // Reads what the terminal was last sent, not ScreenBuffer, so a change that is still held back
  // does not show here.
  char ShownAt(int column, int row) {
    return static_cast<char>(HeadlessShownCells()[row * ScreenColumns + column].character);
  }
};

TEST_F(ScreenFrames, CellsChangedThroughoutAFrameReachTheTerminalOnce) {
  Clock(1000);
  for (int i = 0; i < 1000; i++) {
    // Spreads the writes over the frame without reaching its end: the last one has i = 999, and
    // 999 * (FrameMilliseconds - 1) / 1000 stays below FrameMilliseconds.
    Clock(1000 + i * (FrameMilliseconds - 1) / 1000);
    WriteText(5, 2, 0x1F, i % 2 == 0 ? "a" : "b");
  }
  // The last flush was at time 0, long before these writes, and still nothing has gone out. A
  // frame's time runs from the first change after a send, not from the send itself.
  EXPECT_EQ(HeadlessCellsSent(), 0);
  Clock(1000 + FrameMilliseconds);
  WriteText(6, 2, 0x1F, "c");  // an operation that never asks for a key
  // Two cells for 1001 writes: column 5 with its final letter, b because i = 999 is odd, and
  // column 6 with the c whose write found the frame due. That write is part of the frame it sends.
  EXPECT_EQ(HeadlessCellsSent(), 2);
  EXPECT_EQ(ShownAt(5, 2), 'b');
  EXPECT_EQ(ShownAt(6, 2), 'c');
}

TEST_F(ScreenFrames, ABusySecondSendsAtMostThirtyFrames) {
  // A counter redrawn every millisecond for a second, as a long copy does;
  // every frame that goes out shows a letter the last one did not.
  int frames = 0;
  char shown = ShownAt(0, 0);
  for (long now = 0; now < 1000; now++) {
    Clock(now);
    // A new letter each millisecond, so each write is a real change; a repeated letter would start
    // no frame.
    const char letter[2] = {static_cast<char>('A' + now % 26), 0};
    WriteText(0, 0, 0x07, letter);
    if (ShownAt(0, 0) != shown) frames++;
    shown = ShownAt(0, 0);
  }
  // At most 30 frames a second means at least about 33 ms between sends. The lower bound of 25
  // means no more than about 40 ms, so that changes are not held back for too long.
  EXPECT_LE(frames, 30);
  EXPECT_GE(frames, 25);
}

// The clock stays at 0, so no frame falls due in this test. Whatever reaches the terminal was sent
// by the key call or by FlushScreen.
TEST_F(ScreenFrames, WaitingForOrFindingAKeySendsAtOnce) {
  SetKeys({Char('k')});
  WriteText(0, 1, 0x07, "p");
  EXPECT_EQ(KeyWaiting(), -1);
  EXPECT_EQ(ShownAt(0, 1), 'p');

  WriteText(0, 1, 0x07, "q");
  unsigned char character, scan;
  ReadKey(&character, &scan);
  EXPECT_EQ(ShownAt(0, 1), 'q');

  // With the script empty, KeyWaiting answers 0 and holds the change back. A long operation that
  // polls on each step would otherwise send a frame for each poll.
  HeadlessSetKeys(nullptr, 0);
  WriteText(0, 1, 0x07, "r");
  EXPECT_EQ(KeyWaiting(), 0);
  EXPECT_EQ(ShownAt(0, 1), 'q');  // no key and no frame due: held
  FlushScreen();
  EXPECT_EQ(ShownAt(0, 1), 'r');
}

// WriteText against WriteChars' character-at-a-time rule at every kind of
// place: the cells with their table-text marks, the cursor, and whether the
// write started a frame (a frame started then is due a frame later).
TEST_F(ScreenFrames, WriteTextDoesAsACharacterAtATimeAtEveryPlace) {
  // Everything by which the two ways of writing could differ. The tests compare it as a whole, so
  // a field added here is compared as well.
  struct Outcome {
    std::string cells;  // character, attribute and mark of each cell
    unsigned cursor;
    long sent;
    int shownColumn, shownRow;
    bool operator==(const Outcome&) const = default;
  };
  // Runs one write from a fully reset state, through WriteText if whole is set and through
  // WriteChars if not. Both runs start with the same pattern, cursor and clock, so a difference in
  // outcome comes from the write alone.
  auto write = [&](bool whole, int column, int row, unsigned attribute, const std::string& text,
                   int cursorColumn, bool table, bool prepared) {
    FillPattern();
    // The text there already, in the attribute written.
    if (prepared) WriteChars(column, row, attribute, text.c_str(), int(text.size()));
    MoveCursor(200, 200);  // so that the whole pattern is sent below
    MoveCursor(cursorColumn, row < 0 ? 0 : row);
    SetTableText(table);
    // The flush sends all that was set up, at time 0, and the count is cleared after it. From here
    // on only the write under test can start a frame.
    Clock(0);
    FlushScreen();
    HeadlessResetCellsSent();
    if (whole) {
      WriteText(column, row, attribute, text.c_str());
    } else {
      WriteChars(column, row, attribute, text.c_str(), int(text.size()));
    }
    SetTableText(false);
    // The cursor and the cells are taken before the probe below, which moves the one and changes
    // the other.
    Outcome outcome = {"", GetCursorPosition(), 0, 0, 0};
    for (const ScreenCell& cell : ScreenBuffer)
      outcome.cells += {char(cell.character), char(cell.attribute), char(cell.tableText)};
    // The probe shows whether the write started a frame. If it did, at time 0, that frame is due
    // now and the "~" sends it. If it changed nothing, the "~" starts a frame of its own and the
    // count stays 0.
    Clock(FrameMilliseconds);
    WriteChars(0, 0, 0x07, "~", 1);
    outcome.sent = HeadlessCellsSent();
    outcome.shownColumn = HeadlessCursorColumn();
    outcome.shownRow = HeadlessCursorRow();
    return outcome;
  };
  // Rows -1 and 25 lie just off the screen. From column 74 six characters end exactly on column
  // 79; from 78 and 79 they run past the edge, from -3 they start before it, and 80 is wholly
  // outside.
  for (int row : {-1, 0, 12, 24, 25}) {
    for (int column : {-3, 0, 1, 40, 74, 78, 79, 80}) {
      FillPattern();
      const int at = row >= 0 && row < ScreenRows && column >= 0 && column < ScreenColumns
                         ? row * ScreenColumns + column : 0;
      // The characters there already (in the first one's attribute only the
      // first cell stays), or the text written there beforehand.
      std::string present;
      // The bound on the index matters in the last row: from cell 1999 only one character can be
      // taken. Elsewhere the text may run on into the next row's characters, which the write then
      // has to clip.
      for (int i = 0; i < 6 && at + i < ScreenCellCount; i++) present += char(ScreenBuffer[at + i].character);
      const unsigned presentAttribute = ScreenBuffer[at].attribute;
      // The texts cover nothing to write, one character, a few, and text that is there already.
      // The attribute 0x170 does not fit in a cell's byte, so both ways must reduce it alike
      // before comparing and storing.
      struct {
        std::string text;
        unsigned attribute;
        bool prepared;
      } texts[] = {{"", 0x1E, false},          {"q", 0x1E, false},
                   {"ab", 0x170, false},       {"123456", 0x1E, false},
                   {present, presentAttribute, false}, {present.substr(0, 1), presentAttribute, true},
                   {present, presentAttribute, true}};
      for (const auto& t : texts) {
        // The cursor may already stand where the write would leave it: on column for one
        // character, on column + 1 for two. With the text also there already, the write then
        // changes nothing and must start no frame.
        for (int cursorColumn : {column, column + 1, 0}) {
          // Rewriting the same text with the mark switched on changes cells whose character and
          // attribute stay equal, so that must count as a change too.
          for (bool table : {false, true}) {
            SCOPED_TRACE(std::to_string(column) + "," + std::to_string(row) + " \"" + t.text + "\" cursor at " +
                         std::to_string(cursorColumn) + (table ? " table text" : "") + (t.prepared ? " prepared" : ""));
            EXPECT_TRUE(write(true, column, row, t.attribute, t.text, cursorColumn, table, t.prepared) ==
                        write(false, column, row, t.attribute, t.text, cursorColumn, table, t.prepared));
          }
        }
      }
    }
  }
  // Leaves the terminal in step with the buffer, with no probe character on it and no change
  // waiting.
  FillPattern();
  FlushScreen();
}

// A script and what the program does with it: R reads a key, P polls as a
// long operation does (+ or - in the result), F flushes the keyboard.
struct QueueCase {
  // Also becomes part of the test's name, so it may hold only letters and digits and must differ
  // from case to case.
  const char* name;
  // Real keys mixed with marker entries. A marker is not read as a key: it says how the keys after
  // it arrived.
  std::vector<KeyPress> keys;
  const char* actions;
  const char* result;  // the characters read and the poll answers
};

// GoogleTest finds this by its name and argument and prints the case's name in a failure, instead
// of the bytes of the struct.
void PrintTo(const QueueCase& c, std::ostream* os) { *os << c.name; }

class KeyQueueTest : public ::testing::TestWithParam<QueueCase> {};

TEST_P(KeyQueueTest, FlushDropsOnlyKeysTypedWhileTheProgramWasBusy) {
  SetKeys(GetParam().keys);
  std::string result;
  // Runs one letter at a time, so the order in the string is the order in which the program reads,
  // polls and flushes. A flush adds nothing to the result; its effect shows in the next character
  // read.
  for (const char* action = GetParam().actions; *action != '\0'; action++) {
    unsigned char character, scan;
    if (*action == 'R') result += static_cast<char>(ReadKey(&character, &scan));
    // KeyWaiting answers -1 for a waiting key, so any answer other than 0 counts as "+".
    if (*action == 'P') result += KeyWaiting() ? '+' : '-';
    if (*action == 'F') FlushKeyboard();
  }
  EXPECT_EQ(result, GetParam().result);
}

const KeyPress Ahead = HeadlessTypeAheadKey;
const KeyPress Burst = HeadlessBurstStartKey;
const KeyPress BurstEnd = HeadlessBurstEndKey;

// A burst is kept or dropped as one. Once its first key is read, flushes leave the rest: "RFRFR"
// gives "abc". If no key of it has been read, a flush drops it whole: in "RPFR" the poll finds x,
// the flush drops x, y and z, and the next read gives b, hence "a+b". A key that a poll found
// counts as typed while the program was busy, unless it is read before the flush, as in "RPRFR".
INSTANTIATE_TEST_SUITE_P(
    Bursts, KeyQueueTest,
    ::testing::Values(
        QueueCase{"BurstOutlivesFlushes", {Burst, Char('a'), Char('b'), Char('c'), BurstEnd},
                  "RFRFR", "abc"},
        QueueCase{"BurstTypedAheadIsDropped",
                  {Char('a'), Ahead, Burst, Char('x'), Char('y'), BurstEnd, Char('b')}, "RFR", "ab"},
        QueueCase{"QueuedRestKeptWhileALaterBurstGoes",
                  {Burst, Char('a'), Char('b'), BurstEnd, Ahead, Burst, Char('x'), Char('y'), BurstEnd,
                   Char('c')},
                  "RFRFR", "abc"},
        QueueCase{"KeyFoundByAPollIsDropped", {Char('a'), Char('x'), Char('b')}, "RPFR", "a+b"},
        QueueCase{"BurstMetByAPollIsDroppedWhole",
                  {Char('a'), Burst, Char('x'), Char('y'), Char('z'), BurstEnd, Char('b')}, "RPFR",
                  "a+b"},
        QueueCase{"PollSeesTheQueuedRestOfABurst", {Burst, Char('a'), Char('b'), BurstEnd}, "RPFPR",
                  "a++b"},
        QueueCase{"WithoutAFlushTypeAheadIsRead", {Char('a'), Ahead, Char('x')}, "RR", "ax"},
        QueueCase{"PolledKeyReadBeforeAFlush", {Char('a'), Char('x'), Char('b')}, "RPRFR", "a+xb"}),
    [](const ::testing::TestParamInfo<QueueCase>& info) { return std::string(info.param.name); });

// Reads a key from an empty script: input has ended.
void ReadKeyAfterInputEnded() {
  HeadlessSetKeys(nullptr, 0);
  unsigned char character, scan;
  ReadKey(&character, &scan);
}

TEST(ScreenDeath, ReadKeyEndsTheProgramWhenInputEnds) {
  // The statement runs in a process of its own, since ReadKey must not return here: with no more
  // input a caller's key loop could never end. Exit code 3 tells this ending from a normal one.
  EXPECT_EXIT(ReadKeyAfterInputEnded(), ::testing::ExitedWithCode(3), "");
}

// The cells of table data: marked by what writes them, cleared by any
// other write, carried by scrolls and by a save and restore, and sent to
// the terminal with their marks.
TEST_F(Screen, TableDataMarksFollowTheirCells) {
  auto marked = [](int column, int row) { return Cell(column, row).tableText != 0; };
  // This is a mode, not a property of one call: each write marks its cells until it is switched
  // off. The x at column 9 is written after that and stays unmarked.
  SetTableText(true);
  WriteText(5, 4, 0x4F, "Lom\xE9");
  SetTableText(false);
  WriteText(9, 4, 0x4F, "x");
  for (int c = 5; c < 9; c++) EXPECT_TRUE(marked(c, 4)) << c;
  EXPECT_FALSE(marked(9, 4));
  WriteText(6, 4, 0x4F, "o");
  EXPECT_FALSE(marked(6, 4)) << "a plain write over table data";
  // Five cells from column 77 would end at column 81. Only 77 to 79 are marked; the other two
  // would otherwise be columns 0 and 1 of row 5.
  MarkTableText(77, 4, 5);
  EXPECT_TRUE(marked(79, 4));
  EXPECT_FALSE(marked(0, 5)) << "marking wrapped onto the next row";

  // Rows 3 to 5 move up by one: the marks of row 4 arrive in row 3, the unmarked row 5 moves to
  // row 4, and the new row 5 is blank and unmarked.
  ScrollUp(0, 3, 79, 5, 1, 0x07);
  EXPECT_TRUE(marked(5, 3) && marked(8, 3) && marked(79, 3)) << "the marks stayed behind the scroll";
  EXPECT_FALSE(marked(5, 4) || marked(79, 5)) << "a blanked line keeps marks";

  // Still two bytes for each cell, with no third one for the mark. Callers size their buffers as
  // for plain cells, and the marks must come back all the same.
  unsigned char saved[10 * 2 * 2];
  SaveCells(saved, 2, 3, 10, 2);
  unsigned char plain[4 * 2];
  SaveCells(plain, 20, 10, 4, 1);
  ClearScreen(7, 0);
  // Marks the cells before the unmarked ones are put back, so the restore has to clear marks as
  // well as set them.
  MarkTableText(20, 10, 4);
  // Restored in the order they were saved, not in reverse, so neither save may depend on being the
  // latest.
  RestoreCells(saved, 2, 3, 10, 2);
  RestoreCells(plain, 20, 10, 4, 1);
  // Column 6 is missing because a plain "o" was written over it before the scroll.
  for (int c = 2; c < 12; c++) EXPECT_EQ(marked(c, 3), c == 5 || c == 7 || c == 8) << c;
  for (int c = 20; c < 24; c++) EXPECT_FALSE(marked(c, 10)) << "restored cells that held no table data";

  FlushScreen();
  EXPECT_EQ(HeadlessShownCells()[3 * ScreenColumns + 5].tableText, 1);
  EXPECT_EQ(HeadlessShownCells()[3 * ScreenColumns + 9].tableText, 0);
}

// A window over table data gives its cells back with their marks, also
// when windows nest.
TEST_F(Screen, WindowsPutTableDataBack) {
  // Marks columns 10 to 39 of row 8. The outer window covers columns 5 to 44, so it hides marked
  // and unmarked cells alike and must give both back.
  MarkTableText(10, 8, 30);
  int outer = OpenWindow(5, 6, 40, 6, 15, 1, " OUTER ");
  ASSERT_GT(outer, 0);
  EXPECT_EQ(Cell(10, 8).tableText, 0) << "the window's own cells are no table data";
  SetTableText(true);
  // One marked character inside the outer window, at a place the inner window then covers. Closing
  // the inner one must bring this mark back, and closing the outer one must remove it again.
  WriteText(7, 8, 0x1F, "\x82");
  SetTableText(false);
  int inner = OpenWindow(6, 7, 10, 4, 15, 4, " INNER ");
  ASSERT_GT(inner, 0);
  EXPECT_EQ(CloseWindow(inner), 0);
  EXPECT_EQ(Cell(7, 8).tableText, 1);
  EXPECT_EQ(CloseWindow(outer), 0);
  for (int c = 5; c < 45; c++) EXPECT_EQ(Cell(c, 8).tableText, c >= 10 && c < 40 ? 1 : 0) << c;
}

// While table data is typed, script bytes (code page 437 characters) become
// the table code page's bytes; a character the page lacks is no key.
TEST_F(Screen, TypingTableDataInItsCodePage) {
  SetTableCodePage(CodePage1252);
  SetTableText(true);
  // 0x82 is an e with an acute accent in code page 437 and becomes 0xE9 in 1252. 0xCE is a
  // box-drawing character that 1252 lacks, so it is skipped and the second read gives a. Left has
  // no character to convert and comes through by its scan code.
  SetKeys({Char(0x82), Char(0xCE), Char('a'), Scan(ScanLeft)});
  unsigned char character = 0, scan = 0;
  EXPECT_EQ(ReadKey(&character, &scan), 0xE9);
  EXPECT_EQ(ReadKey(&character, &scan), 'a') << "a box character has no byte in 1252";
  EXPECT_EQ(ReadKey(&character, &scan), 0);
  EXPECT_EQ(scan, ScanLeft);
  SetTableText(false);
  SetKeys({Char(0x82)});
  EXPECT_EQ(ReadKey(&character, &scan), 0x82) << "anything else is typed in code page 437";
  // The table code page is shared state, so it is put back for the tests that follow.
  SetTableCodePage(CodePage437);
}

// A loop may pass over a key poll only while the poll would find nothing: a
// queued key ends every pass-over the terminal granted.  A changed cell or
// cursor does not, since the write hands the change to the terminal itself.
TEST_F(Screen, QuietPollsEndWithAQueuedKeyButNotWithAChange) {
  // The number of polls that may still be passed over. Each TakeQuietKeyPoll uses one up, so a
  // grant of 2 allows two and refuses the third.
  TerminalQuietPolls = 2;
  EXPECT_TRUE(TakeQuietKeyPoll());
  EXPECT_TRUE(TakeQuietKeyPoll());
  EXPECT_FALSE(TakeQuietKeyPoll());
  const ScreenCell before = Cell(3, 3);
  TerminalQuietPolls = 5;
  // Picks a letter the cell does not hold, since writing the same one would be no change and prove
  // nothing.
  WriteText(3, 3, before.attribute, before.character == 'q' ? "r" : "q");
  MoveCursor(41, 12);
  EXPECT_EQ(TerminalQuietPolls, 5);
  const KeyPress key = {'x', 0x2D};
  HeadlessSetKeys(&key, 1);
  // Granted again after the key is queued, so that the 0 checked below can only come from
  // KeyWaiting finding the key.
  TerminalQuietPolls = 5;
  EXPECT_NE(KeyWaiting(), 0);
  EXPECT_EQ(TerminalQuietPolls, 0);
  FlushKeyboard();
  HeadlessSetKeys(nullptr, 0);
  TerminalQuietPolls = 0;
}

}  // namespace
