// The record reports: the single-record dump of the cursor record and the
// multiple-record listing of a record range, both paged under a heading
// and cut to the report line width.
//
// Each line is built in a fixed buffer that nothing can overrun: text that
// would pass its end is dropped, and the line is then cut to the width.
// Bytes a damaged structure places past the record's end read as zero
// bytes, which end the field's text like any zero byte.
#include "reports/recordreport.h"

#include <cstdio>
#include <cstring>

#include "colours/colours.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/decimal.h"
#include "platform/devices.h"
#include "platform/terminal.h"
#include "records/range.h"
#include "records/selection.h"
#include "reports/output.h"
#include "tables/dbf.h"

uint16_t ReportLineCount = 0;
uint16_t ReportPageNumber = 1;
uint16_t ReportHeadingDone = 0;

namespace {

constexpr uint16_t SingleHeadingLines = 7;
constexpr uint16_t MultipleHeadingLines = 5;
constexpr int DashRun = 120;
constexpr size_t RecordBufferBytes = MaxRecordLength + 1;

// Finished lines wait here, every line feed in them CR LF already, and go
// to the report in one write.  Every other write of the report empties it first,
// so nothing changes its order.
struct PendingLines {
  char text[256 * 1024];  // whole lines, each ending in CR LF
  size_t used;           // bytes of text
};
PendingLines Pending = {};

// Writes the waiting lines.
void WritePendingLines() {
  if (Pending.used > 0) WriteReportLines(Pending.text, Pending.used);
  Pending.used = 0;
}

// Text for the report after the waiting lines.
void Emit(const char* text, size_t count) {
  WritePendingLines();
  WriteReportBytes(text, count);
}
void Emit(const char* text) { Emit(text, std::strlen(text)); }

// A report line being built.
struct ReportLine {
  char text[ReportLineBytes];  // the line so far, not terminated
  size_t used;                 // bytes of text, at most ReportLineBytes - 1
};

// Appends bytes, dropping what does not fit.
void Append(ReportLine* line, const char* bytes, size_t count) {
  size_t room = ReportLineBytes - 1 - line->used;
  size_t n = count < room ? count : room;
  std::memcpy(line->text + line->used, bytes, n);
  line->used += n;
}

// Appends count copies of c (as far as they fit).
void AppendRepeated(ReportLine* line, char c, size_t count) {
  size_t room = ReportLineBytes - 1 - line->used;
  size_t n = count < room ? count : room;
  std::memset(line->text + line->used, c, n);
  line->used += n;
}

void AppendBlanks(ReportLine* line, size_t count) { AppendRepeated(line, ' ', count); }

// Appends up to precision bytes of text (ending early at a zero byte),
// padded with blanks to width: printf's "%-*.*s".  Text known to hold no
// zero byte is copied whole without looking.
void AppendField(ReportLine* line, const unsigned char* text, size_t available, size_t width,
                 size_t precision, bool noZeros = false) {
  size_t limit = precision < available ? precision : available;
  const void* zero = limit > 0 && !noZeros ? std::memchr(text, 0, limit) : nullptr;
  size_t n = zero != nullptr ? size_t(static_cast<const unsigned char*>(zero) - text) : limit;
  Append(line, reinterpret_cast<const char*>(text), n);
  if (n < width) AppendBlanks(line, width - n);
}

// Appends a record number right-aligned in seven columns ("%7lu").
void AppendRecordNumber(ReportLine* line, uint32_t n) {
  char digits[DecimalDigitsMax];
  int count = PutDecimal(n, digits);
  if (count < 7) AppendBlanks(line, size_t(7 - count));
  Append(line, digits, size_t(count));
}

// Cuts the line to the report width and queues it with its line end.  A
// line feed inside the line (a byte of a field) goes out as CR LF too, as
// every line feed of the report does.
void WriteCutLine(ReportLine* line) {
  size_t used = line->used < ReportLineWidth ? line->used : ReportLineWidth;
  if (Pending.used + 2 * used + 2 > sizeof Pending.text) WritePendingLines();
  char* out = Pending.text + Pending.used;
  const char* text = line->text;
  const char* end = text + used;
  while (text < end) {
    const void* feed = std::memchr(text, '\n', size_t(end - text));
    size_t n = feed != nullptr ? size_t(static_cast<const char*>(feed) - text) : size_t(end - text);
    std::memcpy(out, text, n);
    out += n;
    text += n;
    if (feed == nullptr) break;
    *out++ = '\r';
    *out++ = '\n';
    ++text;
  }
  *out++ = '\r';
  *out++ = '\n';
  Pending.used = size_t(out - Pending.text);
}

// Bytes of RecordBuffer from offset that belong to the current record.
size_t RecordBytesFrom(uint64_t offset) {
  uint64_t length = Structure.Header.recordLength;
  return offset < length ? size_t(length - offset) : 0;
}

// A rule of the report width in character c, then the given line ends.
void WriteRule(char c, const char* ending) {
  ReportLine line = {};
  AppendRepeated(&line, c, ReportLineWidth);
  Append(&line, ending, std::strlen(ending));
  Emit(line.text, line.used);
}

// "<title> of <file> as of <date and time>" and the page line.
void WriteDumpTitle(const char* title) {
  char when[40];
  FormatReportTime(when, sizeof when);
  // Put together by hand: this heading is written for every page.
  char text[160];
  size_t used = 0;
  const char* const parts[] = {title, " of ", Structure.CurrentTableName, " as of ", when};
  for (const char* part : parts) {
    size_t n = strnlen(part, sizeof text - 1 - used);
    std::memcpy(text + used, part, n);
    used += n;
  }
  Emit(text, used);
}

// True when a key waits and it is ESC (the key is read either way).
bool EscapeRead() {
  if (TakeQuietKeyPoll() || KeyWaiting() == 0) return false;
  unsigned char character = 0, scan = 0;
  ReadKey(&character, &scan);
  return character == KeyEscape;
}

// The heading of a single-record page for record n.
void WriteSingleHeading(uint32_t n) {
  WriteDumpTitle("Single Record Dump");
  char text[80];
  std::snprintf(text, sizeof text, "Record Number %lu of %lu Records\n", static_cast<unsigned long>(n),
                static_cast<unsigned long>(Structure.Header.recordCount));
  Emit(text);
  std::snprintf(text, sizeof text, "Page - %u\n", unsigned(ReportPageNumber));
  Emit(text);
  WriteRule('=', "\n\n");
  Emit("No. Field-Name Field-Data\n");
  ReportLine rule = {};
  for (unsigned i = 0; i < ReportLineWidth; ++i) Append(&rule, (i == 3 || i == 14) ? " " : "-", 1);
  Append(&rule, "\n", 1);
  Emit(rule.text, rule.used);
  ReportHeadingDone = 0xFFFF;
  ReportLineCount = SingleHeadingLines;
  ++ReportPageNumber;
}

// One field line of the single-record report; the field's data starts at offset.
void WriteSingleField(int slot, uint64_t offset) {
  const FieldDescriptor& field = Structure.Descriptors[slot];
  size_t width = FieldLength(field);
  ReportLine line = {};
  char prefix[24];
  int n = std::snprintf(prefix, sizeof prefix, "%3u %-10.10s:", unsigned(slot + 1), field.name);
  Append(&line, prefix, n > 0 ? size_t(n) : 0);
  const unsigned char* data = RecordBuffer + (offset < RecordBufferBytes ? offset : 0);
  AppendField(&line, data, RecordBytesFrom(offset), width, width);
  WriteCutLine(&line);
  ++ReportLineCount;
}

// The column line or the rule line of the multiple-record heading.
void WriteColumnLine(bool rule) {
  static const unsigned char Dashes[DashRun + 1] =
      "------------------------------------------------------------"
      "------------------------------------------------------------";
  ReportLine line = {};
  Append(&line, rule ? "------- - " : "Record# D ", 10);
  for (int i = 0; i < SelectedCount; ++i) {
    const BrowseColumn& column = BrowseColumnTable[i];
    const unsigned char* text = rule ? Dashes : reinterpret_cast<const unsigned char*>(column.name);
    size_t available = rule ? DashRun : sizeof column.name;
    AppendField(&line, text, available, column.displayWidth, column.displayWidth);
    Append(&line, " ", 1);
  }
  WriteCutLine(&line);
}

// The multiple-record heading; false when ESC was pressed.
bool WriteMultipleHeading() {
  WriteDumpTitle("Selected Record Dump");
  char text[40];
  std::snprintf(text, sizeof text, "Page - %u\n", unsigned(ReportPageNumber));
  Emit(text);
  WriteRule('=', "\n\n");
  WriteColumnLine(false);
  WriteColumnLine(true);
  ReportHeadingDone = 0xFFFF;
  ReportLineCount = MultipleHeadingLines;
  ++ReportPageNumber;
  return !EscapeRead();
}

// Appends one column of a record; noZeros when the record holds no zero byte.
void AppendColumn(ReportLine* line, const BrowseColumn& column, const unsigned char* record,
                  bool noZeros) {
  size_t available = ColumnBytesInRecord(column);
  const unsigned char* data = available > 0 ? record + column.recordOffset : record;
  if (column.type == 'D') {
    unsigned char stored[8] = {};
    std::memcpy(stored, data, available < 8 ? available : 8);
    const unsigned char shown[8] = {stored[4], stored[5], '/', stored[6], stored[7], '/',
                                    stored[2], stored[3]};
    AppendField(line, shown, sizeof shown, column.displayWidth, column.width);
  } else if (column.type == 'C' || column.type == 'L' || column.type == 'M' ||
             IsNumberType(column.type)) {
    AppendField(line, data, available, column.displayWidth, column.width, noZeros);
  } else {
    return;
  }
  Append(line, " ", 1);
}

constexpr size_t BlockBytes = 16;
constexpr char Blanks[BlockBytes + 1] = "                ";

// One column of the listing as a record without zero bytes shows it:
// copied bytes, then blanks to the column's width and one more.
struct ColumnCopy {
  uint32_t offset;  // bytes from the record's start
  uint32_t copied;  // bytes copied (a date's shown bytes)
  uint32_t width;   // columns in all, the blank after them included
  bool date;        // YYYYMMDD shown as MM/DD/YY
  bool inBlocks;    // the copied bytes rounded up to 16 still lie inside the record
};
struct ListingPlan {
  ColumnCopy columns[BrowseColumnCapacity];
  int count;
  bool usable;  // every column can be copied so and the line fits ReportLineBytes
};
ListingPlan Plan = {};

// The columns of the listing for records holding no zero byte; a column
// the record holds only in part, or a line too long, leaves it unusable.
void PlanListing() {
  Plan.count = 0;
  Plan.usable = true;
  size_t length = 10;
  for (int i = 0; i < SelectedCount; ++i) {
    const BrowseColumn& column = BrowseColumnTable[i];
    uint32_t available = ColumnBytesInRecord(column);
    bool date = column.type == 'D';
    if (!date && column.type != 'C' && column.type != 'L' && column.type != 'M' &&
        !IsNumberType(column.type)) {
      continue;  // shows nothing, not even its blank
    }
    if ((date && available < 8) || (!date && available == 0)) Plan.usable = false;
    uint32_t text = date ? 8 : available;
    uint32_t copied = text < column.width ? text : column.width;
    uint32_t width = (copied > column.displayWidth ? copied : column.displayWidth) + 1u;
    uint64_t blocksEnd = uint64_t(column.recordOffset) + (copied + BlockBytes - 1) / BlockBytes * BlockBytes;
    bool inBlocks = !date && blocksEnd <= Structure.Header.recordLength;
    Plan.columns[Plan.count++] = {column.recordOffset, copied, width, date, inBlocks};
    length += width;
  }
  if (length >= ReportLineBytes) Plan.usable = false;
}

constexpr uint32_t MaxSevenDigits = 9999999;  // a longer record number widens its column

// Copies bytes 16 at a time, count rounded up: fixed-size copies the
// compiler makes inline, where a call per column cost more than the copy.
inline void CopyBlocks(char* out, const void* from, size_t count) {
  const char* in = static_cast<const char*>(from);
  for (size_t i = 0; i < count; i += BlockBytes) std::memcpy(out + i, in + i, BlockBytes);
}

// Blanks 16 at a time, count rounded up.
inline void FillBlanks(char* out, size_t count) {
  for (size_t i = 0; i < count; i += BlockBytes) std::memcpy(out + i, Blanks, BlockBytes);
}

// The line of a record holding no zero byte and no line feed, built in the
// waiting block.
void QueueCopiedLine(uint32_t n, const unsigned char* record) {
  // Columns are written in whole blocks: up to a block past the line's end.
  if (Pending.used + ReportLineBytes + 2 + BlockBytes > sizeof Pending.text) WritePendingLines();
  char* start = Pending.text + Pending.used;
  char* out = start + 7;
  for (int i = 0; i < 7; ++i, n /= 10) *--out = i > 0 && n == 0 ? ' ' : char('0' + n % 10);
  out = start + 7;
  std::memcpy(out, record[0] == '*' ? " Y " : " N ", 3);
  out += 3;
  for (int i = 0; i < Plan.count; ++i) {
    const ColumnCopy& column = Plan.columns[i];
    const unsigned char* data = record + column.offset;
    if (column.date) {
      const char shown[8] = {char(data[4]), char(data[5]), '/', char(data[6]), char(data[7]), '/',
                             char(data[2]), char(data[3])};
      std::memcpy(out, shown, sizeof shown);  // bytes past copied are blanked below
    } else if (column.inBlocks) {
      CopyBlocks(out, data, column.copied);
    } else {
      std::memcpy(out, data, column.copied);
    }
    // The blanks in whole blocks too; the next column writes over the rest.
    FillBlanks(out + column.copied, column.width - column.copied);
    out += column.width;
  }
  size_t used = size_t(out - start);
  if (used > ReportLineWidth) used = ReportLineWidth;
  start[used++] = '\r';
  start[used++] = '\n';
  Pending.used += used;
}

// The line of record n; false when the report stops.
bool WriteRecordLine(uint32_t n, const unsigned char* record) {
  if (ReportHeadingDone == 0 && !WriteMultipleHeading()) return false;
  if (ReportLineCount > ReportPageLength) {
    Emit("\f");
    if (!WriteMultipleHeading()) return false;
  }
  size_t length = Structure.Header.recordLength;
  bool plain = !HoldsZeroOrLineFeed(record, length);
  bool noZeros = plain || std::memchr(record, 0, length) == nullptr;
  if (plain && Plan.usable && n <= MaxSevenDigits) {
    QueueCopiedLine(n, record);
  } else {
    ReportLine line;
    line.used = 0;
    AppendRecordNumber(&line, n);
    Append(&line, record[0] == '*' ? " Y " : " N ", 3);
    for (int i = 0; i < SelectedCount; ++i)
      AppendColumn(&line, BrowseColumnTable[i], record, noZeros);
    WriteCutLine(&line);
  }
  ++ReportLineCount;
  return !EscapeRead();
}

// The lines of records from..thru; those the file holds whole are taken
// in place from the read-ahead window, any other is read into
// RecordBuffer as ever.
void WriteRecordLines(uint32_t from, uint32_t thru) {
  const DbfHeader& header = Structure.Header;
  for (uint64_t n = from; n <= thru;) {
    const unsigned char* records = nullptr;
    int64_t count = ReadRecordsInPlace(TableHandle, header.recordLength, int64_t(n), header.headerLength,
                                       static_cast<uint32_t>(thru - n + 1), &records);
    if (count <= 0) {
      (void)ReadBrowseRecord(static_cast<uint32_t>(n));
      if (!WriteRecordLine(static_cast<uint32_t>(n), RecordBuffer)) return;
      ++n;
      continue;
    }
    for (int64_t i = 0; i < count; ++i, ++n)
      if (!WriteRecordLine(static_cast<uint32_t>(n), records + i * header.recordLength)) return;
  }
}

// Resets the page counters at the start of a report.
void StartReportPages() {
  ReportLineCount = 0;
  ReportHeadingDone = 0;
  ReportPageNumber = 1;
}

// Sixteen bytes side by side; the compiler's vector operations work on
// all of them at once.
typedef unsigned char SixteenBytes __attribute__((vector_size(16)));

// 0FFh in each byte of the sixteen at bytes that is a zero byte or a line feed.
SixteenBytes ZeroOrLineFeedAt(const unsigned char* bytes) {
  SixteenBytes v;
  std::memcpy(&v, bytes, sizeof v);
  return SixteenBytes(v == 0) | SixteenBytes(v == '\n');
}

}  // namespace

