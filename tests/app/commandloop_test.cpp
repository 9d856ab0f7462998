// The command loop as a user meets it: the banner, the two menus, the pane
// focus, the automatic field display, quitting, and failed start-ups.
#include <gtest/gtest.h>

#include "app_support.h"
#include "platform/process.h"

namespace {

// Plays key scripts through the whole program in a temporary directory and checks what it leaves
// behind: the text and colours of the screens taken at {SNAP}, the plain output and the exit
// status. Before a test indexes its shots it asserts how many there are, so a run that stopped
// early fails with its description. The distinct colour file gives each slot its own attribute,
// which lets a test read the highlight and the pane focus from colours alone. A script that does
// not quit ends with the status InputEnded, which then shows that no key before it ended the
// program.
const char* FirstMenuRow21 = " EDIT-(<N>ame <H>eader <F>ields) <S>how Struct, <M>ask Files, <W>rite Struct  ";
// The trailing blanks count: both rows are compared with the 78 columns inside the frame, so text
// left over from the other menu would fail the test.
const char* SecondMenuRow21 = " <P>ack DBF Files, <Z>ap DBF File(s), <D>elete DBF File(s), <A>ppend Blank    ";
constexpr int InputEnded = 3;  // the status when the script runs out before quitting

// Each test gets a fresh directory with F00.DBF to F02.DBF, so pane rows 0 to 2 are filled and row
// 0 is highlighted at the start.
class CommandLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeNumberedTables(dir, 3); }
  RunResult Run(const std::string& keys) { return RunTalvorScript(dir.Path(), keys); }
  TempDir dir;
};

// The leading space in the script is the key that leaves the banner; without it the first menu
// would not be reached.
TEST_F(CommandLoopTest, BannerOnThePlainTerminalBeforeTheScreen) {
  RunOptions options;
  options.skipBanner = false;
  RunResult run = RunTalvorScript(dir.Path(), " {SNAP}", options);
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  // rfind with position 0 can match only at the start, so the banner must come before any other
  // output.
  EXPECT_EQ(run.plainOutput.rfind("TALVOR V 1.10 11/06/89\n\n", 0), 0u) << run.plainOutput;
  EXPECT_NE(run.plainOutput.find("(press any key to continue)"), std::string::npos);
  EXPECT_EQ(run.shots[0].Text(1, 21, 78), FirstMenuRow21);
}

// With no key at all the run must end by itself at the banner. The frame's corner (C9h) and the
// menu row stand for the main screen, and neither may be on the final screen.
TEST_F(CommandLoopTest, InputEndingAtTheBannerEndsWithoutAScreen) {
  RunOptions options;
  options.skipBanner = false;
  RunResult run = RunTalvorScript(dir.Path(), "", options);
  EXPECT_EQ(run.exitStatus, InputEnded) << run.Describe();
  EXPECT_NE(run.final.Character(0, 0), 0xC9);
  EXPECT_NE(run.final.Text(1, 21, 78), FirstMenuRow21);
}

TEST_F(CommandLoopTest, QuitAsksAndOnlyYesEnds) {
  RunResult no = Run("Q{SNAP}N{SNAP}");
  ASSERT_EQ(no.shots.size(), 2u) << no.Describe();
  std::string box = no.shots[0].Row(22) + no.shots[0].Row(23) + no.shots[0].Row(24);
  EXPECT_NE(box.find(" QUIT TALVOR "), std::string::npos) << no.shots[0].Dump();
  EXPECT_NE(box.find("Are you sure you wish to quit? (Y/N) "), std::string::npos);
  EXPECT_EQ(no.exitStatus, InputEnded);
  EXPECT_EQ(no.shots[1].Text(1, 21, 78), FirstMenuRow21);
  EXPECT_EQ(no.plainOutput.find("TALVOR Done."), std::string::npos);

  // Both cases of the letter count as yes, and "QnQy" shows that a refused question can be asked
  // again.
  for (const char* yes : {"QY", "qy", "QnQy"}) {
    RunResult run = Run(yes);
    EXPECT_EQ(run.exitStatus, 0) << run.Describe();
    // Guards the subtraction below: with fewer than 13 characters, the length of "TALVOR Done."
    // and its line end, the unsigned result would wrap and substr would throw.
    ASSERT_GE(run.plainOutput.size(), 13u);
    EXPECT_EQ(run.plainOutput.substr(run.plainOutput.size() - 13), "TALVOR Done.\n");
    // The first, a middle and the last cell of the 80 by 25 screen (2000 cells) stand for a screen
    // cleared to light grey on black.
    for (int cell : {0, 1000, 1999}) {
      EXPECT_EQ(run.final.cells[cell].character, ' ');
      EXPECT_EQ(run.final.cells[cell].attribute, 0x07);
    }
  }
}

