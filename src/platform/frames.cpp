// The frame timing shared by the terminal backends.
#include "platform/frames.h"

bool HoldFrame(HeldFrame* frame, const ScreenCell* cells, int column, int row, CursorLook look,
               long now) {
  if (!frame->pending) frame->heldSince = now;
  *frame = {cells, column, row, look, true, frame->heldSince};
  return now - frame->heldSince >= FrameMilliseconds;
}
