// The real terminal: the console's 80x25 cells shown through ncursesw, keys
// turned into PC character and scan codes, and the plain terminal used
// around full-screen mode (banner, shell, the closing line).
#include "platform/terminal_curses.h"
#include "platform/frames.h"
#include "platform/keyqueue.h"
#include "platform/pollpace.h"

#include <curses.h>
#include <term.h>
#include <errno.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Plain ASCII stand-ins, sixteen bytes a row, for terminals that cannot
// show the glyphs: boxes become + - | and =, letters lose their accents.
constexpr char AsciiDrawing[] =
    " oo****.#o#oodd*"   // 00h-0Fh: faces, suits, bullets, notes
    "><|!PS-|^v><L-^v"   // 10h-1Fh: triangles and arrows
    " !\"#$%&'()*+,-./"  // 20h-2Fh: ASCII
    "0123456789:;<=>?"   // 30h-3Fh
    "@ABCDEFGHIJKLMNO"   // 40h-4Fh
    "PQRSTUVWXYZ[\\]^_"  // 50h-5Fh
    "`abcdefghijklmno"   // 60h-6Fh
    "pqrstuvwxyz{|}~^"   // 70h-7Fh: ASCII, house
    "CueaaaaceeeiiiAA"   // 80h-8Fh: accented letters
    "EaAooouuyOUcLYPf"   // 90h-9Fh: letters and currency
    "aiounNao?--24!<>"   // A0h-AFh: letters, marks, fractions
    "###|++++++|+++++"   // B0h-BFh: shades, verticals, joints
    "++++-++++++++=++"   // C0h-CFh: corners, tees, horizontals
    "+++++++++++#####"   // D0h-DFh: joints, blocks
    "aBGpSsutFOOd8fen"   // E0h-EFh: Greek and mathematics
    "=+><()/~o..vn2# ";  // F0h-FFh: mathematics, square, space
static_assert(sizeof AsciiDrawing == 257, "one stand-in per byte");

// PC scan code of each ASCII character on a US keyboard; control
// characters carry the scan code of their letter (Enter, Tab, Esc and
// Backspace their own keys).
constexpr unsigned char AsciiScan[128] = {
    3,  30, 48, 46, 32, 18, 33, 34, 14, 15, 36, 37, 38, 28, 49, 24,  // ^@ ^A-^O (^H Backspace, ^I Tab, ^M Enter)
    25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 1,  43, 27, 7,  12,  // ^P-^Z, Esc, ^\ ^] ^^ ^_
    57, 2,  40, 4,  5,  6,  8,  40, 10, 11, 9,  13, 51, 12, 52, 53,  // blank ! " # $ % & ' ( ) * + , - . /
    11, 2,  3,  4,  5,  6,  7,  8,  9,  10, 39, 39, 51, 13, 52, 53,  // 0-9 : ; < = > ?
    3,  30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24,  // @ A-O
    25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 26, 43, 27, 7,  12,  // P-Z [ \ ] ^ _
    41, 30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24,  // ` a-o
    25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 26, 43, 27, 41, 14,  // p-z { | } ~ Del (as Backspace)
};

// Extended keys that terminfo knows only by name, with their PC scan codes.
struct NamedKey {
  const char* name;    // terminfo extended key name
  unsigned char scan;  // PC scan code
};
constexpr NamedKey NamedKeys[] = {
    {"kLFT5", 115},  // Ctrl+Left
    {"kRIT5", 116},  // Ctrl+Right
    {"kEND5", 117},  // Ctrl+End
    {"kNXT5", 118},  // Ctrl+PgDn
    {"kHOM5", 119},  // Ctrl+Home
    {"kPRV5", 132},  // Ctrl+PgUp
    {"kUP5", 141},   // Ctrl+Up
    {"kDN5", 145},   // Ctrl+Down
    {"kIC5", 146},   // Ctrl+Ins
    {"kDC5", 147},   // Ctrl+Del
};

// Raw sequences that some terminal types send without describing them.
struct RawKey {
  const char* sequence;  // bytes the terminal sends
  int code;              // ncurses key code they stand for
};
constexpr RawKey RawKeys[] = {
    {"\033[1~", KEY_HOME}, {"\033[H", KEY_HOME}, {"\033OH", KEY_HOME}, {"\033[7~", KEY_HOME},
    {"\033[4~", KEY_END},  {"\033[F", KEY_END},  {"\033OF", KEY_END},  {"\033[8~", KEY_END},
    {"\033[2~", KEY_IC},   {"\033[3~", KEY_DC},  {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE},
    {"\033OP", KEY_F(1)},  {"\033OQ", KEY_F(2)}, {"\033OR", KEY_F(3)}, {"\033OS", KEY_F(4)},
    {"\033[11~", KEY_F(1)}, {"\033[12~", KEY_F(2)}, {"\033[13~", KEY_F(3)},
    {"\033[14~", KEY_F(4)}, {"\033[15~", KEY_F(5)},
    {"\033[[A", KEY_F(1)}, {"\033[[B", KEY_F(2)}, {"\033[[C", KEY_F(3)},
    {"\033[[D", KEY_F(4)}, {"\033[[E", KEY_F(5)},
    {"\033OM", KEY_ENTER},  // keypad Enter
};

