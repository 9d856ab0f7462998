// Locate: the L command of the browse window.  Asks for a value for one
// selected field and a record range, then walks the range record by record,
// stopping at each match to ask whether to go on.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "colours/colours.h"
#include "console/editors.h"
#include "console/scratch.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/kernels.h"
#include "platform/terminal.h"
#include "records/browse.h"
#include "records/range.h"
#include "records/selection.h"
#include "records/values.h"
#include "tables/tablefit.h"
#include "tables/scan.h"

namespace {

constexpr uint32_t LongEntryWidth = 40;

struct LocateValueState {
  char text[MaxRecordLength + 2];  // typed, cut to the field's width, converted by type
  size_t length;                   // bytes of text before its terminator
  double number;                   // types N and F: the value as a number
  bool anyCentury;                 // type D typed as MM/DD/YY: the century is not compared
};
LocateValueState LocateValue;

// The value entry; returns the editor's result.
int EnterValue(const BrowseColumn& column) {
  unsigned foreground = SlotForeground(SpecialWindowHighlighted);
  unsigned background = SlotBackground(SpecialWindowHighlighted);
  const uint32_t width = ColumnTextWidth(column);
  std::memset(LocateValue.text, 0, width + 1u);
  // The value is compared with the stored bytes: it is typed in the table's code page.
  SetTableText(true);
  int result = width <= LongEntryWidth
                   ? EditField(34, 13, width, LocateValue.text, foreground, background)
                   : EditLongField(SlotAttribute(SpecialWindowHighlighted), 34, 73, 13,
                                   LongEntryWidth, width, LocateValue.text);
  SetTableText(false);
  return result;
}

// Type L: T, F or ? from the typed letter; false for any other letter.
bool NormaliseLogical() {
  switch (LocateValue.text[0]) {
    case 'T':
    case 't':
    case 'Y':
    case 'y': LocateValue.text[0] = 'T'; return true;
    case 'F':
    case 'f':
    case 'N':
    case 'n':
    case ' ': LocateValue.text[0] = 'F'; return true;
    case '?': return true;
    default: return false;
  }
}

// Type D: a typed MM/DD/YY becomes YYYYMMDD; the value is at most 8 bytes.
// Browse shows two digits of the year, so a date typed as it is shown must
// find that day in whichever century it lies.
void NormaliseDate() {
  LocateValue.anyCentury = std::strchr(LocateValue.text, '/') != nullptr;
  if (LocateValue.anyCentury) {
    char stored[9];
    TypedDateToStored(LocateValue.text, stored);
    std::memcpy(LocateValue.text, stored, sizeof stored);
  }
  LocateValue.text[8] = 0;
}

// A value for a column shown through its type's decoder: the text without
// its leading blanks, in capitals, and as a number.
bool ConvertDecodedValue() {
  char* text = LocateValue.text;
  size_t lead = std::strspn(text, " ");
  std::memmove(text, text + lead, std::strlen(text + lead) + 1);
  for (char* c = text; *c != 0; ++c) *c = static_cast<char>(CapitalOf(static_cast<unsigned char>(*c)));
  LocateValue.length = std::strlen(text);
  LocateValue.number = ReadLeadingDecimal(text, LocateValue.length);
  return true;
}

// Converts the typed value by the field's type; false when a logical value
// is not one of the accepted letters.
bool ConvertValue(const BrowseColumn& column) {
  LocateValue.text[ColumnTextWidth(column)] = 0;
  TrimTrailingBlanks(LocateValue.text);
  if (IsDecodedColumn(column)) return ConvertDecodedValue();
  if (column.type == 'L' && !NormaliseLogical()) return false;
  if (column.type == 'D') NormaliseDate();
  if (column.type == 'C') {
    for (char* c = LocateValue.text; *c != 0; ++c) *c = static_cast<char>(CapitalOf(static_cast<unsigned char>(*c)));
  }
  LocateValue.length = std::strlen(LocateValue.text);
  if (IsNumberType(column.type))
    LocateValue.number = ReadLeadingDecimal(LocateValue.text, LocateValue.length);
  return true;
}

constexpr int LocateNameColumn = 28;

// A decoded column matches by its text as browse shows it: a number equal
// to the value's for the types shown as numbers, else the text containing
// the value in capitals; .NULL. finds the null values.
bool DecodedMatches(const BrowseColumn& column, const unsigned char* record) {
  char text[MaxRecordLength + 2];
  FormatColumnText(column, record, text, sizeof text);
  const char* shown = text + std::strspn(text, " ");
  bool null = std::strcmp(shown, NullText) == 0;
  const FieldDescriptor& field = Structure.Descriptors[column.fieldNumber];
  bool number = FieldTypeOf(field.type, BrowseValueLayout.dialect).rightAligned;
  if (number && !null && std::strcmp(LocateValue.text, NullText) != 0)
    return *shown != 0 && ReadLeadingDecimal(shown, std::strlen(shown)) == LocateValue.number;
  for (char* c = text; *c != 0; ++c) *c = static_cast<char>(CapitalOf(static_cast<unsigned char>(*c)));
  return std::strstr(shown, LocateValue.text) != nullptr;
}  // after "Searching In Field: [" at column 7

// The LOCATE VALUE ENTRY window with its three lines; returns its number.
int OpenLocateWindow(const BrowseColumn& column) {
  unsigned colour = SlotAttribute(SpecialWindow);
  int window = OpenWindow(5, 11, 71, 5, SlotForeground(SpecialWindow),
                          SlotBackground(SpecialWindow), " LOCATE VALUE ENTRY ");
  WriteText(7, 12, colour,
            FormatScratch("Searching In Field: [%10.10s]   Type: %c   Len: %-4u   Dec: %-4u",
                          column.name, column.type, column.width, column.decimals));
  MarkTableText(LocateNameColumn, 12, 10);  // the field name between the brackets
  WriteText(7, 13, colour, "Sequence/Value To Locate :");
  WriteText(7, 14, colour, "PRESS: <ENTER> To Continue, <ESC> To Abort Locate");
  return window;
}

// The value entry, again after an invalid logical value; false when the
// user gave no value (ESC, or nothing typed).
bool AskForValue(const BrowseColumn& column) {
  for (;;) {
    if (column.width == 0 || EnterValue(column) == EditEscape) return false;
    if (LocateValue.text[0] == 0) return false;
    if (ConvertValue(column)) return true;
    (void)MessageBox(ErrorBoxTitle, "Invalid Entry For Logic Field Type");
  }
}

// Type C: the field in capitals, up to its first zero byte, contains the
// value (empty matches all).  The value is in capitals already and holds no
// zero byte, so only its first byte is searched for, and a comparison that
// meets a zero byte fails.
bool TextContains(const unsigned char* field, size_t inside) {
  size_t m = LocateValue.length;
  if (m == 0) return true;
  const unsigned char* value = reinterpret_cast<const unsigned char*>(LocateValue.text);
  const unsigned char* end = field + inside;
  for (const unsigned char* at = FindZeroOrFirst(field, end, value[0]); at < end && *at != 0;
       at = FindZeroOrFirst(at + 1, end, value[0])) {
    if (size_t(end - at) < m) return false;
    size_t k = 1;
    while (k < m && CapitalOf(at[k]) == value[k]) ++k;
    if (k == m) return true;
  }
  return false;
}

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Type D: the stored 8 bytes equal the value's (a shorter value never
// matches); with any century, only a stored century of two digits is asked.
bool DateMatches(const unsigned char* field, uint32_t inside) {
  unsigned char stored[8] = {}, wanted[8] = {};
  std::memcpy(stored, field, inside < 8 ? inside : 8);
  std::memcpy(wanted, LocateValue.text, LocateValue.length);
  if (!LocateValue.anyCentury) return std::memcmp(stored, wanted, 8) == 0;
  return IsDigit(stored[0]) && IsDigit(stored[1]) && std::memcmp(stored + 2, wanted + 2, 6) == 0;
}

// Whether the field of a column in a record matches the value.
bool FieldMatches(const BrowseColumn& column, const unsigned char* record) {
  uint32_t inside = ColumnBytesInRecord(column);
  const unsigned char* field = record + (inside > 0 ? column.recordOffset : 0);
  if (IsDecodedColumn(column)) return DecodedMatches(column, record);
  if (column.type == 'C') return TextContains(field, inside);
  size_t length = inside > 0 ? strnlen(reinterpret_cast<const char*>(field), inside) : 0;
  switch (column.type) {
    case 'D': return DateMatches(field, inside);
    case 'L': {
      unsigned char c = length > 0 ? field[0] : 0;
      if (LocateValue.text[0] == 'T') return c == 'T' || c == 't' || c == 'Y' || c == 'y';
      if (LocateValue.text[0] == 'F')
        return c == 'F' || c == 'f' || c == 'N' || c == 'n' || c == ' ';
      return c == '?';
    }
    case 'N':
    case 'F':
      return ReadLeadingDecimal(reinterpret_cast<const char*>(field), length) == LocateValue.number;
    default: return false;
  }
}

// A match is shown on the top row; true when the user holds it with N.
bool HoldMatch(uint32_t n) {
  CurrentRecordNumber = n;
  (void)ReadBrowseRecord(n);
  DrawBrowsePage(n, SlotAttribute(BrowseWindowHighlighted));
  unsigned char answer = MessageBox(" CONTINUE? ", "Continue Locate? (Y/N) :");
  return (answer | 0x20) == 'n';
}

// Walks from..thru; the cursor ends on a held match or on the saved record.
void Search(const BrowseColumn& column, uint32_t from, uint32_t thru) {
  int window = OpenWindow(0, 20, 31, 4, SlotForeground(SpecialWindow),
                          SlotBackground(SpecialWindow), " LOCATE RUNNING ");
  WriteText(2, 21, SlotAttribute(SpecialWindow), "Record #:");
  WriteText(2, 22, SlotAttribute(SpecialWindow), "PRESS: <ESC> To Stop Locate");
  uint32_t saved = CurrentRecordNumber;
  uint32_t step = ProgressInterval(Structure.Header.recordCount);
  bool held = false;
  for (uint64_t n = from; n <= thru && !held; ++n) {
    n = ScanForMatch(column, static_cast<uint32_t>(n), thru, step);
    if (n == 0) break;
    held = HoldMatch(static_cast<uint32_t>(n));
  }
  CloseWindow(window);
  if (held) return;
  CurrentRecordNumber = saved;
  DrawBrowsePage(saved, SlotAttribute(BrowseWindowHighlighted));
}

}  // namespace

