// The main screen's panels that every command redraws: the header panel
// with the current table's values, the left pane's field rows with their
// scroll position and selection marks, and the help lines under them.
#pragma once
#include <cstdint>
#include "tables/dbf.h"

// The left pane: field rows 7-17, columns 1-44.
constexpr int FieldPaneLeft = 1;
constexpr int FieldPaneRight = 44;
constexpr int PaneTopRow = 7;                    // both panes start on this row
constexpr int PaneRowCount = 11;                 // rows 7-17
constexpr int LastPaneRow = PaneRowCount - 1;    // pane rows are counted 0-10
constexpr int PaneBottomRow = PaneTopRow + LastPaneRow;
// The file list: the right pane, columns 46 (the tag) to 78.
constexpr int FileListLeft = 46;
constexpr int FileListRight = 78;

// Memory-file mode draws its own count and left pane; the memory-file
// screens above this layer set these (null members draw nothing).
struct MemFilePanelHooks {
  void (*showCount)();                                       // the "MEM Vars" value
  void (*drawPane)(int first);                               // variables from first on
  int (*drawRow)(int index, int paneRow, unsigned colour);   // one variable's row
};

/* console/panels.cpp */
extern MemFilePanelHooks MemFilePanels;                    // set by app/mempane.cpp
extern int CurrentSlot;                                    // left pane: current slot 0-1023
extern int FieldPaneRow;                                   // left pane: its row 0-10
extern uint16_t FieldSelectionFlags[DescriptorSlotCount];  // 0xFFFF: drawn as selected

void DrawTableLabels();
void DrawMemLabels();
void ShowHeaderValues();
void ShowFieldCount();
// The file size after "Size :" (Structure.CurrentFileSize), or blanks.
void ShowFileSize(bool exists);
void DrawFieldPane(int firstSlot);
void DrawFieldRow(int slot, int paneRow, unsigned colour);
// Writes one of the 78-character help lines at column 1 of a row 21-23.
void WriteHelpLine(int row, unsigned colour, const char* text);
// LoadStructure with the file size shown, and the left pane at its top
// when the table loaded.
[[nodiscard]] bool LoadShownStructure();
