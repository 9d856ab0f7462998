// The colour selection screen of X in either menu.
#pragma once

// Lets the user change the sixteen colour slots in a working copy; ESC
// drops the copy, Q asks whether to keep and save it.
void ColourSelectionScreen();
// Dispatch row X: the screen, then the main screen redrawn in the colours
// now in force and the first menu.
void ColourCommand();
