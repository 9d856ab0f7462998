// The memory-file screens: the loaded file shown in the header panel and
// the left pane, the highlight over its variables, the variable editor,
// and the write-back with its questions.
#pragma once

/* app/mempane.cpp */
extern bool MemRefusalShown;  // the last load refused its file in a message box of its own

// Loads the current memory file and shows its size; false when it did not
// load.  A file too large to load is told in a box, and no size is shown.
bool LoadMemFileShown();
// Draws variable index on pane row 0-10; -1 for a slot without a name, else 0.
int DrawMemVariableRow(int index, int paneRow, unsigned attribute);
// Clears the pane and draws the variables from index first on.
void DrawMemVariablePane(int first);
// The "MEM Vars" count of the header panel.
void ShowMemVariableCount();
// Up or Down (LastKey) in the variable pane.
void MoveMemVariableCursor();
// F: edits the highlighted variable.
void EditMemVariable();
// Writes the variables back under the current name, keeping the old file
// under its backup name; true when written (and loaded again).
bool SaveMemFile();
// When a variable was changed: asks whether to save, saves on Y, and
// clears MemModified either way.
void OfferToSaveMemFile();