// The full-screen terminal as this backend holds it.
struct CursesTerminal {
  SCREEN* screen;                      // ncurses screen, null outside full-screen mode
  bool suspended;                      // left for the command shell
  bool utf8;                           // the locale can show every glyph
  bool tooSmall;                       // smaller than 80x25: the enlarge request shows
  bool repaintAll;                     // every cell must be sent again
  ColourMode mode;                     // how attributes are drawn
  HeldFrame frame;                     // the cells handed over, until sent
  ScreenCell wanted[ScreenCellCount];  // the cells of the frame last sent
  ScreenCell shown[ScreenCellCount];   // the cells the terminal shows now
  int column, row;                     // cursor position 0-79, 0-24
  CursorLook look;                     // wanted cursor shape
  int shownLook;                       // shape the terminal shows, -1 unknown
  const char* shapeSet;                // terminfo Ss (cursor style), or null
  const char* shapeReset;              // terminfo Se (terminal's own style), or null
  const char* pasteOn;                 // terminfo BE (bracketed paste on), or null
  const char* pasteOff;                // terminfo BD, or null
  int pasteStartCode;                  // key codes given to the paste markers
  int pasteEndCode;
  bool inPaste;                        // between a paste's start and end markers
};
CursesTerminal Terminal;
CodePage TablePage = CodePage437;  // the code page table data is shown and typed in
bool TableTyping = false;          // typed characters become TablePage's bytes

volatile sig_atomic_t StopRequested = 0;  // SIGTERM or SIGHUP arrived
bool SignalsInstalled = false;

// Marks that the program must end; the blocked read returns with EINTR.
void OnStopSignal(int) {
  StopRequested = 1;
  TerminalQuietPolls = 0;
}

// Hang-up and termination end input instead of killing the program, so the
// terminal is put back; a closed pipe is reported by the write instead.
void InstallSignals() {
  if (SignalsInstalled) return;
  SignalsInstalled = true;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read must wake up
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

// A terminfo string capability, or null when the terminal has none.
const char* Capability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
  return value;
}

