// The colour scheme of 16 slots, its defaults, and the colour file
// TALVOR.CLR that keeps it (with the two report settings) between runs.
#pragma once
#include <cstdint>

enum ColourSlot : int {
  MainScreen = 0,
  DbfFiles = 1,
  DbfFilesHighlighted = 2,
  FieldDisplay = 3,
  FieldHighlighted = 4,
  CurrentInputArea = 5,
  EditMenu = 6,
  MainMenu = 7,
  MessageDisplay = 8,
  ModeWindowSelectOn = 9,
  ModeWindowSelectOff = 10,
  SpecialWindow = 11,
  SpecialWindowHighlighted = 12,
  CurrentDirectoryDisplay = 13,
  BrowseWindow = 14,
  BrowseWindowHighlighted = 15,
  ColourSlotCount = 16,
};

// Where the colour file in use was found, in the order of the search.
enum ColourFilePlace : int {
  ColourFileNowhere = 0,   // no file: the built-in defaults
  ColourFileTalvor = 1,    // the directory named by TALVOR
  ColourFileCurrent = 2,   // the current directory
  ColourFileUser = 3,      // the user's configuration directory
  ColourFileInstalled = 4, // the default installed beside the program
};
constexpr int ColourSearchPathSize = 4096;  // bytes of a searched path, NUL included

/* colours/colours.cpp */
extern uint16_t ColourScheme[ColourSlotCount];  // attribute of each slot (low 8 bits count)
extern uint16_t DefaultBackground;              // 1 (blue), 0 on a monochrome display
extern uint16_t ReportLineWidth;                // 80-132, record report line width
extern uint16_t ReportPageLength;               // 32-112, lines per report page
extern ColourFilePlace ColourFileSource;         // where ReadColourFile found the file
extern char ColourFileSourcePath[ColourSearchPathSize];  // the file it read, absolute when it could be

// The attribute, foreground and background of a slot.
inline unsigned SlotAttribute(ColourSlot slot) { return ColourScheme[slot] & 0xFF; }
inline unsigned SlotForeground(ColourSlot slot) { return ColourScheme[slot] & 15; }
inline unsigned SlotBackground(ColourSlot slot) { return (ColourScheme[slot] / 16) & 15; }

void SetDefaultScheme();
// Reads the first colour file found: in the TALVOR directory when TALVOR is
// set, else in the current directory; then the user's file; then the one
// installed with the program.  The defaults when there is none.
void ReadColourFile();
// Writes the 16 slots and ReportLineWidth to the colour file at path,
// created or replaced. 0, or -1 when it could not be written whole.
[[nodiscard]] int WriteColourFile(const char* path);
// The path of the colour file (TALVOR variable or the current directory).
void ColourFilePath(char* buffer, int size);
// Where the colours are saved: into the TALVOR directory when TALVOR is
// set; else back to the file they were read from when that is the current
// directory's or the user's; else the user's file, its directory made when
// missing (the current directory when the user has no home).
void ColourFileDestination(char* buffer, int size);
// The user's colour file: $XDG_CONFIG_HOME/talvor/TALVOR.CLR, or
// $HOME/.config/talvor/TALVOR.CLR when XDG_CONFIG_HOME is unset, empty or
// not absolute.  False (and empty) when neither names a directory.
bool UserColourFilePath(char* buffer, int size);
// The installed default, <program directory>/../share/talvor/TALVOR.CLR.
// False (and empty) when the program's directory is unknown.
bool InstalledColourFilePath(char* buffer, int size);