// The Down in the middle of the script proves that the ignored keys did not also block movement.
// The second 1 is typed in the first menu and must leave it showing.
TEST_F(CommandLoopTest, SecondMenuRules) {
  // 2 shows the second menu; its Q, V, S, M and C do nothing; 1 goes back.
  RunResult run = Run("2{SNAP}QqVSMC{DOWN}{SNAP}1{SNAP}1{SNAP}");
  ASSERT_EQ(run.shots.size(), 4u) << run.Describe();
  EXPECT_EQ(run.shots[0].Text(1, 21, 78), SecondMenuRow21);
  EXPECT_EQ(run.shots[0].Text(1, 22, 78),
            " <X> Color Configuration, <I>ndex File List, <1>st Menu                       ");
  EXPECT_EQ(run.shots[0].Text(1, 23, 78), std::string(78, ' '));
  EXPECT_EQ(run.shots[0].Attribute(1, 22), SlotColour(MainMenu));
  EXPECT_EQ(run.shots[1].Text(1, 21, 78), SecondMenuRow21);
  EXPECT_EQ(run.shots[1].Text(47, 5, 12), "*.DBF       ");  // M opened no mask field
  EXPECT_EQ(HighlightedPaneRow(run.shots[1]), 1);          // movement still works
  EXPECT_EQ(run.shots[2].Text(1, 21, 78), FirstMenuRow21);
  EXPECT_EQ(run.shots[2].Text(18, 1, 8), "F01.DBF ");      // 1 showed the highlighted file
  EXPECT_EQ(run.shots[3].Text(1, 21, 78), FirstMenuRow21);
  EXPECT_EQ(run.exitStatus, InputEnded) << run.Describe();  // Q of menu 2 did not quit
}

// One table-free file holding just the byte 1Ah is enough to fill the *.MEM list; the 2 typed
// there must leave the first menu up.
TEST_F(CommandLoopTest, TwoDoesNothingInMemoryFileMode) {
  dir.Write("A.MEM", std::string("\x1A", 1));
  RunResult run = Run("M*.MEM{ENTER}2{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  EXPECT_EQ(run.shots[0].Text(1, 21, 78), FirstMenuRow21);
}

// Each arrow is pressed twice: the second press must change nothing, so the focus neither toggles
// nor wraps round.
TEST_F(CommandLoopTest, LeftAndRightMoveTheFocusHeadings) {
  RunResult run = Run("{LEFT}{SNAP}{LEFT}{SNAP}{RIGHT}{SNAP}{RIGHT}{SNAP}");
  ASSERT_EQ(run.shots.size(), 4u) << run.Describe();
  struct Expect { unsigned left, list; };
  const Expect expected[] = {
      {SlotColour(ModeWindowSelectOn), SlotColour(ModeWindowSelectOff)},
      {SlotColour(ModeWindowSelectOn), SlotColour(ModeWindowSelectOff)},
      {SlotColour(ModeWindowSelectOff), SlotColour(ModeWindowSelectOn)},
      {SlotColour(ModeWindowSelectOff), SlotColour(ModeWindowSelectOn)},
  };
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(run.shots[i].Attribute(1, 5), expected[i].left) << i;
    EXPECT_EQ(run.shots[i].Attribute(1, 6), expected[i].left) << i;
    EXPECT_EQ(run.shots[i].Attribute(60, 5), expected[i].list) << i;
    EXPECT_EQ(run.shots[i].Attribute(46, 6), expected[i].list) << i;
    // The mask sits in the list's heading row but keeps its own colour whichever pane has the
    // focus.
    EXPECT_EQ(run.shots[i].Attribute(47, 5), SlotColour(CurrentDirectoryDisplay)) << i;
  }
}