// True when NO_COLOR asks for no colours (set and not empty).
bool NoColourWanted() {
  const char* value = getenv("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

// Chooses the colour mode the terminal supports and defines its pairs.
void SetUpColours() {
  Terminal.mode = ColourModeNone;
  if (NoColourWanted() || !has_colors() || start_color() == ERR) return;
  if (COLORS >= 16 && COLOR_PAIRS > 128) {
    Terminal.mode = ColourModeSixteen;
    // Every cell names its pair; with the terminal's own colours as pair 0
    // the reset that ends each update is shorter.
    use_default_colors();
  } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
    Terminal.mode = ColourModeEight;
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  } else {
    return;
  }
  int foreground, background;
  for (int pair = 1; ColoursOfPair(pair, Terminal.mode, &foreground, &background); pair++)
    init_pair(static_cast<short>(pair), static_cast<short>(foreground),
              static_cast<short>(background));
}

// Puts one cell of the wanted screen into ncurses' window.
void DrawCell(int index) {
  const ScreenCell& cell = Terminal.wanted[index];
  CellLook look = LookOfAttribute(cell.attribute, Terminal.mode);
  wchar_t glyph = static_cast<wchar_t>(GlyphOfCell(cell, TablePage, Terminal.utf8));
  wchar_t text[2] = {look.blank ? L' ' : glyph, 0};
  attr_t attributes = A_NORMAL;
  if (look.bold) attributes |= A_BOLD;
  if (look.blink) attributes |= A_BLINK;
  if (look.reverse) attributes |= A_REVERSE;
  cchar_t drawn;
  setcchar(&drawn, text, attributes, static_cast<short>(look.pair), nullptr);
  // add_wchnstr writes without moving on, so the bottom-right cell is safe.
  mvadd_wchnstr(index / ScreenColumns, index % ScreenColumns, &drawn, 1);
}

// Sends a cursor style sequence after ncurses has flushed its own output.
void SendShape(const char* sequence) {
  if (sequence == nullptr) return;
  putp(sequence);
  fflush(stdout);
}

// Shows the wanted cursor shape when it differs from the one shown.
void ApplyCursorShape() {
  if (Terminal.shownLook == Terminal.look) return;
  Terminal.shownLook = Terminal.look;
  if (Terminal.look == CursorHidden) {
    curs_set(0);
    return;
  }
  // Without a style sequence the very visible cursor stands for the block.
  curs_set(Terminal.look == CursorBlock && Terminal.shapeSet == nullptr ? 2 : 1);
  refresh();
  if (Terminal.shapeSet != nullptr)
    SendShape(tiparm(Terminal.shapeSet, Terminal.look == CursorBlock ? 1 : 3));
}

// Sends the cells that changed since the last call, then the cursor.
void Paint() {
  for (int i = 0; i < ScreenCellCount; i++) {
    const ScreenCell& want = Terminal.wanted[i];
    const ScreenCell& have = Terminal.shown[i];
    if (!Terminal.repaintAll && want.character == have.character &&
        want.attribute == have.attribute &&
        (TablePage == CodePage437 || want.tableText == have.tableText))
      continue;
    DrawCell(i);
    Terminal.shown[i] = want;
  }
  Terminal.repaintAll = false;
  // A hidden cursor need not be carried to its cell, which saves bytes.
  leaveok(stdscr, Terminal.look == CursorHidden ? TRUE : FALSE);
  if (Terminal.look != CursorHidden) move(Terminal.row, Terminal.column);
  wnoutrefresh(stdscr);
  doupdate();
  ApplyCursorShape();
}

// Re-reads the terminal size: asks for a larger terminal, or redraws
// everything from the wanted cells.
void CheckSize() {
  Terminal.tooSmall = LINES < ScreenRows || COLS < ScreenColumns;
  erase();
  clearok(curscr, TRUE);
  if (Terminal.tooSmall) {
    char request[96];
    snprintf(request, sizeof request, "Please enlarge the terminal to 80x25 (it is %dx%d now)",
             COLS, LINES);
    attrset(A_NORMAL);
    mvaddnstr(0, 0, request, COLS);
    curs_set(0);
    Terminal.shownLook = -1;
    refresh();
    return;
  }
  Terminal.repaintAll = true;
  Paint();
}

// Turns what get_wch gave into a key; false for codes that are no key.
bool Translate(int result, wint_t code, KeyPress* key) {
  if (result != KEY_CODE_YES)
    return KeyOfCursesCode(code, false, key, TableTyping ? TablePage : CodePage437);
  if (KeyOfCursesCode(code, true, key)) return true;
  const char* name = keyname(static_cast<int>(code));
  return name != nullptr && KeyOfExtendedName(name, key);
}

// Notes a paste's start and end markers; true for either.
bool IsPasteMarker(int code) {
  if (Terminal.pasteStartCode == 0) return false;
  if (code == Terminal.pasteStartCode) Terminal.inPaste = true;
  else if (code == Terminal.pasteEndCode) Terminal.inPaste = false;
  else return false;
  return true;
}

// The timeout mode reads are in, in milliseconds (-1 waits).
int ReadDelay = -1;

void SetReadDelay(int milliseconds) {
  ReadDelay = milliseconds;
  timeout(milliseconds);
}

// How long the rest of an escape sequence may take once it has begun.
constexpr int EscapeRestMilliseconds = 25;

// An ESC that curses matched to no key of the terminal's description: the
// bytes that came with it are read until they make a key or no key, and a
// sequence of no key is dropped whole.  1 with a key, 0 when nothing is left.
int ReadEscapeSequence(KeyPress* key) {
  char32_t codes[EscapeSequenceLimit] = {27};
  int length = 1;
  EscapeRead read = EscapeNeedsMore;
  while (read == EscapeNeedsMore) {
    timeout(length == 1 ? 0 : EscapeRestMilliseconds);
    wint_t code = 0;
    int result = get_wch(&code);
    if (result == ERR) break;
    if (result == KEY_CODE_YES) {
      ungetch(static_cast<int>(code));  // a key of its own: the sequence ends before it
      break;
    }
    codes[length++] = static_cast<char32_t>(code);
    read = DecodeEscapeSequence(codes, length, key);
    if (read == EscapeAlone || read == EscapeCut) unget_wch(static_cast<wchar_t>(code));
  }
  timeout(ReadDelay);
  if (read == EscapeIsKey) return 1;
  if (length > 1 && read != EscapeAlone) return 0;
  *key = {27, 1};
  return 1;
}

// One get_wch in the current timeout mode: 1 with a key, 0 when the read
// should be repeated (resize, no key for the program), -1 when nothing came.
int ReadOneKey(KeyPress* key) {
  wint_t code = 0;
  errno = 0;
  int result = get_wch(&code);
  if (result == ERR) return -1;
  if (result == OK && code == 27) {
    int got = ReadEscapeSequence(key);
    return Terminal.tooSmall ? 0 : got;
  }
  if (result == KEY_CODE_YES && code == KEY_RESIZE) {
    CheckSize();
    return 0;
  }
  if (result == KEY_CODE_YES && IsPasteMarker(static_cast<int>(code))) return 0;
  if (Terminal.tooSmall) return 0;  // keys typed while the screen is too small are dropped
  return Translate(result, code, key) ? 1 : 0;
}

// Waits until a byte can be read from standard input or the delay passes.
bool InputWithin(int milliseconds) {
  struct pollfd input = {0, POLLIN, 0};
  return poll(&input, 1, milliseconds) > 0;
}

// Reads and drops the rest of a key's bytes (an escape sequence, the tail
// of a multi-byte character).
void DrainPlainInput() {
  unsigned char bytes[64];
  while (InputWithin(30)) {
    if (read(0, bytes, sizeof bytes) <= 0) return;
  }
}

// Reads one byte, repeating reads cut short by harmless signals.
int ReadPlainByte(unsigned char* byte) {
  for (;;) {
    ssize_t n = read(0, byte, 1);
    if (n == 1) return 0;
    if (StopRequested || n == 0 || errno != EINTR) return -1;
  }
}

}  // namespace

