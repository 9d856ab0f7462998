// Table validation: the header checks, then record by record the delete
// flag and the date, logical and numeric fields.  Nothing in the table is
// changed; every finding is one line of the report, given to the sink.
//
// A table whose file ends before its last record gets a FILE-SIZE finding,
// and only the records the file holds whole are checked, so a truncated
// table is never checked against bytes left over from another record.
#include "tables/validate.h"

#include <bit>
#include <cstring>

#include "platform/clock.h"
#include "platform/decimal.h"
#include "platform/devices.h"
#include "platform/files.h"
#include "platform/kernels.h"
#include "platform/process.h"
#include "tables/dbf.h"
#include "tables/dialect.h"
#include "tables/fieldtypes.h"
#include "tables/memo.h"
#include "tables/scan.h"

namespace {

constexpr uint16_t MinHeaderLength = 64;
constexpr uint16_t MaxHeaderLength = 32800;
constexpr size_t RecordBufferBytes = MaxRecordLength + 1;
constexpr size_t LineBytes = 512;
constexpr uint32_t MemoWindowBytes = 1 << 20;
const char* const FlagTag = "DEL-FLAG  ";

// The part of a finding's line that stays the same for every finding of a
// field, from after the record number to the data: "]  TYPE: [N]  FLD-NAME:
// [NAME      ]  DATA: [", its line feeds made CR LF.
constexpr size_t MiddleBytes = 64;
struct FindingMiddle {
  char text[MiddleBytes];  // at most 45 bytes, 55 with every name byte a line feed
  uint32_t length;         // bytes of text in use
};

// One field to check: where its bytes start and how many the check reads.
struct FieldCheck {
  char type;             // the field's type letter: the finding's type
  int encoding;          // its FieldEncoding
  int slot;              // the field's slot, for the rules of the later dialects' types
  const FieldValueLayout* layout;  // where the table's fields lie, for those rules
  const MemoFile* memo;  // a memo pointer's memo file, checked against; else nullptr
  bool whole;            // span holds all the bytes the type's check needs
  const char* name;      // the descriptor's name (at most 10 characters shown)
  uint32_t offset;       // bytes from the record's start
  uint32_t span;         // bytes the check looks at, inside the buffer
  uint32_t dataLength;   // bytes shown as DATA: the length byte, inside the buffer
  FindingMiddle middle;  // of the field's finding lines
};

// The report the validation running writes to: its lines go straight into
// the stream's pending block, the stream told of their end once a block is
// whole and when the validation ends.
struct ReportPlace {
  int stream;      // the report stream, -1 none: the findings are dropped
  char* out;       // where the next line goes
  char* blockEnd;  // where the stream's block ends
};
ReportPlace Report = {-1, nullptr, nullptr};
// Room past a block for one more line, its line feeds doubled.
static_assert(2 * LineBytes + 64 <= ReportRoomBytes, "a line fits past a block");

// Tells the stream where the lines end once a block is whole.
inline void SendWholeBlock() {
  if (Report.out >= Report.blockEnd) Report.out = ReportPutEnd(Report.stream, Report.out, &Report.blockEnd);
}

// Makes the fixed middle of the finding lines of a field of type and name.
void MakeFindingMiddle(char type, const char* tag, FindingMiddle* middle) {
  char plain[48];
  size_t tagLength = strnlen(tag, 10);
  std::memcpy(plain, "]  TYPE: [", 10);
  plain[10] = type;
  std::memcpy(plain + 11, "]  FLD-NAME: [", 14);
  std::memcpy(plain + 25, tag, tagLength);
  std::memset(plain + 25 + tagLength, ' ', 10 - tagLength);
  std::memcpy(plain + 35, "]  DATA: [", 10);
  size_t used = 0;
  for (size_t i = 0; i < 45; ++i) {
    if (plain[i] == '\n') middle->text[used++] = '\r';
    middle->text[used++] = plain[i];
  }
  std::memset(middle->text + used, 0, MiddleBytes - used);
  middle->length = uint32_t(used);
}

// Room a finished line of count data bytes may take at out: the number's
// ten digits, the middle's whole buffer, every data byte a line feed.
constexpr size_t FinishedRoom(size_t count) { return 11 + DecimalDigitsMax + MiddleBytes + 2 * count + 3; }
// Data longer than this could make the plain line reach LineBytes and be cut.
constexpr size_t FinishedDataMax = LineBytes - 1 - (11 + DecimalDigitsMax + 45 + 2);
static_assert(FinishedRoom(0) == 88 && FinishedDataMax == 443, "the limits validate.h gives");
static_assert(FinishedRoom(FinishedDataMax) <= ReportRoomBytes, "a finished line fits past a block");

// Puts the data of a finding at out up to its first zero byte, a line feed
// as CR LF; returns the end.  Data of 8 to 16 bytes without either byte,
// the usual number or date, is copied as two words.
inline char* PutFinishedData(char* out, const unsigned char* data, size_t count) {
  if (count >= WordBytes && count <= 2 * WordBytes && !HoldsZeroOrLineFeed(data, count)) {
    CopyShort(reinterpret_cast<unsigned char*>(out), data, uint32_t(count));
    return out + count;
  }
  for (size_t i = 0; i < count && data[i] != 0; ++i) {
    if (data[i] == '\n') *out++ = '\r';
    *out++ = char(data[i]);
  }
  return out;
}

// The digits of the record number of the last finished line.  Findings
// come in record order, mostly a few records apart, so the next number is
// counted up from these digits.
DecimalCounter LastShown = {};
static_assert(11 + DecimalCounterBytes <= FinishedRoom(0), "all sixteen bytes fit in a line's room");

// Puts the whole line of a finding at out (room for FinishedRoom(count)),
// as FormatValidationLine makes it with its line feeds made CR LF, and
// returns its end.  count is at most FinishedDataMax.
inline char* PutFinishedLine(char* out, uint32_t record, const FindingMiddle& middle,
                             const unsigned char* data, size_t count) {
  std::memcpy(out, "     REC: [", 11);
  // Blanks pad to six columns.  The counter puts the digits it changes
  // into the line too: loading sixteen bytes just stored a byte at a time
  // would wait for the stores.
  std::memcpy(out + 11, LastShown.text, DecimalCounterBytes);
  int digits = CountDecimalTo(&LastShown, record, out + 11);
  out += 11 + (digits < 6 ? 6 : digits);
  std::memcpy(out, middle.text, MiddleBytes);
  out = PutFinishedData(out + middle.length, data, count);
  std::memcpy(out, "]\r\n", 3);
  return out + 3;
}

// Gives a line of at most LineBytes to the sink, in order with the others.
void WriteLine(const char* line, size_t count) {
  if (Report.stream < 0) return;
  Report.out = PutCrLfText(Report.out, line, count);
  SendWholeBlock();
}

// Appends text to the line at *used, never past size - 1.
void Put(char* line, size_t size, size_t* used, const char* text, size_t count) {
  size_t room = size - 1 - *used;
  size_t n = count < room ? count : room;
  std::memcpy(line + *used, text, n);
  *used += n;
}

// Appends the record number left-aligned in at least six columns.
void PutRecordNumber(char* line, size_t size, size_t* used, uint32_t record) {
  char digits[DecimalDigitsMax];
  int n = PutDecimal(record, digits);
  Put(line, size, used, digits, size_t(n));
  if (n < 6) Put(line, size, used, "      ", size_t(6 - n));
}

// Writes one finding to the report.
void ReportFinding(char type, const char* tag, const unsigned char* data, size_t count) {
  char line[LineBytes];
  size_t length = FormatValidationLine(line, sizeof line, CurrentRecordNumber, type, tag, data, count);
  WriteLine(line, length);
}

// Writes one finding of a checked field (or the delete flag) of the record
// CurrentRecordNumber: a sink taking finished lines gets it put straight
// into the batch.
void ReportFieldFinding(char type, const char* tag, const FindingMiddle& middle,
                        const unsigned char* data, size_t count) {
  if (Report.stream < 0) return;
  if (count > FinishedDataMax) {
    ReportFinding(type, tag, data, count);
    return;
  }
  Report.out = PutFinishedLine(Report.out, CurrentRecordNumber, middle, data, count);
  SendWholeBlock();
}

// A header finding: its tag and its whole message.
void ReportHeaderFinding(const char* tag, const char* message) {
  ReportFinding('H', tag, reinterpret_cast<const unsigned char*>(message), std::strlen(message));
}

// True when the header's last-update date cannot be a real one: the month
// or day is out of range, or the year lies after the current year.
bool UpdateDateInvalid(const DbfHeader& header) {
  LocalTime now = {};
  GetLocalTime(&now);
  if (header.updateMonth == 0 || header.updateMonth > 12) return true;
  if (header.updateDay == 0 || header.updateDay > 31) return true;
  return 1900 + int(header.updateYear) > now.year;
}

// Checks 1 to 3 of the header.
void CheckHeaderValues(const DbfHeader& header) {
  if (DialectOf(header) == DialectUnknown)
    ReportHeaderFinding("VALID-FILE", "DBF File Flag Not 03h or 83h");
  if (header.recordCount > ValidationMaxRecords)
    ReportHeaderFinding("REC-COUNT ", "DBF Record Count Exceeds 1,500,000 Records");
  if (UpdateDateInvalid(header)) ReportHeaderFinding("UPDATE-DAT", "DBF File Update Date Invalid");
}

// The byte checks of numeric and logical fields, one lookup each.
enum ByteClass : unsigned char { NumberByte = 1, LogicalByte = 2 };
struct ByteClassTable {
  unsigned char of[256];
};
constexpr ByteClassTable MakeByteClasses() {
  ByteClassTable table = {};
  for (int c = '0'; c <= '9'; ++c) table.of[c] = NumberByte;
  table.of[int('.')] = table.of[int('-')] = NumberByte;
  for (const char* c = " ?TFYNtfyn"; *c != 0; ++c) table.of[int(*c)] |= LogicalByte;
  return table;
}
constexpr ByteClassTable ByteClasses = MakeByteClasses();

// A record's first mark from its delete flag: 1 for a flag neither blank nor "*".
constexpr ByteClassTable MakeFlagMarks() {
  ByteClassTable table = {};
  for (int c = 0; c < 256; ++c) table.of[c] = c != ' ' && c != '*';
  return table;
}
constexpr ByteClassTable FlagMarks = MakeFlagMarks();

// Bytes of a check that fit in the record buffer from offset on.
uint32_t InsideBuffer(uint64_t offset, uint64_t count) {
  if (offset >= RecordBufferBytes) return 0;
  uint64_t room = RecordBufferBytes - offset;
  return uint32_t(count < room ? count : room);
}

// Records of a run are first marked, one check at a time over all of
// them, then gone through in order: the marked ones have their findings
// reported from their marks.
constexpr int64_t MarkedRecordsMax = 1024;

// A validation under way: the checked fields and the marks of the records
// being looked at.
struct ValidationJob {
  FieldCheck checks[DescriptorSlotCount];  // the checked fields, in record order
  MemoFile memo;                           // the memo file, when memo pointers are checked
  MemoWindow memoWindow;                   // its read window (AllocateMemory)
  int checkCount;                          // entries of checks in use
  FindingMiddle flagMiddle;                // of the delete flag's finding lines
  FieldValueLayout layout;                 // the fields' places and null bits
  // Nonzero: the record has a finding.  Sixteen bytes more, so that a
  // search may read sixteen at a time from any record of a part.
  unsigned char marks[MarkedRecordsMax + SixteenStep];
};

// Bytes a check looks at: a date's eight, a logical's one, a whole field else.
uint64_t CheckedSpan(const FieldDescriptor& field, int encoding) {
  if (encoding == EncodingDateText) return DateTextBytes;
  if (encoding == EncodingLogical) return 1;
  return encoding == EncodingNumberText ? field.length : FieldLength(field);
}

// The check of a field of the type, or false when the type is not checked.
bool MakeFieldCheck(const ValidationJob& job, int slot, uint64_t offset, FieldCheck* check) {
  const FieldDescriptor& field = Structure.Descriptors[slot];
  const int encoding = FieldTypeOf(field.type, job.layout.dialect).encoding;
  // Memo pointers are checked only while the memo file is open.
  const MemoFile* memo = encoding == EncodingMemoPointer && job.memo.handle >= 0 ? &job.memo : nullptr;
  bool checked = encoding == EncodingDateText || encoding == EncodingLogical ||
                 encoding == EncodingNumberText || HasStoredValueRule(field, job.layout.dialect) ||
                 memo != nullptr;
  if (!checked || offset >= RecordBufferBytes) return false;
  uint64_t span = CheckedSpan(field, encoding);
  uint32_t inside = InsideBuffer(offset, span);
  *check = {field.type, encoding, slot, &job.layout, memo, inside == span, field.name, uint32_t(offset), inside,
            InsideBuffer(offset, field.length), {}};
  MakeFindingMiddle(field.type, field.name, &check->middle);
  return true;
}

bool HasMemoFields() {
  for (int i = 0; i < Structure.FieldCount && i < DescriptorSlotCount; ++i)
    if (IsMemoType(Structure.Descriptors[i].type)) return true;
  return false;
}

// Whether the header says a memo file goes with the table: the id bytes of
// the dialects' tables with memos, or Visual FoxPro's memo flag.
bool HeaderSaysMemoFile(const DbfHeader& header) {
  switch (header.idByte) {
    case 0x83: case 0x8B: case 0xCB: case 0x8C: case 0xF5: case 0xFB: return true;
    case 0x30: case 0x31: case 0x32: return (header.rest[28 - 12] & TableFlagMemo) != 0;
    default: return false;
  }
}

// Opens the memo file for the pointer checks; a table whose header says it
// has one that is not there gets the MEMO-FILE finding instead.
void OpenMemoForChecks(ValidationJob* job) {
  job->memo = MemoFile{-1, 0, 0, 0, nullptr};
  job->memoWindow = MemoWindow{nullptr, MemoWindowBytes, 0, 0};
  char memo[TableNameSize + 8];
  if (!HasMemoFields() ||
      !MemoFileName(Structure.CurrentTableName, Structure.Header.idByte, memo, sizeof memo))
    return;
  int result = OpenMemoFile(memo, Structure.Header.idByte, &job->memo);
  if (result == MemoFileMissing && HeaderSaysMemoFile(Structure.Header))
    ReportHeaderFinding("MEMO-FILE ", "DBF Memo File Missing");
  if (result != MemoFound) return;
  job->memoWindow.bytes = static_cast<unsigned char*>(AllocateMemory(MemoWindowBytes));
  if (job->memoWindow.bytes != nullptr) job->memo.window = &job->memoWindow;
}

void CloseMemoForChecks(ValidationJob* job) {
  CloseMemoFile(&job->memo);
  if (job->memoWindow.bytes != nullptr) ReleaseMemory(job->memoWindow.bytes);
  job->memoWindow.bytes = nullptr;
}

// A memo pointer is valid when it points at nothing, or at a block of the
// memo file that can be a memo's.
bool MemoPointerValid(const MemoFile& memo, const unsigned char* bytes, uint32_t count) {
  uint32_t block = 0;
  int result = MemoBlockOfField(bytes, count, &block);
  if (result == MemoNone) return true;
  return result == MemoFound && CheckMemoBlock(memo, block) == MemoFound;
}

// Builds the list of checked fields and returns the end of the last field.
uint64_t PrepareChecks(ValidationJob* job) {
  job->checkCount = 0;
  MakeFindingMiddle('X', FlagTag, &job->flagMiddle);
  BuildValueLayout(&job->layout);
  uint64_t offset = 1;
  for (int i = 0; i < Structure.FieldCount && i < DescriptorSlotCount; ++i) {
    const FieldDescriptor& field = Structure.Descriptors[i];
    if (MakeFieldCheck(*job, i, offset, &job->checks[job->checkCount])) ++job->checkCount;
    offset += FieldLength(field);
  }
  return offset;
}

// An F number in exponent form, as the programs writing F fields put it:
// blanks, a mantissa of number bytes, one E or e, an optional sign and at
// least one digit to the end.  Only text the plain numeric check refused
// comes here, so it need not be fast.
bool ExponentNumberValid(const unsigned char* text, size_t count) {
  size_t at = 0;
  while (at < count && text[at] == ' ') ++at;
  size_t mantissa = at;
  while (at < count && (ByteClasses.of[text[at]] & NumberByte) != 0) ++at;
  if (at == mantissa || at == count || (text[at] | 0x20) != 'e') return false;
  ++at;
  if (at < count && (text[at] == '+' || text[at] == '-')) ++at;
  size_t digits = at;
  while (at < count && text[at] >= '0' && text[at] <= '9') ++at;
  return at == count && at > digits;
}

// Whether one field's bytes pass its type's check.
inline bool FieldValid(const FieldCheck& check, const unsigned char* record) {
  const unsigned char* bytes = record + check.offset;
  if (check.memo != nullptr) return MemoPointerValid(*check.memo, bytes, check.dataLength);
  switch (check.encoding) {
    case EncodingDateText: return check.whole && CheckDate(bytes);
    case EncodingLogical: return check.whole && (ByteClasses.of[bytes[0]] & LogicalByte) != 0;
    case EncodingNumberText:
      return CheckNumber(bytes, check.span) || (check.type == 'F' && ExponentNumberValid(bytes, check.span));
    default:
      return check.whole && IsStoredValueValid(*check.layout, check.slot, record, Structure.Header.recordLength);
  }
}

// Whether a field marked by the plain checks fails its type's check: an F
// field's exponent form passes them only here.
inline bool MarkedFieldFails(const FieldCheck& check, const unsigned char* record) {
  bool floatText = check.type == 'F' && check.encoding == EncodingNumberText;
  return !floatText || !ExponentNumberValid(record + check.offset, check.span);
}

// Reports the delete flag's finding, if it has one.
inline void CheckDeleteFlag(const ValidationJob& job, const unsigned char* record) {
  unsigned char flag = record[0];
  if (flag != ' ' && flag != '*') {
    const unsigned char* data = flag == 0x1A ? reinterpret_cast<const unsigned char*>("0x1A") : &flag;
    ReportFieldFinding('X', FlagTag, job.flagMiddle, data, flag == 0x1A ? 4 : 1);
  }
}

// A record's mark: bit 0 for its delete flag, bits 1 to 6 for the first six
// checks that failed, bit 7 for any later one, which is checked again.
constexpr int MarkedChecks = 6;
constexpr unsigned char LaterChecksMark = 0x80;
inline unsigned char MarkOfCheck(int c) {
  return c < MarkedChecks ? static_cast<unsigned char>(2u << c) : LaterChecksMark;
}

// Reports the findings of a record its mark says it has: the delete flag's,
// then the fields' in record order.
inline void ReportMarkedRecord(const ValidationJob& job, const unsigned char* record, unsigned char mark) {
  if ((mark & 1) != 0) CheckDeleteFlag(job, record);
  for (int i = 0; i < job.checkCount; ++i) {
    const FieldCheck& check = job.checks[i];
    bool failed = i < MarkedChecks ? (mark & MarkOfCheck(i)) != 0 && MarkedFieldFails(check, record)
                                   : (mark & LaterChecksMark) != 0 && !FieldValid(check, record);
    if (failed)
      ReportFieldFinding(check.type, check.name, check.middle, record + check.offset, check.dataLength);
  }
}

// Marks the records whose field of check fails it, with one kernel for
// each kind and place of field; a new type gets its branch here.
void MarkFieldFindings(const FieldCheck& check, unsigned char bit, const RecordRun& run, unsigned char* marks) {
  const unsigned char* bytes = run.records + check.offset;
  const uint32_t length = run.length;
  bool numeric = check.encoding == EncodingNumberText;
  if (check.memo != nullptr) {
    for (int64_t i = 0; i < run.count; ++i, bytes += length)
      marks[i] |= !MemoPointerValid(*check.memo, bytes, check.dataLength) * bit;
  } else if (check.encoding == EncodingDateText && check.whole) {
    MarkDates(bytes, run.count, length, bit, marks);
  } else if (check.encoding == EncodingLogical && check.whole) {
    for (int64_t i = 0; i < run.count; ++i, bytes += length)
      marks[i] |= ((ByteClasses.of[*bytes] & LogicalByte) == 0) * bit;
  } else if (numeric && check.span <= SixteenStep && check.offset + check.span >= SixteenStep) {
    // Sixteen bytes ending at the field's end lie in the record.
    const unsigned skipped = unsigned(SixteenStep - check.span);
    MarkNumberEnds(bytes - skipped, skipped, run.count, length, bit, marks);
  } else {
    for (int64_t i = 0; i < run.count; ++i)
      marks[i] |= !FieldValid(check, run.records + i * length) * bit;
  }
}

// Marks the records of a part (at most MarkedRecordsMax) that have any finding.
void MarkRecordsWithFindings(ValidationJob* job, const RecordRun& part) {
  const unsigned char* flag = part.records;
  for (int64_t i = 0; i < part.count; ++i, flag += part.length) job->marks[i] = FlagMarks.of[*flag];
  for (int c = 0; c < job->checkCount; ++c) MarkFieldFindings(job->checks[c], MarkOfCheck(c), part, job->marks);
}

// The scan's step: the records of a run marked a part at a time, and the
// marked ones reported, each under its own number.
bool CheckRun(void* context, const RecordRun& run, int64_t* done) {
  ValidationJob* job = static_cast<ValidationJob*>(context);
  for (int64_t start = 0; start < run.count; start += MarkedRecordsMax) {
    const int64_t count = run.count - start < MarkedRecordsMax ? run.count - start : MarkedRecordsMax;
    const RecordRun part = {run.records + start * run.length, count, uint32_t(run.first + start), run.length,
                            run.end, run.whole};
    MarkRecordsWithFindings(job, part);
    for (int64_t i = FindNonZero(job->marks, 0, count); i < count; i = FindNonZero(job->marks, i + 1, count)) {
      CurrentRecordNumber = part.first + uint32_t(i);
      ReportMarkedRecord(*job, part.records + i * run.length, job->marks[i]);
    }
  }
  // The stop test after the run may ask which record was checked last.
  CurrentRecordNumber = run.first + uint32_t(run.count - 1);
  *done = run.count;
  return true;
}

// Number of records the file holds whole; reports FILE-SIZE when the file
// ends before the header's last record.  A record of length 0 cannot hold
// even its delete flag, so such a file holds none of its records (checking
// them would only repeat the same empty findings, up to 4 billion times).
uint32_t RecordsInFile(int handle, const DbfHeader& header) {
  int64_t length = FileLength(handle);
  uint64_t size = length >= 0 ? uint64_t(length) : Structure.CurrentFileSize;
  uint64_t needed = header.headerLength + uint64_t(header.recordCount) * header.recordLength;
  bool held = header.recordLength != 0 || header.recordCount == 0;
  if (held && size >= needed) return header.recordCount;
  ReportHeaderFinding("FILE-SIZE ", "DBF File Ends Before Its Last Record");
  if (header.recordLength == 0 || size < header.headerLength) return 0;
  return uint32_t((size - header.headerLength) / header.recordLength);
}

// Reads and checks records 1 to last, until a key is waiting; false when
// a read failed.  Records are checked in place in the file access's window
// when no check reaches past the record; otherwise each is read into
// RecordBuffer, whose bytes past the record stay zero.  CurrentRecordNumber
// ends on the record after the last, or on the one the checks stopped after.
bool CheckRecords(int handle, const DbfHeader& header, uint32_t last, const TableProgress* progress) {
  ValidationJob job;
  OpenMemoForChecks(&job);
  uint64_t end = PrepareChecks(&job);
  uint64_t used = end > header.recordLength ? end : header.recordLength;
  // Bytes past the record are never read: they stay zero for every record.
  std::memset(RecordBuffer, 0, used < RecordBufferBytes ? used : RecordBufferBytes);
  RecordScan scan = {handle, header.headerLength, header.recordLength, 1, last, 0, end <= header.recordLength,
                     false, false, true, ShowBeforeRecord, ValidationCounterStep, RecordBuffer, progress, 1};
  int rc = RunRecordScan(&scan, CheckRun, &job);
  CloseMemoForChecks(&job);
  bool stopped = rc == ScanStopped || scan.next > UINT32_MAX;
  CurrentRecordNumber = uint32_t(stopped ? scan.next - 1 : scan.next);
  return rc != ScanReadFailed;
}

// The table line: the name and when it was validated.
void WriteTableLine(const char* when) {
  char line[96];
  size_t used = 0;
  char name[16];
  std::memset(name, ' ', 15);
  size_t n = strnlen(Structure.CurrentTableName, 15);
  std::memcpy(name, Structure.CurrentTableName, n);
  Put(line, sizeof line, &used, "*>> [", 5);
  Put(line, sizeof line, &used, name, 15);
  Put(line, sizeof line, &used, "] Validated ", 12);
  Put(line, sizeof line, &used, when, std::strlen(when));
  WriteLine(line, used);
}

}  // namespace