// Converts a typed value for a column as the value entry does.
bool SetLocateValue(const BrowseColumn& column, const char* typed) {
  const uint32_t width = ColumnTextWidth(column);
  std::memset(LocateValue.text, 0, width + 1u);
  std::memcpy(LocateValue.text, typed, strnlen(typed, width));
  return ConvertValue(column);
}

namespace {

// The running record number in the LOCATE RUNNING window.
void ShowLocateCounter(uint32_t record) {
  WriteText(12, 21, SlotAttribute(SpecialWindowHighlighted), FormatScratch("%lu", static_cast<unsigned long>(record)));
}

// A search under way: the column, the probe of a character value, and the match.
struct LocateJob {
  const BrowseColumn* column;
  TextProbe probe;  // of a character value
  bool probed;      // a character value not empty: fields are passed by the probe first
  uint32_t at;      // bytes from the record's start to the field
  uint32_t inside;  // bytes of the field inside the record
  uint32_t found;   // the matching record, 0 before
  bool whole;       // the last record looked at came whole from the file
};

// The scan's step: the first record of the run whose field matches ends it.
// Fields that cannot hold a character value are passed by its probe.
bool LookThroughRun(void* context, const RecordRun& run, int64_t* done) {
  LocateJob* job = static_cast<LocateJob*>(context);
  job->whole = run.whole;
  for (int64_t i = 0; i < run.count; ++i) {
    if (job->probed)
      i += FieldsWithoutText(job->probe, run.records + i * run.length + job->at, run.count - i, run.length,
                             job->inside, run.end);
    if (i == run.count) break;
    if (FieldMatches(*job->column, run.records + i * run.length)) {
      job->found = run.first + uint32_t(i);
      *done = i + 1;
      return false;
    }
  }
  *done = run.count;
  return true;
}

}  // namespace