char CodePage437ToAscii(unsigned char byte) { return AsciiDrawing[byte]; }

char32_t GlyphOfCell(const ScreenCell& cell, CodePage tablePage, bool utf8) {
  bool table = cell.tableText != 0 && tablePage != CodePage437 && cell.character >= 0x80;
  if (!table) return utf8 ? CodePage437ToUnicode(cell.character) : char32_t(AsciiDrawing[cell.character]);
  char32_t character = TableByteToUnicode(tablePage, cell.character);
  if (utf8) return character;
  // Without UTF-8 a letter shows as the stand-in of its code page 437 form.
  int byte = UnicodeToCodePage437(character);
  return byte < 0 ? U'?' : char32_t(AsciiDrawing[byte]);
}

int PcToAnsiColour(int colour) {
  static constexpr int Swap[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // blue/red, cyan/brown trade places
  return Swap[colour & 7] | (colour & 8);
}

// How light a PC colour looks (0-255), so that monochrome can show a
// background lighter than its text in reverse video.
static int Brightness(int colour) {
  static constexpr unsigned char Light[16] = {
      0,   19,  100, 119, 51,  70,  101, 170,  // black blue green cyan red magenta brown grey
      85,  104, 185, 204, 136, 155, 236, 255,  // their bright forms
  };
  return Light[colour & 15];
}

CellLook LookOfAttribute(unsigned char attribute, ColourMode mode) {
  int foreground = attribute & 15;
  int background = (attribute >> 4) & 7;  // bit 7 blinks rather than brightening
  CellLook look = {0, false, (attribute & 0x80) != 0, false, false};
  switch (mode) {
    case ColourModeSixteen:
      look.pair = (attribute & 0x7F) + 1;
      break;
    case ColourModeEight:
      look.pair = background * 8 + ((foreground & 7) ^ 7);  // grey on black is pair 0
      look.bold = (foreground & 8) != 0;
      break;
    case ColourModeNone:
      look.bold = (foreground & 8) != 0;
      look.reverse = Brightness(background) > Brightness(foreground);
      look.blank = foreground == background;
      break;
  }
  return look;
}

bool ColoursOfPair(int pair, ColourMode mode, int* foreground, int* background) {
  if (mode == ColourModeSixteen && pair >= 1 && pair <= 128) {
    *foreground = PcToAnsiColour((pair - 1) & 15);
    *background = PcToAnsiColour((pair - 1) >> 4);
    return true;
  }
  if (mode == ColourModeEight && pair >= 1 && pair <= 63) {
    *foreground = PcToAnsiColour((pair % 8) ^ 7);
    *background = PcToAnsiColour(pair / 8);
    return true;
  }
  return false;
}

// Function key n (KEY_F(n)) to its PC scan code: plain, shifted, with Ctrl
// and with Alt, as terminfo numbers them in blocks of twelve.
static int ScanOfFunctionKey(int n) {
  static constexpr unsigned char Twelve[4][2] = {{133, 134}, {135, 136}, {137, 138}, {139, 140}};
  static constexpr unsigned char FirstTen[4] = {59, 84, 94, 104};  // F1, Shift+F1, Ctrl+F1, Alt+F1
  if (n < 1 || n > 60) return -1;
  int block = (n - 1) / 12, within = (n - 1) % 12;
  if (block == 3) return -1;  // Ctrl+Shift: no PC key
  if (block == 4) block = 3;  // Alt
  return within < 10 ? FirstTen[block] + within : Twelve[block][within - 10];
}

bool KeyOfCursesCode(uint32_t code, bool isKeyCode, KeyPress* key, CodePage typing) {
  if (!isKeyCode) {
    if (code == 127) code = 8;  // the Backspace of most terminals
    if (code < 0x80) {
      *key = {static_cast<unsigned char>(code), AsciiScan[code]};
      return true;
    }
    int byte = UnicodeToTableByte(typing, code);
    if (byte < 0) return false;
    *key = {static_cast<unsigned char>(byte), 0};
    return true;
  }
  unsigned char scan = 0, character = 0;
  switch (code) {
    case KEY_UP: scan = 72; break;
    case KEY_DOWN: scan = 80; break;
    case KEY_LEFT: scan = 75; break;
    case KEY_RIGHT: scan = 77; break;
    case KEY_HOME: case KEY_A1: scan = 71; break;
    case KEY_END: case KEY_C1: scan = 79; break;
    case KEY_PPAGE: case KEY_A3: scan = 73; break;
    case KEY_NPAGE: case KEY_C3: scan = 81; break;
    case KEY_B2: scan = 76; break;
    case KEY_IC: scan = 82; break;
    case KEY_DC: scan = 83; break;
    case KEY_BTAB: scan = 15; break;
    case KEY_BACKSPACE: character = 8; scan = 14; break;
    case KEY_ENTER: character = 13; scan = 28; break;
    default: {
      if (code < static_cast<uint32_t>(KEY_F(1)) || code > static_cast<uint32_t>(KEY_F(60)))
        return false;
      int function = ScanOfFunctionKey(static_cast<int>(code) - KEY_F0);
      if (function < 0) return false;
      scan = static_cast<unsigned char>(function);
    }
  }
  *key = {character, scan};
  return true;
}

bool KeyOfExtendedName(const char* name, KeyPress* key) {
  for (const NamedKey& named : NamedKeys) {
    if (strcmp(named.name, name) != 0) continue;
    *key = {0, named.scan};
    return true;
  }
  return false;
}

// Keys whose escape sequence ends in a letter (ESC [ A, ESC O A, ESC [ 1 ; 5 A),
// plain and with Ctrl.
struct LetterKey {
  char final;          // the sequence's last byte
  unsigned char scan;  // PC scan code
  unsigned char ctrl;  // PC scan code with Ctrl, 0 for none
};
constexpr LetterKey LetterKeys[] = {
    {'A', 72, 141},  // Up
    {'B', 80, 145},  // Down
    {'C', 77, 116},  // Right
    {'D', 75, 115},  // Left
    {'H', 71, 119},  // Home
    {'F', 79, 117},  // End
    {'E', 76, 0},    // keypad 5
};

// Keys whose sequence is ESC [ number ~, plain and with Ctrl.
struct NumberedKey {
  unsigned char number;  // the sequence's number
  unsigned char scan;    // PC scan code
  unsigned char ctrl;    // PC scan code with Ctrl
};
constexpr NumberedKey NumberedKeys[] = {
    {1, 71, 119},   // Home
    {2, 82, 146},   // Ins
    {3, 83, 147},   // Del
    {4, 79, 117},   // End
    {5, 73, 132},   // PgUp
    {6, 81, 118},   // PgDn
    {7, 71, 119},   // Home (rxvt)
    {8, 79, 117},   // End (rxvt)
};

// Function key number (1-12) of ESC [ number ~, 0 for none.
constexpr unsigned char FunctionOfNumber[25] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0-9: the keys above
    0, 1, 2, 3, 4, 5, 0, 6, 7, 8,  // 11-15 F1-F5, 17-19 F6-F8
    9, 10, 0, 11, 12,              // 20-21 F9-F10, 23-24 F11-F12
};

