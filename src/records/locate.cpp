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
  std::memset(LocateValue.text, 0, column.width + 1u);
  // The value is compared with the stored bytes: it is typed in the table's code page.
  SetTableText(true);
  int result = column.width <= LongEntryWidth
                   ? EditField(34, 13, column.width, LocateValue.text, foreground, background)
                   : EditLongField(SlotAttribute(SpecialWindowHighlighted), 34, 73, 13,
                                   LongEntryWidth, column.width, LocateValue.text);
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
    TypedDateToStored(LocateValue.text, -1, stored);
    std::memcpy(LocateValue.text, stored, sizeof stored);
  }
  LocateValue.text[8] = 0;
}

// Converts the typed value by the field's type; false when a logical value
// is not one of the accepted letters.
bool ConvertValue(const BrowseColumn& column) {
  LocateValue.text[column.width] = 0;
  TrimTrailingBlanks(LocateValue.text);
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

constexpr int LocateNameColumn = 28;  // after "Searching In Field: [" at column 7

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

// The key polls still to come that find no key (see TakeQuietKeyPoll).
int64_t QuietPolls() { return TerminalQuietPolls > 0 ? TerminalQuietPolls : 0; }

// Takes count of the quiet polls at once, as count calls of
// TakeQuietKeyPoll would.
void TakeQuietPolls(int64_t count) {
  sig_atomic_t left = TerminalQuietPolls;
  TerminalQuietPolls = left > count ? sig_atomic_t(left - count) : 0;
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

// True when ESC was pressed; other keys typed during the search are dropped.
bool EscapePressed() {
  if (TakeQuietKeyPoll() || !KeyWaiting()) return false;
  unsigned char character = 0, scan = 0;
  ReadKey(&character, &scan);
  return character == KeyEscape;
}

// Walks from..thru; the cursor ends on a held match or on the saved record.
void Search(const BrowseColumn& column, uint32_t from, uint32_t thru) {
  int window = OpenWindow(0, 20, 31, 4, SlotForeground(SpecialWindow),
                          SlotBackground(SpecialWindow), " LOCATE RUNNING ");
  WriteText(2, 21, SlotAttribute(SpecialWindow), "Record #:");
  WriteText(2, 22, SlotAttribute(SpecialWindow), "PRESS: <ESC> To Stop Locate");
  uint32_t saved = CurrentRecordNumber;
  uint32_t step = LocateCounterStep(Structure.Header.recordCount);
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

// How often the running record number is shown, by the table's size.
uint32_t LocateCounterStep(uint32_t count) {
  if (count <= 1000) return 1;
  if (count <= 5000) return 50;
  if (count <= 10000) return 100;
  if (count <= 50000) return 500;
  return 1000;
}

// Converts a typed value for a column as the value entry does.
bool SetLocateValue(const BrowseColumn& column, const char* typed) {
  std::memset(LocateValue.text, 0, column.width + 1u);
  std::memcpy(LocateValue.text, typed, strnlen(typed, column.width));
  return ConvertValue(column);
}

// One record: the counter drawn when shown, the field compared; true for a match.
bool LookAtRecord(const BrowseColumn& column, uint64_t n, const unsigned char* record, bool shown) {
  if (shown) {
    WriteText(12, 21, SlotAttribute(SpecialWindowHighlighted),
              FormatScratch("%llu", static_cast<unsigned long long>(n)));
  }
  return FieldMatches(column, record);
}

// A record looked at in place becomes the one in RecordBuffer, as reading it would make it.
void KeepRecord(const unsigned char* record) {
  std::memcpy(RecordBuffer, record, Structure.Header.recordLength);
  RecordInFile = true;
}

// Record by record from..thru; the records the file holds whole are looked
// at in place in the read-ahead window, any other is read into RecordBuffer
// as ever.  RecordBuffer ends holding the last record looked at.
uint32_t ScanForMatch(const BrowseColumn& column, uint32_t from, uint32_t thru, uint32_t step) {
  const DbfHeader& header = Structure.Header;
  // The counter shows the multiples of step; the next one is kept rather
  // than a division made for every record.
  uint64_t nextShown = (uint64_t(from) + step - 1) / step * step;
  for (uint64_t n = from; n <= thru;) {
    const unsigned char* records = nullptr;
    int64_t count = ReadRecordsInPlace(TableHandle, header.recordLength, int64_t(n), header.headerLength,
                                       static_cast<uint32_t>(thru - n + 1), &records);
    if (count <= 0) {
      if (EscapePressed()) return 0;
      (void)ReadBrowseRecord(static_cast<uint32_t>(n));
      bool shown = n == nextShown;
      if (shown) nextShown += step;
      if (LookAtRecord(column, n, RecordBuffer, shown)) return static_cast<uint32_t>(n);
      ++n;
      continue;
    }
    // A character field, the usual search, is compared here, record after
    // record, with the field's place worked out once.
    const bool text = column.type == 'C';
    const uint32_t inside = ColumnBytesInRecord(column);
    const uint32_t at = inside > 0 ? column.recordOffset : 0;
    // An empty value is held by every field; the probe is for the others.
    const bool probed = text && LocateValue.length > 0;
    const TextProbe probe = ProbeOfText(reinterpret_cast<const unsigned char*>(LocateValue.text), probed ? LocateValue.length : 1);
    const uint32_t length = header.recordLength;
    const unsigned char* record = records;
    const unsigned char* end = records + count * length;
    for (int64_t i = 0; i < count; ++i, ++n, record += length) {
      if (probed) {
        // While the polls are quiet and the counter is not due, the records
        // that cannot hold the value pass in a run, their polls taken together.
        int64_t most = std::min({count - i, int64_t(nextShown - n), QuietPolls()});
        int64_t passed = most > 0 ? FieldsWithoutText(probe, record + at, most, length, inside, end) : 0;
        if (passed > 0) {
          TakeQuietPolls(passed);
          i += passed;
          n += passed;
          record += passed * length;
          if (i == count) {
            KeepRecord(record - length);
            break;
          }
        }
      }
      if (EscapePressed()) return 0;
      bool shown = n == nextShown;
      if (shown) nextShown += step;
      if (text && !shown ? (!probed || FieldsWithoutText(probe, record + at, 1, length, inside, end) == 0) &&
                               TextContains(record + at, inside)
                         : LookAtRecord(column, n, record, shown)) {
        KeepRecord(record);
        return static_cast<uint32_t>(n);
      }
      // The last of the run stays for ESC at the next one to leave behind.
      if (i + 1 == count) KeepRecord(record);
    }
  }
  return 0;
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
  Search(column, from, thru);
}