// Sixteen bytes at a time, the last sixteen ending at the end.
bool HoldsZeroOrLineFeed(const unsigned char* bytes, size_t count) {
  constexpr size_t Step = sizeof(SixteenBytes);
  if (count < Step) {
    for (size_t i = 0; i < count; ++i)
      if (bytes[i] == 0 || bytes[i] == '\n') return true;
    return false;
  }
  SixteenBytes found = ZeroOrLineFeedAt(bytes + count - Step);
  for (size_t i = 0; i + Step <= count; i += Step) found |= ZeroOrLineFeedAt(bytes + i);
  uint64_t halves[2];
  std::memcpy(halves, &found, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

void SingleRecordReport() {
  ReportStream = ReportOpen("LPT1");
  if (ReportStream < 0) {
    ShowPrinterNotAvailable(0);
    return;
  }
  StartReportPages();
  WriteSingleHeading(CurrentRecordNumber);
  uint64_t offset = 1;
  int fields = CountLayoutFields();
  for (int slot = 0; slot < fields; ++slot) {
    if (ReportLineCount > ReportPageLength) {
      Emit("\f");
      WriteSingleHeading(CurrentRecordNumber);
    }
    WriteSingleField(slot, offset);
    offset += FieldLength(Structure.Descriptors[slot]);
  }
  WritePendingLines();
  (void)FinishReport("LPT1");
}

void MultipleRecordReport() {
  uint32_t from = CurrentRecordNumber, thru = CurrentRecordNumber;
  (void)SelectRecordRange(1, 21, &from, &thru);
  if (SelectOutputDevice() == 0) return;
  if (from == 0 || thru == 0) return;
  if (!OpenReport(OutputDeviceName)) return;
  StartReportPages();
  PlanListing();
  WriteRecordLines(from, thru);
  WritePendingLines();
  (void)ReadBrowseRecord(CurrentRecordNumber);
  (void)FinishReport(OutputDeviceName);
}

void PrintRecordReport() {
  int window = OpenWindow(1, 21, 55, 3, SlotForeground(SpecialWindow),
                          SlotBackground(SpecialWindow), " REPORT TYPE ");
  WriteText(3, 22, SlotAttribute(SpecialWindow), "Print <S>ingle or <M>ultiple Record Report? (S/M) ");
  unsigned char character = 0, scan = 0;
  ReadKey(&character, &scan);
  if (window > 0) CloseWindow(window);
  if (character == 'S' || character == 's') SingleRecordReport();
  else if (character == 'M' || character == 'm') MultipleRecordReport();
}
