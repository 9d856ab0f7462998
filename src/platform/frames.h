// Frames of the screen: both terminal backends hold the cells the console
// hands over and send them at most about 30 times a second while the
// program is busy, and at once when it waits for a key.
#pragma once
#include "platform/terminal.h"

// The shortest time between two frames sent while the program is busy.
constexpr long FrameMilliseconds = 33;

struct HeldFrame {
  const ScreenCell* cells;  // the cells handed over last (the console's buffer)
  int column, row;          // the cursor
  CursorLook look;
  bool pending;             // handed over and not yet sent
  long heldSince;           // clock reading when the oldest unsent change came
};

// Holds the cells handed over at now (milliseconds); true when the frame is
// due, its oldest unsent change having waited a whole frame.
bool HoldFrame(HeldFrame* frame, const ScreenCell* cells, int column, int row, CursorLook look,
               long now);