// The SS3 keypad keys that stand for characters in application mode.
constexpr char KeypadFinals[] = "jklmnopqrstuvwxyX";
constexpr char KeypadCharacters[] = "*+,-./0123456789=";

// The modifier of a parameter list "" or "1;m" (or "m" when single is
// allowed): 1 none, 2 Shift, 3 Alt, 5 Ctrl, ...; 0 when the list is no modifier.
static int ModifierOf(const char32_t* params, int count, bool single) {
  if (count == 0) return 1;
  if (count >= 2 && params[0] == '1' && params[1] == ';') {
    params += 2;
    count -= 2;
  } else if (!single) {
    return 0;
  }
  if (count != 1 || params[0] < '1' || params[0] > '8') return 0;
  return static_cast<int>(params[0] - '0');
}

// A number of up to three digits followed by nothing or ";m"; false otherwise.
static bool NumberAndModifier(const char32_t* params, int count, int* number, int* modifier) {
  int digits = 0;
  *number = 0;
  while (digits < count && digits < 3 && params[digits] >= '0' && params[digits] <= '9')
    *number = *number * 10 + static_cast<int>(params[digits++] - '0');
  if (digits == 0) return false;
  *modifier = 1;
  if (digits == count) return true;
  if (count != digits + 2 || params[digits] != ';' || params[digits + 1] < '1' || params[digits + 1] > '8')
    return false;
  *modifier = static_cast<int>(params[digits + 1] - '0');
  return true;
}

