// The two small windows the record commands share: picking one of the
// selected fields, and asking for a from/thru range of record numbers.
#pragma once
#include <cstdint>

// Cells for a record number of a table of count records: least, or as many
// as count has digits when that is more (at most 10).
int RecordNumberWidth(uint32_t count, int least);

// Lets the user pick one of the selected fields in a window at (column, row).
// Returns its index in BrowseColumnTable (from 0), or -1 on ESC, when no field
// is selected, or when column > 20 or row > 21 (then no window opens).
[[nodiscard]] int ChooseBrowseField(int column, int row);

// Asks for a record range in a window at (column, row).  *from and *thru hold
// the numbers shown first; on return they hold the range the user accepted
// (1 <= *from <= *thru <= the record count).  *from is 0 when the user
// cancelled (Q, ESC or a from of 0); *thru is then 0 or left as it was.
// Callers test *from; the result is always -1 and carries nothing.
int SelectRecordRange(int column, int row, uint32_t* from, uint32_t* thru);
