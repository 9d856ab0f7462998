// The two line editors: result codes, what the buffer or value holds
// afterwards, and what the field shows, for scripted keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/editors.h"
#include "console_keys.h"
#include "platform/process.h"

using namespace console_test;

namespace {

// The field takes columns 5 to 14. The cells at 4 and 15 hold brackets, which would be overwritten
// if drawing strayed outside.
constexpr int FieldColumn = 5, FieldRow = 10, FieldWidth = 10;
// Unlike the edit colours 0x4F that RunEditField uses by default, so the tests can tell the field
// redrawn on leaving from the one left as edited.
constexpr unsigned InitialAttribute = 0x17;

std::vector<KeyPress> Repeat(KeyPress key, int times) { return std::vector<KeyPress>(times, key); }

// Shows the initial text where the field is, as the callers do.
void ShowInitial(const char* text) {
  ClearScreen(7, 1);
  WriteText(FieldColumn - 1, FieldRow, 0x70, "[");
  ShowFieldText(FieldColumn, FieldRow, text, FieldWidth, InitialAttribute);
  WriteText(FieldColumn + FieldWidth, FieldRow, 0x70, "]");
}

// The two things a caller gets back from EditField; what the field looks like is checked on the
// screen instead.
struct FieldResult {
  int code;
  std::string buffer;  // all width + 1 bytes
};

// The initial text reaches EditField through the screen: ShowInitial draws it, while the buffer is
// filled with '#'. Keys are queued after the drawing and before the call, as the editor reads them
// until one ends the edit. The default colours 15 on 4 give attribute 0x4F.
FieldResult RunEditField(const char* initial, std::vector<KeyPress> keys, unsigned fg = 15, unsigned bg = 4) {
  ShowInitial(initial);
  SetKeys(std::move(keys));
  char buffer[FieldWidth + 1];
  // Any byte the editor fails to store stays a '#' and shows in the comparison.
  memset(buffer, '#', sizeof buffer);
  buffer[FieldWidth] = '\0';
  const int code = EditField(FieldColumn, FieldRow, FieldWidth, buffer, fg, bg);
  // Built with an explicit length, so the bytes after the first NUL are compared too.
  return {code, std::string(buffer, FieldWidth + 1)};
}

// What a changed Enter leaves: the trimmed text, with NULs filling the rest of the 11 bytes.
// "XAME" is followed by seven.
std::string Padded(const std::string& text) { return text + std::string(FieldWidth + 1 - text.size(), '\0'); }
// What the other exits leave: the field at full width with its blanks, then one NUL. The text
// passed in must therefore be ten characters long.
std::string Untrimmed(const std::string& text) { return text + std::string(1, '\0'); }

TEST(EditField, ResultCodesAndBuffer) {
  // Enter gives -1 when nothing changed and 0 when something did, Escape gives 27, and another key
  // that ends the edit gives its scan code. Typing counts as a change even if the character was
  // already there, as in "inner blanks stay". After ten steps right the index is one past the last
  // place, and a typed Z then replaces the tenth character. Inserting x and y after A in a full
  // field pushes out J and then I.
  const struct {
    const char* name;
    const char* initial;
    std::vector<KeyPress> keys;
    int code;
    std::string buffer;
  } cases[] = {
      {"enter at once", "NAME", {Enter}, -1, Untrimmed("NAME      ")},
      {"type and enter", "NAME", Typed("X\r"), 0, Padded("XAME")},
      {"up after typing", "NAME", Typed("X") + std::vector{Scan(ScanUp)}, ScanUp, Untrimmed("XAME      ")},
      {"escape keeps the edit", "NAME", Typed("XY") + std::vector{Escape}, 27, Untrimmed("XYME      ")},
      {"right past the end", "NAME", Repeat(Scan(ScanRight), 11), ScanRight, Untrimmed("NAME      ")},
      {"typing past the end", "NAME", Repeat(Scan(ScanRight), 10) + Typed("Z\r"), 0, Padded("NAME     Z")},
      {"left at the start", "NAME", {Scan(ScanLeft)}, ScanLeft, Untrimmed("NAME      ")},
      {"backspace at the start", "NAME", {Backspace, Enter}, -1, Untrimmed("NAME      ")},
      {"backspace only moves", "NAME", {Scan(ScanRight), Scan(ScanRight), Backspace, Char('x'), Enter}, 0,
       Padded("NxME")},
      {"insert on the last place", "ABCDEFGHIJ", {Scan(ScanEnd), Scan(ScanIns), Enter}, -1,
       Untrimmed("ABCDEFGHIJ")},
      {"insert past the end", "ABCDEFGHIJ", Repeat(Scan(ScanRight), 10) + std::vector{Scan(ScanIns), Enter},
       -1, Untrimmed("ABCDEFGHIJ")},
      {"ins alone changes nothing", "ABCDEFGHIJ", {Scan(ScanRight), Scan(ScanIns), Enter}, -1,
       Untrimmed("ABCDEFGHIJ")},
      {"insert drops the last", "ABCDEFGHIJ", {Scan(ScanRight), Scan(ScanIns), Char('x'), Char('y'), Enter}, 0,
       Padded("AxyBCDEFGH")},
      {"insert at the last place", "ABCDEFGHIJ", {Scan(ScanEnd), Scan(ScanIns), Char('x'), Char('y'), Enter}, 0,
       Padded("ABCDEFGHIy")},
      {"insert ends with an arrow", "NAME", {Scan(ScanIns), Char('x'), Scan(ScanRight), Char('y'), Enter}, 0,
       Padded("xNyME")},
      {"insert ends with backspace", "NAME", {Scan(ScanIns), Char('x'), Backspace, Char('y'), Enter}, 0,
       Padded("yNAME")},
      {"ins again keeps inserting", "NAME", {Scan(ScanIns), Char('x'), Scan(ScanIns), Char('y'), Enter}, 0,
       Padded("xyNAME")},
      {"insert ends with the field", "NAME", {Scan(ScanIns), Char('x'), Scan(ScanUp)}, ScanUp,
       Untrimmed("xNAME     ")},
      {"delete closes up", "ABCDEFGHIJ", {Scan(ScanRight), Scan(ScanDel), Enter}, 0, Padded("ACDEFGHIJ")},
      {"delete past the end", "ABCDEFGHIJ", Repeat(Scan(ScanRight), 10) + std::vector{Scan(ScanDel), Enter},
       -1, Untrimmed("ABCDEFGHIJ")},
      {"home and end", "ABCDEFGHIJ", {Scan(ScanEnd), Char('Q'), Scan(ScanHome), Char('P'), Enter}, 0,
       Padded("PBCDEFGHIQ")},
      {"all blanks trim to empty", "AB", {Scan(ScanDel), Scan(ScanDel), Enter}, 0, Padded("")},
      {"inner blanks stay", "A B", {Scan(ScanEnd), Char(' '), Enter}, 0, Padded("A B")},
      {"control characters are stored", "NAME", {Char(9), Char(KeyCtrlT), Enter}, 0, Padded("\t\x14ME")},
      {"function key", "NAME", {Scan(ScanF1)}, ScanF1, Untrimmed("NAME      ")},
      {"page down", "NAME", {Scan(ScanPgDn)}, ScanPgDn, Untrimmed("NAME      ")},
  };
  for (const auto& c : cases) {
    const FieldResult r = RunEditField(c.initial, c.keys);
    EXPECT_EQ(r.code, c.code) << c.name;
    EXPECT_EQ(r.buffer, c.buffer) << c.name;
  }
}

TEST(EditField, EveryExitButAChangedEnterRedrawsTheInitialText) {
  // The last case types three characters and goes left four times: three steps reach the start,
  // and the fourth leaves the field.
  const struct {
    std::vector<KeyPress> keys;
    bool redrawn;
  } cases[] = {
      {Typed("XY\r"), false},
      {Typed("XY") + std::vector{Escape}, true},
      {Typed("XY") + std::vector{Scan(ScanDown)}, true},
      {{Enter}, true},
      {Typed("XYZ") + Repeat(Scan(ScanLeft), 4), true},
  };
  for (const auto& c : cases) {
    RunEditField("NAME", c.keys);
    // While the keys were read, the field showed in the edit colours.
    EXPECT_EQ(HeadlessShownCells()[FieldRow * 80 + FieldColumn].attribute, 0x4F);
    // This reads the screen as it stands after the return. A changed Enter leaves the edited text
    // in the edit colours; the other exits put back the initial text, even though the buffer keeps
    // the edit.
    EXPECT_EQ(TextAt(FieldColumn, FieldRow, FieldWidth), c.redrawn ? "NAME      " : "XYME      ");
    for (int i = 0; i < FieldWidth; i++)
      ASSERT_EQ(Cell(FieldColumn + i, FieldRow).attribute, c.redrawn ? InitialAttribute : 0x4F);
    EXPECT_EQ(TextAt(FieldColumn - 1, FieldRow, 1), "[");
    EXPECT_EQ(TextAt(FieldColumn + FieldWidth, FieldRow, 1), "]");
  }
}

// Typing overwrites until Ins; insert mode shows the taller cursor, and
// the entry shape is back when the edit ends.
TEST(EditField, InsertModeShowsTheTallerCursorUntilAnExtendedKey) {
  // An arrow or Backspace ends insert mode, so the normal cursor is back by the time Escape is
  // read.
  const struct {
    std::vector<KeyPress> keys;
    CursorLook look;  // while the last key was read
  } cases[] = {
      {{Char('x'), Escape}, CursorNormal},
      {{Scan(ScanIns), Char('x'), Escape}, CursorBlock},
      {{Scan(ScanIns), Scan(ScanRight), Escape}, CursorNormal},
      {{Scan(ScanIns), Backspace, Escape}, CursorNormal},
  };
  for (const auto& c : cases) {
    // Gives each case a known entry shape, which the check after the edit needs.
    SetCursorShape(InitialCursorShape);
    RunEditField("NAME", c.keys);
    // The look belongs to the moment the last key was read, while GetCursorShape below tells what
    // the editor left behind. The message is the index of the case.
    EXPECT_EQ(HeadlessCursorLook(), c.look) << &c - cases;
    EXPECT_EQ(GetCursorShape(), InitialCursorShape);
  }
  // The inserted text shows from the cursor on, the lost last character gone.
  RunEditField("ABCDEFGHIJ", {Scan(ScanRight), Scan(ScanIns), Char('x'), Scan(ScanUp)});
  EXPECT_EQ(HeadlessShownCells()[FieldRow * 80 + FieldColumn + 1].character, 'x');
  EXPECT_EQ(HeadlessShownCells()[FieldRow * 80 + FieldColumn + 9].character, 'I');
}

TEST(EditField, CursorFollowsTheIndexUpToTheCellAfterTheField) {
  RunEditField("NAME", Repeat(Scan(ScanRight), 10) + std::vector{Scan(ScanUp)});
  // Ten steps right bring the index to 10, the cell of the closing bracket. The cursor may stand
  // there, though nothing is drawn in it.
  EXPECT_EQ(HeadlessCursorColumn(), FieldColumn + FieldWidth);
  RunEditField("NAME", {Scan(ScanEnd), Scan(ScanUp)});
  // End goes to the last place of the field, index 9, and not to the end of the text.
  EXPECT_EQ(HeadlessCursorColumn(), FieldColumn + FieldWidth - 1);
  RunEditField("NAME", {Char('a'), Char('b'), Scan(ScanUp)});
  EXPECT_EQ(HeadlessCursorColumn(), FieldColumn + 2);
  EXPECT_EQ(HeadlessCursorRow(), FieldRow);
}

TEST(EditField, ColoursAreMadeVisible) {
  const struct {
    // A background above 15 becomes 0 and a foreground above 15 becomes 15. If the two are then
    // equal, the foreground becomes 15: 0 on 16 turns into 0 on 0 and so 0x0F, and 4 on 4 gives
    // 0x4F.
    unsigned fg, bg, attribute;
  } cases[] = {{14, 1, 0x1E}, {4, 4, 0x4F}, {20, 1, 0x1F}, {3, 20, 0x03}, {0, 16, 0x0F}};
  for (const auto& c : cases) {
    // Typing N over the N already there still counts as a change, and only a changed Enter leaves
    // the edit colours on the screen for the check below.
    ASSERT_EQ(RunEditField("NAME", Typed("N\r"), c.fg, c.bg).code, 0);
    EXPECT_EQ(Cell(FieldColumn + 3, FieldRow).attribute, c.attribute) << c.fg << "/" << c.bg;
  }
}

TEST(EditField, TypeAheadIsDroppedOnEntry) {
  // The marker makes the key after it count as typed ahead. With Q dropped, Enter finds nothing
  // changed and gives -1; a Q that got through would give 0.
  EXPECT_EQ(RunEditField("NAME", {HeadlessTypeAheadKey, Char('Q'), Enter}).code, -1);
}

// The long editor on a value of 30 bytes shown through 10 cells.
constexpr int LongLeft = 20, LongRow = 12, LongWidth = 10, LongLength = 30;
// Differs from InitialAttribute, so a view drawn during the edit can be told from the field shown
// before and after it.
constexpr unsigned LongAttribute = 0x5E;

// The value is returned whole, so that the tests also see what lies behind the text's end.
struct LongResult {
  int code;
  std::string value;  // all length + 1 bytes
};

// Unlike EditField, this editor gets its text through the value, and the drawing beforehand only
// sets the scene. The right column is passed as well as the width, and the two must agree: 20 + 10
// - 1 = 29.
LongResult RunEditLongField(const char* initial, std::vector<KeyPress> keys) {
  ClearScreen(7, 1);
  ShowFieldText(LongLeft, LongRow, initial, LongWidth, InitialAttribute);
  char value[LongLength + 1] = {};
  // Copies at most 30 characters; the last byte keeps its zero from the initialiser, so a full
  // value is still terminated.
  strncpy(value, initial, LongLength);
  SetKeys(std::move(keys));
  SetCursorShape(InitialCursorShape);
  const int code = EditLongField(LongAttribute, LongLeft, LongLeft + LongWidth - 1, LongRow, LongWidth,
                                 LongLength, value);
  return {code, std::string(value, LongLength + 1)};
}

// The text followed by NULs up to 31 bytes, which is how a value is expected both untouched and
// after a changed Enter.
std::string Value(const std::string& text) { return text + std::string(LongLength + 1 - text.size(), '\0'); }

// Exactly LongLength characters, 26 letters and 4 digits, so an insertion has no free place left
// in the value.
constexpr const char* Full = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";

TEST(EditLongField, ResultCodesAndValue) {
  // Escape gives 27 and leaves the value as it was, and keys such as Up or F1 do nothing here
  // instead of ending the edit. End on ABCDE pads to 30 characters, so Z lands behind 24 blanks;
  // without a typed character the padding is no change. Inserting into a full value pushes its
  // last character into a spare place: deleting the inserted one brings it back, but Enter cuts it
  // off.
  const struct {
    const char* name;
    const char* initial;
    std::vector<KeyPress> keys;
    int code;
    std::string value;
  } cases[] = {
      {"enter at once", "The quick brown fox", {Enter}, -1, Value("The quick brown fox")},
      {"escape after changes", "The quick brown fox", Typed("XYZ") + std::vector{Escape}, 27,
       Value("The quick brown fox")},
      {"overwrite", "The quick brown fox", Typed("X\r"), 0, Value("Xhe quick brown fox")},
      {"end pads but changes nothing", "ABCDE", {Scan(ScanEnd), Enter}, -1, Value("ABCDE")},
      {"type at the end", "ABCDE", {Scan(ScanEnd), Char('Z'), Enter}, 0, Value("ABCDE" + std::string(24, ' ') + "Z")},
      {"insert", "ABCDE", {Scan(ScanIns), Char('x'), Char('y'), Enter}, 0, Value("xyABCDE")},
      {"insert ends with an arrow", "ABCDE", {Scan(ScanIns), Char('x'), Scan(ScanRight), Char('y'), Enter}, 0,
       Value("xAyCDE")},
      {"insert ends with backspace", "ABCDE", {Scan(ScanIns), Char('x'), Char('y'), Backspace, Char('z'), Enter},
       0, Value("xzABCDE")},
      {"backspace only moves", "ABC", {Scan(ScanRight), Scan(ScanRight), Backspace, Char('z'), Enter}, 0,
       Value("AzC")},
      {"delete", "ABCDE", {Scan(ScanRight), Scan(ScanDel), Enter}, 0, Value("ACDE")},
      {"spare places give back what insert pushed out", Full,
       {Scan(ScanIns), Char('a'), Scan(ScanLeft), Scan(ScanDel), Enter}, 0, Value(Full)},
      {"insert into a full value loses the last", Full, {Scan(ScanIns), Char('a'), Enter}, 0,
       Value(std::string("a") + std::string(Full).substr(0, 29))},
      {"stepping onto the end makes blanks", "AB", {Scan(ScanRight), Scan(ScanRight), Scan(ScanRight), Char('x'), Enter},
       0, Value("AB x")},
      {"right stops at the last place", "AB", Repeat(Scan(ScanRight), 40) + Typed("x\r"), 0,
       Value("AB" + std::string(27, ' ') + "x")},
      {"left at the start does nothing", "AB", {Scan(ScanLeft), Char('x'), Enter}, 0, Value("xB")},
      {"other keys do not end the edit", "AB", {Scan(ScanUp), Scan(ScanF1), Scan(ScanPgDn), Enter}, -1, Value("AB")},
      {"home after scrolling", Full, Repeat(Scan(ScanRight), 15) + std::vector{Scan(ScanHome), Char('h'), Enter},
       0, Value(std::string("h") + (Full + 1))},
      {"trailing blanks trimmed", "AB", {Scan(ScanRight), Char(' '), Enter}, 0, Value("A")},
      {"typed ahead key is dropped", "AB", {HeadlessTypeAheadKey, Char('Q'), Enter}, -1, Value("AB")},
  };
  for (const auto& c : cases) {
    const LongResult r = RunEditLongField(c.initial, c.keys);
    EXPECT_EQ(r.code, c.code) << c.name;
    EXPECT_EQ(r.value, c.value) << c.name;
    // The entry shape must be back after each way out, including those taken while still
    // inserting.
    EXPECT_EQ(GetCursorShape(), InitialCursorShape) << c.name;
  }
}

TEST(EditLongField, EndShowsTheLastWidthCharacters) {
  // 25 letters are padded to 30 and the cursor goes to index 29, so the ten cells show indexes 20
  // to 29: U to Y and five blanks.
  RunEditLongField("ABCDEFGHIJKLMNOPQRSTUVWXY", {Scan(ScanEnd), Escape});
  std::string shown;
  // Collected from the screen as it was at the last key, because the editor redraws the field when
  // it returns.
  for (int i = 0; i < LongWidth; i++) shown += static_cast<char>(HeadlessShownCells()[LongRow * 80 + LongLeft + i].character);
  EXPECT_EQ(shown, "UVWXY     ");
  EXPECT_EQ(HeadlessCursorColumn(), LongLeft + LongWidth - 1);
  // On leaving, the value's first characters in the field's own colour.
  EXPECT_EQ(TextAt(LongLeft, LongRow, LongWidth), "ABCDEFGHIJ");
  EXPECT_EQ(Cell(LongLeft + 9, LongRow).attribute, InitialAttribute);
}

TEST(EditLongField, ViewScrollsAtTheRightColumnAndBack) {
  RunEditLongField(Full, Repeat(Scan(ScanRight), 12) + std::vector{Escape});
  // At index 12 the cursor is held in the tenth cell, so the view starts at 12 - 9 = 3, the letter
  // D.
  EXPECT_EQ(HeadlessShownCells()[LongRow * 80 + LongLeft].character, 'D');
  EXPECT_EQ(HeadlessShownCells()[LongRow * 80 + LongLeft].attribute, LongAttribute);
  EXPECT_EQ(HeadlessCursorColumn(), LongLeft + LongWidth - 1);
  // Nine steps left bring the cursor to the first cell at index 3. Two more scroll the view back
  // to index 1, the letter B, with the cursor staying in that cell.
  RunEditLongField(Full, Repeat(Scan(ScanRight), 12) + Repeat(Scan(ScanLeft), 11) + std::vector{Escape});
  EXPECT_EQ(HeadlessShownCells()[LongRow * 80 + LongLeft].character, 'B');
  EXPECT_EQ(HeadlessCursorColumn(), LongLeft);
}

TEST(EditLongField, InsertShowsTheTallerCursorAndLeavesTheEntryShape) {
  RunEditLongField("AB", {Scan(ScanIns), Char('x'), Escape});
  EXPECT_EQ(HeadlessCursorLook(), CursorBlock);
  EXPECT_EQ(GetCursorShape(), InitialCursorShape);
  // The arrow ends insert mode without ending the edit, so Escape is read with the normal cursor.
  RunEditLongField("AB", {Scan(ScanIns), Scan(ScanRight), Escape});
  EXPECT_EQ(HeadlessCursorLook(), CursorNormal);
}

TEST(EditLongField, KeysTypedBeforeEachReadAreDropped) {
  // The dropping happens before later reads as well as on entry: x replaces A, y is lost as typed
  // ahead, and z replaces B.
  const LongResult r = RunEditLongField("AB", {Char('x'), HeadlessTypeAheadKey, Char('y'), Char('z'), Enter});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.value, Value("xz"));
}

