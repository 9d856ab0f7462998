// The pure translations of the ncurses terminal backend (terminal_curses.cpp):
// code page 437 glyphs, key codes and cell attributes.  They need no
// terminal, so the tests check them directly.
#pragma once
#include <cstdint>
#include "platform/codepage.h"
#include "platform/terminal.h"

// How many colours the terminal shows cells in.
enum ColourMode : int {
  ColourModeNone = 0,     // monochrome: reverse, bold and blink only
  ColourModeEight = 8,    // 8 colours, bright foregrounds as bold
  ColourModeSixteen = 16, // all 16 PC colours
};

// How one cell's attribute is drawn on the terminal.
struct CellLook {
  int pair;      // colour pair number, 0 in monochrome
  bool bold;     // bright foreground on 8 colours, or bright in monochrome
  bool blink;    // attribute bit 7
  bool reverse;  // a lit background in monochrome
  bool blank;    // the character cannot be seen: draw a blank
};

// The plain ASCII stand-in of a code page 437 byte, for terminals whose
// locale is not UTF-8.
char CodePage437ToAscii(unsigned char byte);

// The character a cell is drawn with: a cell of table data through the
// table's code page, every other one as code page 437; without UTF-8 the
// plain ASCII stand-in of either.
char32_t GlyphOfCell(const ScreenCell& cell, CodePage tablePage, bool utf8);

// PC colour number (0-15) to ANSI colour number; the map is its own inverse.
int PcToAnsiColour(int colour);
// How a PC attribute is drawn in the colour mode.
CellLook LookOfAttribute(unsigned char attribute, ColourMode mode);
// The foreground and background (ANSI numbers) given to colour pair number
// pair in the colour mode; false when the mode uses no such pair.
bool ColoursOfPair(int pair, ColourMode mode, int* foreground, int* background);

// Turns what get_wch returned (a key code when isKeyCode, else a character)
// into a PC key. False when it is no key for the program: a resize, or a
// character the typing code page (437 but while table data is typed) cannot hold.
bool KeyOfCursesCode(uint32_t code, bool isKeyCode, KeyPress* key, CodePage typing = CodePage437);
// PC key of an extended key known only by its terminfo name ("kLFT5" for
// Ctrl+Left); false for names the program has no key for.
bool KeyOfExtendedName(const char* name, KeyPress* key);

// What the bytes read so far after an ESC make, for DecodeEscapeSequence.
enum EscapeRead : int {
  EscapeNeedsMore = 0,  // a sequence has begun and is not complete
  EscapeIsKey = 1,      // a complete sequence of a key, given in *key
  EscapeDropped = 2,    // a complete sequence of no key: every byte is dropped
  EscapeAlone = 3,      // the ESC was a key of its own; the last byte is read anew
  EscapeCut = 4,        // the last byte cannot go on the sequence: the bytes
                        // before it are dropped, and it is read anew
};
// Longest sequence kept; a longer one is dropped.
constexpr int EscapeSequenceLimit = 32;
// Decodes codes[0..length), codes[0] being ESC, as the CSI (ESC [) or SS3
// (ESC O) form of a key, whichever form terminfo names: both mean the key.
EscapeRead DecodeEscapeSequence(const char32_t* codes, int length, KeyPress* key);
