// The command loop's state: what a key means now.
#pragma once
#include <cstdint>

struct CommandLoopState {
  int ActiveMenu;               // 1 or 2; set only by ShowFirstMenu and ShowSecondMenu
  int PaneFocus;                // 0 file list, 1 left pane
  int AutoFieldDisplay;         // non-zero: each highlight move shows the file
  int CurrentDrive;             // 0 = A
  char CurrentDirectoryText[80];  // the directory shown on row 19
  uint16_t StartupCursorShape;  // shown while a value is typed
  int LastResult;               // last key's character, or last EditField result
};

/* app/commandloop.cpp */
extern CommandLoopState Loop;  // the one command loop

// Start-up, the loop and quitting; the program's whole run. Returns the exit status.
int RunTalvor();
void CommandLoop();
void QuitProgram();