// Record by record from..thru; the records the file holds whole are looked
// at in place in the read-ahead window, any other is read into RecordBuffer
// as ever.  RecordBuffer ends holding the last record looked at.
uint32_t ScanForMatch(const BrowseColumn& column, uint32_t from, uint32_t thru, uint32_t step) {
  const DbfHeader& header = Structure.Header;
  const uint32_t inside = ColumnBytesInRecord(column);
  const bool probed = column.type == 'C' && LocateValue.length > 0 && !IsDecodedColumn(column);
  const unsigned char* value = reinterpret_cast<const unsigned char*>(LocateValue.text);
  LocateJob job = {&column, ProbeOfText(value, probed ? LocateValue.length : 1), probed,
                   inside > 0 ? column.recordOffset : 0, inside, 0, false};
  const TableProgress progress = {ShowLocateCounter, EscapeKeyRead, QuietKeyPolls, TakeQuietKeyPolls};
  RecordScan scan = {TableHandle, header.headerLength, header.recordLength, from, thru, 0, true, true,
                     true, false, ShowBeforeRecord, step, RecordBuffer, &progress, from};
  (void)RunRecordScan(&scan, LookThroughRun, &job);
  if (scan.next > from) RecordInFile = job.whole;
  return job.found;
}

// The L command: field, value, range, then the search.
void LocateRecord() {
  int i = ChooseBrowseField(10, 11);
  if (i < 0 || BrowseColumnTable[i].type == 'M') return;
  const BrowseColumn& column = BrowseColumnTable[i];
  int window = OpenLocateWindow(column);
  SetCursorShape(StartupCursorShape);
  uint32_t from = 0, thru = 0;
  if (AskForValue(column)) {
    from = CurrentRecordNumber;
    thru = Structure.Header.recordCount;
    (void)SelectRecordRange(1, 11, &from, &thru);
  }
  SetCursorShape(HiddenCursor);
  CloseWindow(window);
  if (from == 0) return;
  uint32_t last = LastWholeRecord(TableHandle, Structure.Header);  // what a damaged header claims beyond is not there
  Search(column, from, thru < last ? thru : last);
}