bool IsValidLogical(unsigned char value) { return ByteClasses.of[value] & LogicalByte; }

size_t FormatValidationLine(char* line, size_t size, uint32_t record, char type,
                            const char* tag, const unsigned char* data, size_t count) {
  size_t used = 0;
  if (size == 0) return 0;
  Put(line, size, &used, "     REC: [", 11);
  PutRecordNumber(line, size, &used, record);
  Put(line, size, &used, "]  TYPE: [", 10);
  Put(line, size, &used, &type, 1);
  Put(line, size, &used, "]  FLD-NAME: [", 14);
  size_t tagLength = strnlen(tag, 10);
  Put(line, size, &used, tag, tagLength);
  Put(line, size, &used, "          ", 10 - tagLength);
  Put(line, size, &used, "]  DATA: [", 10);
  size_t dataLength = 0;
  while (dataLength < count && data[dataLength] != 0) ++dataLength;
  Put(line, size, &used, reinterpret_cast<const char*>(data), dataLength);
  Put(line, size, &used, "]\n", 2);
  line[used] = '\0';
  return used;
}

size_t FormatFinishedValidationLine(char* line, size_t size, uint32_t record, char type,
                                    const char* tag, const unsigned char* data, size_t count) {
  if (count > FinishedDataMax || size < FinishedRoom(count)) return 0;
  FindingMiddle middle;
  MakeFindingMiddle(type, tag, &middle);
  return size_t(PutFinishedLine(line, record, middle, data, count) - line);
}

int ValidateTableFile(const char* when, const TableProgress* progress, int report) {
  int handle = OpenShared(Structure.CurrentTableName, 1);
  // A table the user may not write is still checked: nothing is written.
  if (handle < 0) handle = OpenForReading(Structure.CurrentTableName);
  if (handle < 0) return ValidationNotOpened;
  Report.stream = report;
  Report.out = ReportPending(report, &Report.blockEnd);
  if (Report.out == nullptr) Report.stream = -1;
  const DbfHeader header = Structure.Header;
  WriteTableLine(when);
  CheckHeaderValues(header);
  int rc = ValidationDone;
  if (header.headerLength < MinHeaderLength || header.headerLength > MaxHeaderLength) {
    ReportHeaderFinding("1st-RECPOS", "Offset Of 1st Data Record < 64 or > 32800");
  } else if (!CheckRecords(handle, header, RecordsInFile(handle, header), progress)) {
    rc = ValidationReadFailed;
  }
  (void)CloseFile(handle);  // only read
  if (Report.stream >= 0) (void)ReportPutEnd(Report.stream, Report.out, &Report.blockEnd);
  Report = {-1, nullptr, nullptr};
  return rc;
}
