// The command loop's state: what a key means now.
#pragma once
#include <cstdint>

struct CommandLoopState {
  int ActiveMenu;               // 1 or 2; set only by ShowFirstMenu and ShowSecondMenu
  int PaneFocus;                // 0 file list, 1 left pane
  int AutoFieldDisplay;         // non-zero: each highlight move shows the file
  int CurrentDrive;             // 0 = A
  char CurrentDirectoryText[80];  // the directory shown on row 19
  int LastResult;               // last key's character, or last EditField result
};

constexpr int ScreenSaveBufferSize = 4000;  // 2,000 cells of character and attribute
constexpr int InputEndedStatus = 3;         // exit status when input ends before quitting

/* app/commandloop.cpp */
extern CommandLoopState Loop;              // the one command loop
extern unsigned char* ScreenSaveBuffer;    // ScreenSaveBufferSize bytes from start-up to quit

// Start-up, the loop and quitting; the program's whole run. Returns the exit status.
int RunTalvor();
// Start-up up to the first key: banner, stores, terminal, colours, main
// screen, file list and the first file. 0, or the exit status of a failed start.
[[nodiscard]] int StartUp();
// CurrentDirectoryText from the current directory: its full path, or the
// last 79 characters of a longer one.
void ReadDirectoryText();
// Gives back the three stores allocated at start-up (safe to call twice).
void ReleaseStores();
void CommandLoop();
void QuitProgram();
