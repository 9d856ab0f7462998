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
#include "platform/kernels.h"
#include "platform/terminal.h"
#include "records/memotext.h"
#include "records/range.h"
#include "records/selection.h"
#include "reports/output.h"
#include "tables/dbf.h"
#include "tables/memo.h"
#include "tables/tablefit.h"
#include "tables/scan.h"

uint16_t ReportLineCount = 0;
uint16_t ReportPageNumber = 1;
uint16_t ReportHeadingDone = 0;

namespace {

constexpr uint16_t SingleHeadingLines = 7;
constexpr uint16_t MultipleHeadingLines = 5;
constexpr int DashRun = 120;
constexpr size_t RecordBufferBytes = MaxRecordLength + 1;

// Room past a block for what one queuing adds: a line of at most
// ReportLineBytes, its line feeds doubled, and the sixteen bytes a copied
// line may write past its end.
static_assert(2 * ReportLineBytes + 64 <= ReportRoomBytes, "a queued line fits past a block");

// Everything the report writes goes straight into the report stream's
// pending block, every line feed in it CR LF already; the stream is told
// where the text ends once a block is whole and when the report ends.
struct PendingLines {
  char* out;       // where the next text goes
  char* blockEnd;  // where the stream's block ends
};
PendingLines Pending = {nullptr, nullptr};

// Starts the report's text where the stream's pending text ends.
void StartPendingLines() { Pending.out = ReportPending(ReportStream, &Pending.blockEnd); }

// Tells the stream where the text ends once a whole block waits.
void SendWholeBlock() {
  if (Pending.out >= Pending.blockEnd) Pending.out = ReportPutEnd(ReportStream, Pending.out, &Pending.blockEnd);
}

// Tells the stream where the report's text ends.
void WritePendingLines() {
  (void)ReportPutEnd(ReportStream, Pending.out, &Pending.blockEnd);
  Pending = {nullptr, nullptr};
}

// Text for the report, line feeds becoming CR LF.
void Emit(const char* text, size_t count) {
  while (count > 0) {
    size_t n = count < ReportLineBytes ? count : ReportLineBytes;
    Pending.out = PutCrLfText(Pending.out, text, n);
    SendWholeBlock();
    text += n;
    count -= n;
  }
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

// Cuts the line to the report width and puts it with its line end.  A
// line feed inside the line (a byte of a field) goes out as CR LF too, as
// every line feed of the report does.
char* PutCutLine(char* out, const ReportLine& line) {
  size_t used = line.used < ReportLineWidth ? line.used : ReportLineWidth;
  out = PutCrLfText(out, line.text, used);
  *out++ = '\r';
  *out++ = '\n';
  return out;
}
void WriteCutLine(const ReportLine& line) {
  Pending.out = PutCutLine(Pending.out, line);
  SendWholeBlock();
}

// Bytes of RecordBuffer from offset that belong to the current record.
size_t RecordBytesFrom(uint64_t offset) {
  uint64_t length = Structure.Header.recordLength;
  return offset < length ? size_t(length - offset) : 0;
}

// A rule of the report width in character c, then the given line ends,
// put at out as the report has it; the end.
char* PutRule(char* out, char c, const char* ending) {
  ReportLine line = {};
  AppendRepeated(&line, c, ReportLineWidth);
  Append(&line, ending, std::strlen(ending));
  return PutCrLfText(out, line.text, line.used);
}
void WriteRule(char c, const char* ending) {
  Pending.out = PutRule(Pending.out, c, ending);
  SendWholeBlock();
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

// The listing's stop test: ESC, the terminal's quiet polls taken first.
constexpr TableProgress EscapeStops = {nullptr, EscapeKeyRead, QuietKeyPolls, TakeQuietKeyPolls};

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
  const FieldPlace& place = BrowseValueLayout.places[slot];
  if (slot < BrowseValueLayout.fieldCount &&
      (place.nullBit != NoFlagBit || !IsStoredAsText(field, BrowseValueLayout.dialect))) {
    char text[MaxRecordLength + 2];
    int length = FormatFieldValue(BrowseValueLayout, slot, RecordBuffer, Structure.Header.recordLength, text,
                                  sizeof text);
    size_t shown = FieldTextWidth(field, BrowseValueLayout.dialect);
    AppendField(&line, reinterpret_cast<const unsigned char*>(text), size_t(length), shown, shown);
  } else {
    AppendField(&line, data, RecordBytesFrom(offset), width, width);
  }
  WriteCutLine(line);
  ++ReportLineCount;
}

// The column line or the rule line of the multiple-record heading, put at
// out; the end.
char* PutColumnLine(char* out, bool rule) {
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
  return PutCutLine(out, line);
}

// What follows the page line in every heading of the listing, as the
// report has it: the double rule, the column line and the dashes.  It
// depends only on the selection and the line width, so a report makes it
// once instead of at every page.
struct HeadingTail {
  char text[4 * ReportLineBytes];
  size_t used;
};
HeadingTail Tail = {};

void MakeHeadingTail() {
  char* out = PutRule(Tail.text, '=', "\n\n");
  out = PutColumnLine(out, false);
  out = PutColumnLine(out, true);
  Tail.used = size_t(out - Tail.text);
}

// The multiple-record heading; false when ESC was pressed.
bool WriteMultipleHeading() {
  WriteDumpTitle("Selected Record Dump");
  char text[40] = "Page - ";
  size_t used = 7;
  used += size_t(PutDecimal(ReportPageNumber, text + used));
  text[used++] = '\n';
  Emit(text, used);
  std::memcpy(Pending.out, Tail.text, Tail.used);
  Pending.out += Tail.used;
  SendWholeBlock();
  ReportHeadingDone = 0xFFFF;
  ReportLineCount = MultipleHeadingLines;
  ++ReportPageNumber;
  return !TableStopRequested(&EscapeStops);
}

// Appends one column of a record; noZeros when the record holds no zero byte.
void AppendColumn(ReportLine* line, const BrowseColumn& column, const unsigned char* record,
                  bool noZeros) {
  size_t available = ColumnBytesInRecord(column);
  const unsigned char* data = available > 0 ? record + column.recordOffset : record;
  if (IsDecodedColumn(column)) {
    char text[MaxRecordLength + 2];
    FormatColumnText(column, record, text, sizeof text);
    AppendField(line, reinterpret_cast<const unsigned char*>(text), std::strlen(text), column.displayWidth,
                ColumnTextWidth(column));
  } else if (column.type == 'D') {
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

constexpr size_t BlockBytes = SixteenStep;
constexpr unsigned char Blanks[BlockBytes + 1] = "                ";

// Sixteen bytes of a line or of a record.
inline void StoreSixteen(char* to, SixteenBytes v) { std::memcpy(to, &v, sizeof v); }

// The listing's line of a record holding no zero byte and no line feed is
// built by a plan made once a report.  First come the blocks, left to
// right, each sixteen bytes of the record or sixteen blanks at its place
// in the line; a block may write past what it owns, and the next one
// writes over that.  Then the pieces that are not whole blocks: a date's
// eight shown bytes, and the bytes of a column the record ends inside.
// Each writes only what it owns, so it can come last.  What passes the
// line's end is never sent.
struct LineBlock {
  uint32_t from;  // bytes from the start of the record, or of Blanks
  uint16_t to;    // bytes from the line's start
  uint16_t blank; // 1: from Blanks
};
struct LinePiece {
  uint32_t from;   // bytes from the record's start
  uint16_t to;     // bytes from the line's start
  uint16_t count;  // bytes copied; 0: a date shown as MM/DD/YY
};
constexpr int LineBlockCapacity = 2 * int(ReportLineBytes / BlockBytes) + 2 * BrowseColumnCapacity;
struct ListingPlan {
  LineBlock blocks[LineBlockCapacity];
  LinePiece pieces[BrowseColumnCapacity];
  int blockCount;
  int pieceCount;
  size_t lineBytes;  // the line cut to the report width, without its line end
  bool usable;       // every column can be copied so and the line fits ReportLineBytes
};
ListingPlan Plan = {};

// Blocks and pieces of the plan, unless they start where the line is cut.
void AddBlock(size_t to, uint32_t from, bool blank) {
  if (to >= ReportLineWidth) return;
  if (Plan.blockCount == LineBlockCapacity) Plan.usable = false;
  else Plan.blocks[Plan.blockCount++] = {from, uint16_t(to), uint16_t(blank ? 1 : 0)};
}
void AddPiece(size_t to, uint32_t from, size_t count) {
  if (to < ReportLineWidth) Plan.pieces[Plan.pieceCount++] = {from, uint16_t(to), uint16_t(count)};
}

// The plan of the listing for records holding no zero byte; a column the
// record holds only in part, or a line too long, leaves it unusable.
void PlanListing() {
  Plan.blockCount = 0;
  Plan.pieceCount = 0;
  Plan.usable = true;
  size_t length = 10;  // the record number and the deletion mark
  for (int i = 0; i < SelectedCount; ++i) {
    const BrowseColumn& column = BrowseColumnTable[i];
    uint32_t available = ColumnBytesInRecord(column);
    // Decoded texts are made record by record.
    if (IsDecodedColumn(column)) Plan.usable = false;
    bool date = column.type == 'D';
    if (!date && column.type != 'C' && column.type != 'L' && column.type != 'M' &&
        !IsNumberType(column.type)) {
      continue;  // shows nothing, not even its blank
    }
    if ((date && available < 8) || (!date && available == 0)) Plan.usable = false;
    uint32_t text = date ? 8 : available;
    uint32_t copied = text < column.width ? text : column.width;
    uint32_t width = (copied > column.displayWidth ? copied : column.displayWidth) + 1u;
    if (length + width >= ReportLineBytes) {
      Plan.usable = false;
      break;
    }
    uint64_t blocksEnd = uint64_t(column.recordOffset) + (copied + BlockBytes - 1) / BlockBytes * BlockBytes;
    if (date) {
      AddPiece(length, column.recordOffset, 0);
    } else if (blocksEnd <= Structure.Header.recordLength) {
      for (uint32_t k = 0; k < copied; k += BlockBytes) AddBlock(length + k, column.recordOffset + k, false);
    } else {
      size_t room = length < ReportLineWidth ? ReportLineWidth - length : 0;
      AddPiece(length, column.recordOffset, copied < room ? copied : room);
    }
    for (uint32_t k = copied; k < width; k += BlockBytes) AddBlock(length + k, 0, true);
    length += width;
  }
  if (length >= ReportLineBytes) Plan.usable = false;
  Plan.lineBytes = length < ReportLineWidth ? length : ReportLineWidth;
  MakeHeadingTail();
}

constexpr uint32_t MaxSevenDigits = 9999999;  // a longer record number widens its column

// A record number as the listing shows it, right-aligned in seven columns
// and a blank: the eight bytes in the order they are stored, held in a
// register and counted up there from one record to the next.  (Counted up
// in memory a byte at a time, the next line's eight-byte read of it waited
// for the byte's store on every record.)
using ShownNumber = uint64_t;

// The shift that brings column i (0-7) of a ShownNumber to the lowest byte.
constexpr int ColumnShift(int i) { return __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 56 - 8 * i : 8 * i; }

ShownNumber ShowNumber(uint32_t n) {
  char text[8];
  std::memset(text, ' ', sizeof text);
  for (int i = 6; i >= 0 && (i == 6 || n != 0); --i, n /= 10) text[i] = char('0' + n % 10);
  ShownNumber number;
  std::memcpy(&number, text, sizeof number);
  return number;
}

// The number one more.  Seven nines give seven zeros: the listing shows
// no longer number this way.
inline ShownNumber CountUp(ShownNumber number) {
  for (int i = 6; i >= 0; --i) {
    const int shift = ColumnShift(i);
    const unsigned c = unsigned(number >> shift) & 0xFF;
    if (c == ' ') return number + (uint64_t('1' - ' ') << shift);
    if (c != '9') return number + (uint64_t(1) << shift);
    number -= uint64_t('9' - '0') << shift;  // 9 becomes 0, carry to the left
  }
  return number;
}

// Puts the line of a record holding no zero byte and no line feed at out,
// with its line end; the end.  Blocks may write up to sixteen bytes past
// the line's end.
inline char* PutCopiedLine(char* out, ShownNumber number, const unsigned char* record) {
  std::memcpy(out, &number, sizeof number);
  out[8] = record[0] == '*' ? 'Y' : 'N';
  out[9] = ' ';
  const unsigned char* const sources[2] = {record, Blanks};
  const LineBlock* blocks = Plan.blocks;
  for (int i = 0, count = Plan.blockCount; i < count; ++i)
    StoreSixteen(out + blocks[i].to, LoadSixteen(sources[blocks[i].blank] + blocks[i].from));
  for (int i = 0, count = Plan.pieceCount; i < count; ++i) {
    const LinePiece& piece = Plan.pieces[i];
    const unsigned char* data = record + piece.from;
    if (piece.count == 0) {
      const char shown[8] = {char(data[4]), char(data[5]), '/', char(data[6]), char(data[7]), '/',
                             char(data[2]), char(data[3])};
      std::memcpy(out + piece.to, shown, sizeof shown);
    } else {
      std::memcpy(out + piece.to, data, piece.count);
    }
  }
  out += Plan.lineBytes;
  out[0] = '\r';
  out[1] = '\n';
  return out + 2;
}

// A new page's heading when one is due; false when the report stops.
bool StartPageIfDue() {
  if (ReportHeadingDone == 0) return WriteMultipleHeading();
  if (ReportLineCount <= ReportPageLength) return true;
  Emit("\f");
  return WriteMultipleHeading();
}

// The line of record n, column by column where the plan cannot copy it.
void WriteRecordLine(uint32_t n, const unsigned char* record) {
  size_t length = Structure.Header.recordLength;
  bool plain = !HoldsZeroOrLineFeed(record, length);
  bool noZeros = plain || std::memchr(record, 0, length) == nullptr;
  if (plain && Plan.usable && n <= MaxSevenDigits) {
    Pending.out = PutCopiedLine(Pending.out, ShowNumber(n), record);
    SendWholeBlock();
  } else {
    ReportLine line;
    line.used = 0;
    AppendRecordNumber(&line, n);
    Append(&line, record[0] == '*' ? " Y " : " N ", 3);
    for (int i = 0; i < SelectedCount; ++i) AppendColumn(&line, BrowseColumnTable[i], record, noZeros);
    WriteCutLine(line);
  }
  ++ReportLineCount;
}

// The lines of the count records from records on, numbered from n, as
// WriteRecordLine writes them, while each is copied by the plan within the
// current page; the number of records done.
int64_t QueueCopiedLines(uint32_t n, const unsigned char* records, int64_t count) {
  if (!Plan.usable || n > MaxSevenDigits) return 0;
  const size_t length = Structure.Header.recordLength;
  int64_t most = int64_t(ReportPageLength) + 1 - int64_t(ReportLineCount);  // lines the page still takes
  if (int64_t(MaxSevenDigits - n) + 1 < most) most = int64_t(MaxSevenDigits - n) + 1;
  if (count < most) most = count;
  ShownNumber number = ShowNumber(n);
  int64_t done = 0;
  char* out = Pending.out;
  for (; done < most && !HoldsZeroOrLineFeed(records + done * int64_t(length), length); ++done) {
    out = PutCopiedLine(out, number, records + done * int64_t(length));
    if (out >= Pending.blockEnd) {
      Pending.out = out;
      SendWholeBlock();
      out = Pending.out;
    }
    number = CountUp(number);
  }
  Pending.out = out;
  ReportLineCount = uint16_t(ReportLineCount + done);
  return done;
}

// The scan's step: the lines of a run's records, a page's heading before
// the first line of each page; false when ESC stopped the report at a heading.
bool ListRun(void*, const RecordRun& run, int64_t* done) {
  for (int64_t i = 0; i < run.count;) {
    if (!StartPageIfDue()) {
      *done = i;
      return false;
    }
    const unsigned char* record = run.records + i * run.length;
    int64_t copied = QueueCopiedLines(run.first + uint32_t(i), record, run.count - i);
    if (copied == 0) WriteRecordLine(run.first + uint32_t(i), record);
    i += copied == 0 ? 1 : copied;
  }
  *done = run.count;
  return true;
}

// The lines of records from..thru; those the file holds whole are taken
// in place from the read-ahead window, any other is read into
// RecordBuffer as ever.  ESC after a line or a heading stops the report.
void WriteRecordLines(uint32_t from, uint32_t thru) {
  const DbfHeader& header = Structure.Header;
  RecordScan scan = {TableHandle, header.headerLength, header.recordLength, from, thru, 0, true, true,
                     false, true, ShowBeforeRecord, 0, RecordBuffer, &EscapeStops, from};
  (void)RunRecordScan(&scan, ListRun, nullptr);
}

// Resets the page counters at the start of a report.
void StartReportPages() {
  ReportLineCount = 0;
  ReportHeadingDone = 0;
  ReportPageNumber = 1;
}

}  // namespace


// A line of the single-record report, after a new page's heading when the
// page is full.
void WriteSingleLine(const char* text, size_t count) {
  if (ReportLineCount > ReportPageLength) {
    Emit("\f");
    WriteSingleHeading(CurrentRecordNumber);
  }
  size_t shown = count < ReportLineWidth ? count : ReportLineWidth;
  Emit(text, shown);
  Emit("\n");
  ++ReportLineCount;
}

// A memo field's memo after the field lines: a line naming the field, then
// the text cut at blanks to the report's width, or what stands in its place.
void WriteMemoOfField(int slot, uint64_t offset) {
  const FieldDescriptor& field = Structure.Descriptors[slot];
  size_t inside = RecordBytesFrom(offset), width = FieldLength(field);
  MemoBytes memo;
  ReadFieldMemo(RecordBuffer + (inside > 0 ? offset : 0), uint32_t(width < inside ? width : inside),
                &memo);
  if (memo.result == MemoNone) return;
  char text[160], why[112] = "";
  if (memo.result != MemoFound) DescribeMemoResult(memo, why, sizeof why);
  else if (memo.binary) std::snprintf(why, sizeof why, "%u Bytes Of Binary Data.", memo.length);
  if (why[0] != 0) std::snprintf(text, sizeof text, "Memo Of %.10s: %s", field.name, why);
  else std::snprintf(text, sizeof text, "Memo Of %.10s:", field.name);
  WriteSingleLine("", 0);
  WriteSingleLine(text, std::strlen(text));
  for (uint32_t at = 0, next = 0; !memo.binary && at < memo.length; at = next) {
    uint32_t end = WrapMemoLine(memo.bytes, memo.length, at, ReportLineWidth, &next);
    WriteSingleLine(reinterpret_cast<const char*>(memo.bytes + at), end - at);
  }
  ReleaseMemoBytes(&memo);
}

void WriteMemoTexts(int fields) {
  uint64_t offset = 1;
  for (int slot = 0; slot < fields; ++slot) {
    const FieldDescriptor& field = Structure.Descriptors[slot];
    if (IsMemoType(field.type)) WriteMemoOfField(slot, offset);
    offset += FieldLength(field);
  }
}

void SingleRecordReport() {
  if (CurrentRecordNumber > LastWholeRecord(TableHandle, Structure.Header)) {
    (void)MessageBox(ErrorBoxTitle, "Record Lies Past The End Of File.");
    return;
  }
  ReportStream = ReportOpen("LPT1");
  if (ReportStream < 0) {
    ShowPrinterNotAvailable(0);
    return;
  }
  StartReportPages();
  StartPendingLines();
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
  WriteMemoTexts(fields);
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
  StartPendingLines();
  PlanListing();
  uint32_t last = LastWholeRecord(TableHandle, Structure.Header);  // what a damaged header claims beyond is not there
  WriteRecordLines(from, thru < last ? thru : last);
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
