// The browse window over the selected fields, nine records at a time, with
// its record commands: goto, delete/recall, edit and locate.
#pragma once
#include <cstdint>
#include "records/selection.h"

/* records/browse.cpp */
extern int BrowseCursorRow;  // screen row 8-16 of the cursor record
// The P key of the browse window; set by the record reports. nullptr: P does nothing.
extern void (*BrowsePrintHook)();

// The B command of field-select mode; returns on ESC.
void BrowseRecords();
void DrawBrowseHeadings();
// Draws the record held in RecordBuffer on a screen row 8-16.
void DrawBrowseRow(int row, unsigned attribute);
// Draws up to nine records from first on; leaves first in RecordBuffer on row 8.
void DrawBrowsePage(uint32_t first, unsigned attribute);
// Scrolls rows 8-16 up (up != 0) or down by lines; 0 lines clears them.
void ScrollBrowseRows(int up, int lines);
void WriteBrowseHelp();
// Writes RecordBuffer as the cursor record and flushes it to the disk, so
// the change is there before the next key; says "Unable To Write Record."
// and returns false when it is not.
bool WriteCursorRecord();

/* records/recordedit.cpp */
// The E command: edits the selected fields of the cursor record in place.
void EditRecord();

/* records/locate.cpp */
// The L command: finds a value in one selected field over a record range.
void LocateRecord();
// The search without its windows, for LocateRecord and for measuring it.
// Sets the value to find in a column from typed text; false when a logical
// value is not one of T F Y N ? or blank.
[[nodiscard]] bool SetLocateValue(const BrowseColumn& column, const char* typed);
// The first record of from..thru whose field matches, polling the keyboard
// before each record and showing the number every step records; 0 when
// none matches or ESC was pressed.
[[nodiscard]] uint32_t ScanForMatch(const BrowseColumn& column, uint32_t from, uint32_t thru,
                                    uint32_t step);
