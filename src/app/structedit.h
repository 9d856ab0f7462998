// The structure editor on the main screen: the table's name (N), its header
// values (H) and its field descriptors (F), the clear command (C), and the
// scrolling of the field pane while the left pane has the focus.
#pragma once
#include "platform/terminal.h"

// Positions of the EditPositionTable, 1-11.
enum EditPositionValue : int {
  PositionName = 1,
  PositionIdByte = 2,
  PositionDate = 3,
  PositionRecordCount = 4,
  PositionHeaderLength = 5,
  PositionRecordLength = 6,
  PositionFieldNumber = 7,
  PositionFieldName = 8,
  PositionFieldType = 9,
  PositionFieldLength = 10,
  PositionDecimals = 11,
};

// The editor's result for a refused value (the F7 scan code): stay put.
constexpr int EntryRefused = 0x41;

/* app/structedit.cpp */
extern int EditPosition;  // the position being edited, 1-11

void ClearStructure();
void EditTableName();
void EditHeader();
void EditFields();
// Stores the text of ScratchText at EditPosition; sets Loop.LastResult to
// EntryRefused when the value is refused.
void ApplyEntry();
// text holds at least 11 bytes; on true it is cut to 10 characters and
// upper-cased in place. Compares with every slot but CurrentSlot.
bool IsValidFieldName(char* text);
void ShowFixedLength();
// Moves the field pane's view for Up, Down, PgUp or PgDn; other keys do nothing.
void ScrollFieldPane(KeyPress key);
// The same with LastKey, for the dispatch table.
void ScrollFieldPaneWithLastKey();