TEST_F(CommandLoopTest, LeftFocusIgnoresListKeys) {
  // With the left pane focused, T, U, S, A, M and the movement keys leave the
  // list alone; after Right they work again.
  RunResult run = Run("{LEFT}T{DOWN}{PGDN}SAM{SNAP}{RIGHT}{DOWN}T{SNAP}");
  ASSERT_EQ(run.shots.size(), 2u) << run.Describe();
  const ScreenShot& left = run.shots[0];
  EXPECT_EQ(HighlightedPaneRow(left), 0);
  EXPECT_EQ(left.Character(46, 7), ' ');
  EXPECT_EQ(left.Text(47, 5, 12), "*.DBF       ");
  const ScreenShot& list = run.shots[1];
  EXPECT_EQ(HighlightedPaneRow(list), 1);
  EXPECT_EQ(list.Character(46, 8), 0x04);
  EXPECT_EQ(list.Text(18, 1, 8), "F00.DBF ");  // A was swallowed: no automatic display
}

// Down alone moves the highlight to row 1 while F00 stays shown; A shows F01 at once; the next
// Down brings up F02. The second A switches the display off, so Up returns to row 1 with F02 still
// shown.
TEST_F(CommandLoopTest, AutoFieldDisplayToggles) {
  RunResult run = Run("{DOWN}{SNAP}A{SNAP}{DOWN}{SNAP}A{UP}{SNAP}");
  ASSERT_EQ(run.shots.size(), 4u) << run.Describe();
  const char* shown[] = {"F00.DBF ", "F01.DBF ", "F02.DBF ", "F02.DBF "};
  const int rows[] = {1, 1, 2, 1};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(run.shots[i].Text(18, 1, 8), shown[i]) << i;
    EXPECT_EQ(HighlightedPaneRow(run.shots[i]), rows[i]) << i;
  }
}

