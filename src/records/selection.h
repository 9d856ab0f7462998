// Field selection for browsing: which fields are selected with their screen
// geometry, and the state every record command shares (the open table, the
// current record and its number).
#pragma once
#include <cstdint>
#include "console/panels.h"
#include "tables/dbf.h"
#include "tables/fieldtypes.h"

constexpr int BrowseColumnCapacity = 35;  // 34 usable and a zero entry behind them
constexpr int MaxSelectedFields = 34;
constexpr uint32_t SelectionWidthLimit = 78;  // no field is added at or past this width

struct BrowseColumn {
  char type;              // C D L M N or any other byte the table holds; 0 in an empty entry
  char name[11];          // NUL-terminated, at most 10 characters
  uint16_t width;         // bytes in a record
  uint16_t decimals;      // 0 for type C
  uint16_t fieldNumber;   // slot in the structure, from 0
  uint16_t column;        // screen column of the data, 3-78
  uint16_t displayWidth;  // the larger of width and the name's length
  uint32_t recordOffset;  // bytes from the start of a record (flag at 0); may pass the record
};

/* records/selection.cpp */
extern BrowseColumn BrowseColumnTable[BrowseColumnCapacity];  // in order of selection
extern uint16_t SelectedCount;                                // used entries, 0-34; scans count these
extern uint32_t CombinedWidth;                                // 2 + sum of (display width + 1)
extern int RecordsChanged;  // set when a record was deleted or recalled
extern bool TableReadOnly;  // the open table refused writing
extern bool RecordInFile;   // the last record read came whole from the file
extern FieldValueLayout BrowseValueLayout;  // the open table's fields, for their texts

// Field-select mode on the current table; returns on ESC (the caller shows
// the menu again).
void FieldSelectMode();
void ResetFieldSelection();
void SelectField(int slot);
void DeselectField(int slot);
void ShowCombinedWidth();
void WriteFieldSelectHelp();

// Reads record n of the open table into RecordBuffer.  What the file does not
// hold (a record past its end, a refused read) reads as zero bytes.
[[nodiscard]] int64_t ReadBrowseRecord(uint32_t n);  // the result of ReadRecord
// Why the record in RecordBuffer must not be written back, or nullptr when
// it may: a record the file does not hold whole (a header claiming more
// records than there are), or one that starts before the end of the
// descriptors (a header length too small), whose write would grow the
// file or overwrite the structure.
const char* RecordWriteRefusal();
// True for a column shown through its type's decoder rather than as its
// stored bytes: the binary types, V and Q, and any nullable field.
bool IsDecodedColumn(const BrowseColumn& column);
// Cells a column's text takes: the type's text width, else its bytes.
uint32_t ColumnTextWidth(const BrowseColumn& column);
// The text of a decoded column of a record into text (size bytes):
// numbers against the right edge of the column's text width.
void FormatColumnText(const BrowseColumn& column, const unsigned char* record, char* text, size_t size);
// True when a key waits and it is ESC; the key is read either way, so that
// other keys typed during a long record command are dropped.  The record
// commands' stop test, beside the terminal's quiet polls.
bool EscapeKeyRead();
// Bytes of a column inside the record (0 when it starts past the record's end).
uint32_t ColumnBytesInRecord(const BrowseColumn& column);