// A cursor or editing key with its modifier: Shift changes nothing, Ctrl
// gives the Ctrl code, other modifiers are no key of the program.
static bool ModifiedKey(unsigned char scan, unsigned char ctrl, int modifier, KeyPress* key) {
  if (modifier == 1 || modifier == 2) *key = {0, scan};
  else if ((modifier == 5 || modifier == 6) && ctrl != 0) *key = {0, ctrl};
  else return false;
  return true;
}

// Function key 1-12 with its modifier: plain, Shift, Ctrl or Alt.
static bool ModifiedFunctionKey(int function, int modifier, KeyPress* key) {
  static constexpr int Block[9] = {-1, 0, 1, 4, -1, 2, -1, -1, -1};  // terminfo block of twelve
  if (modifier < 1 || modifier > 8 || Block[modifier] < 0) return false;
  int scan = ScanOfFunctionKey(function + 12 * Block[modifier]);
  if (scan < 0) return false;
  *key = {0, static_cast<unsigned char>(scan)};
  return true;
}

// The key of a complete sequence: final byte, its parameters, and whether
// it came as SS3.
static bool KeyOfSequence(char32_t final, const char32_t* params, int count, bool ss3, KeyPress* key) {
  for (const LetterKey& letter : LetterKeys)
    if (final == static_cast<char32_t>(letter.final))
      return ModifiedKey(letter.scan, letter.ctrl, ModifierOf(params, count, ss3), key);
  if (final >= 'P' && final <= 'S')
    return ModifiedFunctionKey(static_cast<int>(final - 'P') + 1, ModifierOf(params, count, ss3), key);
  if (final == 'Z' && !ss3 && count == 0) {
    *key = {0, 15};  // Shift+Tab
    return true;
  }
  if (ss3 && count == 0 && final == 'M') {
    *key = {13, 28};  // keypad Enter
    return true;
  }
  const char* keypad = ss3 && count == 0 && final < 0x80 ? strchr(KeypadFinals, static_cast<int>(final)) : nullptr;
  if (keypad != nullptr && *keypad != 0)
    return KeyOfCursesCode(static_cast<unsigned char>(KeypadCharacters[keypad - KeypadFinals]), false, key);
  int number, modifier;
  if (final != '~' || ss3 || !NumberAndModifier(params, count, &number, &modifier)) return false;
  for (const NumberedKey& numbered : NumberedKeys)
    if (number == numbered.number) return ModifiedKey(numbered.scan, numbered.ctrl, modifier, key);
  if (number < 25 && FunctionOfNumber[number] != 0)
    return ModifiedFunctionKey(FunctionOfNumber[number], modifier, key);
  return false;
}

// ESC [ [ A to ESC [ [ E: the Linux console's F1-F5.
static EscapeRead DecodeConsoleFunctionKey(const char32_t* codes, int length, KeyPress* key) {
  if (length < 4) return EscapeNeedsMore;
  if (codes[3] < 'A' || codes[3] > 'E') return codes[3] < 0x20 || codes[3] > 0x7E ? EscapeCut : EscapeDropped;
  *key = {0, static_cast<unsigned char>(59 + (codes[3] - 'A'))};
  return EscapeIsKey;
}

EscapeRead DecodeEscapeSequence(const char32_t* codes, int length, KeyPress* key) {
  if (length < 2) return EscapeNeedsMore;
  const bool ss3 = codes[1] == 'O';
  if (codes[1] != '[' && !ss3) return EscapeAlone;
  if (length == 2) return EscapeNeedsMore;
  if (!ss3 && codes[2] == '[') return DecodeConsoleFunctionKey(codes, length, key);
  // Parameter bytes 30h-3Fh, then intermediate bytes 20h-2Fh, then one final
  // byte 40h-7Eh; anything else cuts the sequence short.
  int last = length - 1;
  for (int i = 2; i < last; i++)
    if (codes[i] < 0x20 || codes[i] > 0x3F) return EscapeCut;
  char32_t byte = codes[last];
  if (byte < 0x20 || byte > 0x7E) return EscapeCut;
  if (byte < 0x40) return length >= EscapeSequenceLimit ? EscapeDropped : EscapeNeedsMore;
  return KeyOfSequence(byte, codes + 2, length - 3, ss3, key) ? EscapeIsKey : EscapeDropped;
}

bool TerminalAvailable() { return isatty(0) && isatty(1); }

void TerminalWritePlain(const char* text) {
  fputs(text, stdout);
  fflush(stdout);
}

void TerminalClearPlain() {
  if (!isatty(1)) return;
  fputs("\033[H\033[2J", stdout);
  fflush(stdout);
}