TEST_F(CommandLoopTest, KeysTypedDuringACommandAreDropped) {
  // The Down typed ahead while the quit question was open is discarded.
  RunResult run = Run("QN{AHEAD}{DOWN}{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  EXPECT_EQ(HighlightedPaneRow(run.shots[0]), 0);
}

// Keys that reach the program in one read are all commands; keys typed
// while a command ran (a burst included) are dropped before the next one.
struct BurstCase {
  // Also becomes the test's name suffix, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  const char* keys;
  int row;  // the highlighted pane row at the end
};

// GoogleTest finds this by argument lookup, so it must stay in BurstCase's namespace; otherwise a
// failure prints the raw bytes of the struct.
void PrintTo(const BurstCase& c, std::ostream* os) { *os << c.name; }

class CommandLoopBurstTest : public ::testing::TestWithParam<BurstCase> {};

TEST_P(CommandLoopBurstTest, HighlightMovesOnlyForKeysNotTypedAhead) {
  TempDir dir;
  // Six tables give rows 0 to 5, and no case expects the last one, so a highlight that went too
  // far cannot hide at the end of the list.
  MakeNumberedTables(dir, 6);
  RunResult run = RunTalvorScript(dir.Path(), std::string(GetParam().keys) + "{SNAP}");
  ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
  EXPECT_EQ(HighlightedPaneRow(run.shots[0]), GetParam().row) << run.shots[0].Dump();
}

// The expected rows count only the Downs that are kept. The second case is 2 before S, 3 dropped
// while it runs, 1 after it: row 3. In the third, the Down behind S came in the same read and
// counts: 1 + 1 = 2. In the fourth the three typed during the validation are lost, leaving 1.
INSTANTIATE_TEST_SUITE_P(
    Bursts, CommandLoopBurstTest,
    ::testing::Values(
        BurstCase{"ThreeDownsTogether", "{BURST}{DOWN}{DOWN}{DOWN}{/BURST}", 3},
        BurstCase{"BurstThenCommandThenBurstTypedDuringIt",
                  "{BURST}{DOWN}{DOWN}{/BURST}S{AHEAD}{BURST}{DOWN}{DOWN}{DOWN}{/BURST}{DOWN}", 3},
        BurstCase{"BurstEndingInACommandKeepsTheKeysAfterIt",
                  "{BURST}{DOWN}S{DOWN}{/BURST}", 2},
        BurstCase{"BurstTypedDuringAValidation",
                  "VD{ENTER}{ENTER}{BURST}{DOWN}{DOWN}{DOWN}{/BURST}{DOWN}", 1}),
    [](const ::testing::TestParamInfo<BurstCase>& info) { return std::string(info.param.name); });

// The colour file: missing (defaults), garbled (taken as read), monochrome.
TEST(CommandLoopColours, ColourFileDecidesTheAttributes) {
  struct Case {
    const char* file;  // nullptr: no colour file
    int colours;
    unsigned frame, pane, offHeading;  // MainScreen, DbfFilesHighlighted, ModeWindowSelectOff
  };
  // Without a file the defaults depend on the terminal: white on blue with 256 colours, white on
  // black with none. In the third case 112 is 70h for the first slot, while "zz" and the slots
  // with no line read as 0. The last has no number at all, so even the frame is 00h.
  const Case cases[] = {
      {nullptr, 256, 0x1F, 0x1F, 0x17},
      {nullptr, 0, 0x0F, 0x0F, 0x07},
      {"112\r\nzz\r\n", 256, 0x70, 0x00, 0x00},
      {"\x01\x02\xff\xfe garbage without line ends", 256, 0x00, 0x00, 0x00},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("A.DBF", SmallTable());
    if (c.file != nullptr) dir.Write("TALVOR.CLR", c.file);
    RunOptions options;
    options.colours = c.colours;
    RunResult run = RunTalvorScript(dir.Path(), "{SNAP}", options);
    ASSERT_EQ(run.shots.size(), 1u) << run.Describe();
    // The three cells are the frame's corner, the first pane row, which is highlighted at the
    // start, and the left heading, which is off because the list has the focus.
    EXPECT_EQ(run.shots[0].Attribute(0, 0), c.frame) << (c.file ? c.file : "none");
    EXPECT_EQ(run.shots[0].Attribute(47, 7), c.pane);
    EXPECT_EQ(run.shots[0].Attribute(1, 5), c.offHeading);
  }
}

TEST(CommandLoopStartUp, FailedAllocationsNameTheStore) {
  // The order is that of the allocations at start-up: entry nth - 1 belongs to the nth one, so a
  // new allocation among them shifts the messages.
  const char* messages[] = {
      "Unable To Allocate Memory For DBF File List\n",
      "Unable To Allocate DUP Screen Buffer.\n",
      "Unable To Allocate MemFile Data Storage.\n",
  };
  TempDir dir;
  dir.Write("A.DBF", SmallTable());
  for (int nth = 1; nth <= 3; nth++) {
    AllocationFailNth(nth);
    RunResult run = RunTalvorScript(dir.Path(), "{SNAP}");
    // Back to 0 straight after the run, before any check can leave the test, so the setting does
    // not reach later runs.
    AllocationFailNth(0);
    EXPECT_EQ(run.exitStatus, 1) << run.Describe();
    EXPECT_TRUE(run.shots.empty());
    // Keeps the unsigned subtraction below from wrapping; only the end is compared because other
    // output may come before the message.
    ASSERT_GE(run.plainOutput.size(), strlen(messages[nth - 1]));
    EXPECT_EQ(run.plainOutput.substr(run.plainOutput.size() - strlen(messages[nth - 1])), messages[nth - 1]);
  }
}

}  // namespace