// Typing past the end replaces the value's last character; in a field of
// one cell nothing is drawn outside the field for it.
TEST(EditLongField, TypingPastTheEndStaysInsideTheField) {
  // With one cell the first and the last column are the same, the tightest case for drawing past
  // the end; three cells still need scrolling for a value of four.
  for (int width : {1, 3}) {
    ClearScreen(7, 1);
    WriteText(LongLeft - 1, LongRow, 0x70, "[");
    WriteText(LongLeft + width, LongRow, 0x70, "]");
    char value[5] = "ABCD";
    // The first four characters fill the value and leave the index at 4, past its end. The '!'
    // then goes into the last place over the z, giving wxy!.
    SetKeys(Typed("wxyz!") + std::vector{Enter});
    const int code = EditLongField(LongAttribute, LongLeft, LongLeft + width - 1, LongRow, width, 4, value);
    EXPECT_EQ(code, 0) << width;
    EXPECT_STREQ(value, "wxy!") << width;
    EXPECT_EQ(TextAt(LongLeft - 1, LongRow, 1), "[") << width;
    EXPECT_EQ(TextAt(LongLeft + width, LongRow, 1), "]") << width;
  }
}

TEST(EditLongField, FailedAllocationReturnsAtOnceWithoutDrawing) {
  ClearScreen(7, 1);
  const auto before = Snapshot();
  char value[LongLength + 1] = "unchanged";
  SetKeys({Char('x'), Enter});
  // Makes the next allocation fail. It comes after the snapshot and the key queue, so that the
  // failure falls to the editor and not to the test's own preparation.
  AllocationFailNth(1);
  const int code = EditLongField(LongAttribute, LongLeft, LongLeft + 9, LongRow, 10, LongLength, value);
  // Turned off before the checks, which allocate memory themselves.
  AllocationFailNth(0);
  // The code is the same as after a changed Enter, so a caller cannot tell the two apart by it;
  // the value is simply left as it was.
  EXPECT_EQ(code, 0);
  EXPECT_STREQ(value, "unchanged");
  EXPECT_TRUE(SameCells(before, Snapshot()));
  EXPECT_EQ(KeyWaiting(), -1);
}