int TerminalWaitPlainKey() {
  InstallSignals();
  struct termios saved;
  bool terminal = isatty(0) && tcgetattr(0, &saved) == 0;
  if (terminal) {
    struct termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(0, TCSANOW, &raw);
  }
  unsigned char byte = 0;
  int rc = ReadPlainByte(&byte);
  if (rc == 0 && (byte == 27 || byte >= 0x80)) DrainPlainInput();
  if (terminal) tcsetattr(0, TCSANOW, &saved);
  // The key ends the prompt's line, so that whatever is written on the
  // plain terminal later starts on a line of its own.
  if (rc == 0 && isatty(1)) TerminalWritePlain("\r\n");
  return StopRequested ? -1 : rc;
}

// A key code that no key of this terminal uses yet.
int FreeKeyCode(int from) {
  for (int code = from; code < from + 4096; code++) {
    char* bound = keybound(code, 0);
    if (bound == nullptr) return code;
    free(bound);
  }
  return 0;
}

// Where terminfo describes bracketed paste, a paste arrives between two
// markers that are given key codes of their own.
static void SetUpPaste() {
  Terminal.pasteOn = Capability("BE");
  Terminal.pasteOff = Capability("BD");
  const char* start = Capability("PS");
  const char* end = Capability("PE");
  Terminal.pasteStartCode = Terminal.pasteEndCode = 0;
  Terminal.inPaste = false;
  if (Terminal.pasteOn == nullptr || Terminal.pasteOff == nullptr || start == nullptr || end == nullptr) {
    Terminal.pasteOn = Terminal.pasteOff = nullptr;
    return;
  }
  Terminal.pasteStartCode = FreeKeyCode(KEY_MAX + 1);
  if (Terminal.pasteStartCode != 0) define_key(start, Terminal.pasteStartCode);
  Terminal.pasteEndCode = FreeKeyCode(Terminal.pasteStartCode + 1);
  if (Terminal.pasteEndCode != 0) define_key(end, Terminal.pasteEndCode);
  if (Terminal.pasteStartCode == 0 || Terminal.pasteEndCode == 0) {
    Terminal.pasteOn = Terminal.pasteOff = nullptr;
    Terminal.pasteStartCode = 0;
  }
}

int TerminalStart() {
  if (Terminal.screen != nullptr) return 0;
  if (!TerminalAvailable()) return -1;
  // Without TERM there is no description to draw by; asking curses anyway
  // leaves behind what it set up for the failed start.
  const char* name = getenv("TERM");
  if (name == nullptr || name[0] == 0) return -1;
  setlocale(LC_CTYPE, "");  // only the character type: numbers keep a decimal point
  InstallSignals();
  Terminal.screen = newterm(nullptr, stdout, stdin);
  if (Terminal.screen == nullptr) return -1;
  set_term(Terminal.screen);
  // A terminal that cannot place the cursor (TERM=dumb, a hardcopy) would
  // get the screen as one stream of frame characters.
  char* placeCursor = tigetstr("cup");
  if (placeCursor == nullptr || placeCursor == reinterpret_cast<char*>(-1)) {
    endwin();
    delscreen(Terminal.screen);
    Terminal.screen = nullptr;
    return -1;
  }
  Terminal.utf8 = strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  set_escdelay(25);
  for (const RawKey& raw : RawKeys) define_key(raw.sequence, raw.code);
  SetUpColours();
  Terminal.shapeSet = Capability("Ss");
  Terminal.shapeReset = Capability("Se");
  Terminal.suspended = false;
  Terminal.shownLook = -1;
  ClearKeyQueue();
  SetUpPaste();
  CheckSize();
  SendShape(Terminal.pasteOn);
  return 0;
}

// Gives the terminal its own cursor back before leaving full-screen mode.
static void RestoreTerminalCursor() {
  curs_set(1);
  refresh();
  SendShape(Terminal.shapeReset);
  SendShape(Terminal.pasteOff);
  Terminal.shownLook = -1;
}

void TerminalStop() {
  TerminalSendNow();
  if (Terminal.screen == nullptr) return;
  if (!Terminal.suspended) {
    RestoreTerminalCursor();
    endwin();
  }
  delscreen(Terminal.screen);
  Terminal.screen = nullptr;
  Terminal.suspended = false;
  fflush(stdout);
}

void TerminalSuspend() {
  TerminalSendNow();
  if (Terminal.screen == nullptr || Terminal.suspended) return;
  def_prog_mode();
  RestoreTerminalCursor();
  endwin();
  Terminal.suspended = true;
}

void TerminalResume() {
  if (Terminal.screen == nullptr || !Terminal.suspended) return;
  reset_prog_mode();
  Terminal.suspended = false;
  CheckSize();
  SendShape(Terminal.pasteOn);
}

bool TerminalIsMonochrome() {
  if (Terminal.screen != nullptr) return Terminal.mode == ColourModeNone;
  return NoColourWanted();
}

void TerminalSetTableCodePage(int codePage) {
  CodePage page = codePage > CodePage437 && codePage < CodePageCount ? CodePage(codePage) : CodePage437;
  if (page == TablePage) return;
  TablePage = page;
  Terminal.repaintAll = true;  // the marked cells' glyphs change though their bytes do not
}

// Keys read with the last one were turned into bytes of the code page typed
// in then: they follow the change.
void TerminalSetTableTyping(bool on) {
  if (on == TableTyping) return;
  RecodeQueuedCharacters(TableTyping ? TablePage : CodePage437, on ? TablePage : CodePage437);
  TableTyping = on;
}

// Milliseconds of a clock that never goes back; coarse, since frames are
// 33 ms apart and the console asks after every change.
static long FrameClock() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

void TerminalShow(const ScreenCell* cells, int column, int row, CursorLook look) {
  if (HoldFrame(&Terminal.frame, cells, column, row, look, FrameClock())) TerminalSendNow();
}

void TerminalSendNow() {
  HeldFrame& frame = Terminal.frame;
  if (!frame.pending) return;
  frame.pending = false;
  memcpy(Terminal.wanted, frame.cells, sizeof Terminal.wanted);
  Terminal.column = frame.column < 0 ? 0 : frame.column >= ScreenColumns ? ScreenColumns - 1 : frame.column;
  Terminal.row = frame.row < 0 ? 0 : frame.row >= ScreenRows ? ScreenRows - 1 : frame.row;
  Terminal.look = frame.look;
  if (Terminal.screen == nullptr || Terminal.suspended || Terminal.tooSmall) return;
  Paint();
}

// Waits for a key as long as it takes.
static int WaitForKey(KeyPress* key) {
  SetReadDelay(-1);
  for (;;) {
    if (StopRequested) return -1;
    int got = ReadOneKey(key);
    if (got == 1) return 0;
    // An error that is not a harmless interruption is end of input (EIO
    // when the terminal has gone): reading again would spin.
    if (got < 0 && (StopRequested || errno != EINTR)) return -1;
  }
}

// How long the rest of a paste may take to arrive once it has begun.
constexpr int PasteWaitMilliseconds = 200;

// A key the terminal holds now; inside a paste its rest is waited for, so
// that a paste split over several reads still arrives whole.
static bool TakeReadyKey(KeyPress* key, KeyMoment) {
  if (Terminal.screen == nullptr || StopRequested) return false;
  int got;
  do {
    SetReadDelay(Terminal.inPaste ? PasteWaitMilliseconds : 0);
    got = ReadOneKey(key);
  } while (got == 0 || (got < 0 && Terminal.inPaste && errno == EINTR && !StopRequested));
  SetReadDelay(-1);
  if (got < 0) Terminal.inPaste = false;
  return got == 1;
}

constexpr KeySource TerminalKeys = {WaitForKey, TakeReadyKey};

// Long operations ask once per record; asking the terminal costs a system
// call and reading the clock costs too, so PacePoll decides from the clock
// read at the end of each stretch of quiet polls.  Every wait for a key
// starts over.
volatile sig_atomic_t TerminalQuietPolls = 0;  // asks still to pass before the clock is read
static PollPace Pace = {};

static bool PollIsDue() {
  if (TakeQuietKeyPoll()) return false;
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  int quiet = 0;
  const bool due = PacePoll(&Pace, now.tv_sec * 1000000000L + now.tv_nsec, &quiet);
  TerminalQuietPolls = quiet;
  return due;
}

// After a wait the next ask reads the clock again.
static void ForgetPollRate() {
  TerminalQuietPolls = 0;
  ForgetPollPace(&Pace);
}

int TerminalReadKey(KeyPress* key) {
  TerminalSendNow();
  ForgetPollRate();
  if (Terminal.screen == nullptr) return -1;
  return ReadQueuedKey(TerminalKeys, key);
}

bool TerminalKeyWaiting() {
  if (StopRequested) return true;
  if (Terminal.screen == nullptr) return false;
  // An ask inside a run that passes without the clock cannot take a key
  // from the terminal either: only the queue can answer it.
  if (!KeysQueued() && TakeQuietKeyPoll()) return false;
  static const KeySource due = {WaitForKey, [](KeyPress* key, KeyMoment moment) {
    return PollIsDue() && TakeReadyKey(key, moment);
  }};
  if (!QueuedKeyWaiting(due)) return false;
  TerminalSendNow();
  return true;
}

void TerminalFlushKeys() {
  if (Terminal.screen != nullptr) FlushQueuedKeys(TerminalKeys);
}