TEST(TrimTrailingBlanks, OnlyTheBlanksAtTheEnd) {
  const struct {
    // Only spaces are trimmed: in "X\t " the tab stops the trimming and stays. A text of blanks
    // becomes empty, and an empty one stays so.
    const char* text;
    const char* trimmed;
  } cases[] = {{"NAME  ", "NAME"}, {"A B ", "A B"}, {"    ", ""}, {"", ""}, {" X", " X"}, {"X\t ", "X\t"}};
  for (const auto& c : cases) {
    char text[16];
    // Trimming works in place, so the literal is first copied into an array that may be written
    // to.
    strcpy(text, c.text);
    TrimTrailingBlanks(text);
    EXPECT_STREQ(text, c.trimmed) << '"' << c.text << '"';
  }
}

TEST(ShowFieldText, PadsOrCutsToTheWidth) {
  ClearScreen(7, 0);
  // Six characters are cut to the four cells 2 to 5. The checks read five cells, so a character
  // drawn too far would show in column 6.
  ShowFieldText(2, 3, "ABCDEF", 4, 0x2A);
  ShowFieldText(2, 4, "AB", 4, 0x2A);
  EXPECT_EQ(TextAt(2, 3, 5), "ABCD ");
  EXPECT_EQ(TextAt(2, 4, 5), "AB   ");
  EXPECT_EQ(Cell(5, 4).attribute, 0x2A);
  // The first cell after the field keeps the attribute from ClearScreen, so the padding stops at
  // the width.
  EXPECT_EQ(Cell(6, 4).attribute, 0x07);
  const auto before = Snapshot();
  // 81 cells are more than a row of the screen holds, and such a call draws nothing at all rather
  // than a shortened field.
  ShowFieldText(0, 5, "wide", 81, 0x2A);
  EXPECT_TRUE(SameCells(before, Snapshot()));
}

}  // namespace
