// Table validation: the header checks, then record by record the delete
// flag and the date, logical and numeric fields.  Nothing in the table is
// changed; every finding is one line of the report, given to the sink.
//
// A table whose file ends before its last record gets a FILE-SIZE finding,
// and only the records the file holds whole are checked, so a truncated
// table is never checked against bytes left over from another record.
#include "tables/validate.h"

#include <cstring>

#include "platform/clock.h"
#include "platform/files.h"
#include "tables/dbf.h"

namespace {

constexpr uint16_t MinHeaderLength = 64;
constexpr uint16_t MaxHeaderLength = 32800;
constexpr size_t RecordBufferBytes = MaxRecordLength + 1;
constexpr size_t DateTextBytes = 8;
constexpr size_t LineBytes = 512;

// One field to check: where its bytes start and how many the check reads.
struct FieldCheck {
  char type;            // D, L or N
  const char* name;     // the descriptor's name (at most 10 characters shown)
  uint32_t offset;      // bytes from the record's start
  uint32_t span;        // bytes the check looks at, inside the buffer
  uint32_t dataLength;  // bytes shown as DATA: the length byte, inside the buffer
};

FieldCheck Checks[DescriptorSlotCount];  // the checked fields of the table being validated
int CheckCount = 0;                      // entries of Checks in use
const ReportSink* Sink = nullptr;        // where the validation running writes its lines

// Appends text to the line at *used, never past size - 1.
void Put(char* line, size_t size, size_t* used, const char* text, size_t count) {
  size_t room = size - 1 - *used;
  size_t n = count < room ? count : room;
  std::memcpy(line + *used, text, n);
  *used += n;
}

// Appends the record number left-aligned in at least six columns.
void PutRecordNumber(char* line, size_t size, size_t* used, uint32_t record) {
  char digits[12];
  int n = 0;
  do {
    digits[sizeof digits - 1 - n++] = char('0' + record % 10);
    record /= 10;
  } while (record != 0);
  Put(line, size, used, digits + sizeof digits - n, size_t(n));
  if (n < 6) Put(line, size, used, "      ", size_t(6 - n));
}

// Writes one finding to the report.
void ReportFinding(char type, const char* tag, const unsigned char* data, size_t count) {
  char line[LineBytes];
  size_t length = FormatValidationLine(line, sizeof line, CurrentRecordNumber, type, tag, data, count);
  WriteToSink(Sink, line, length);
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
  if (header.idByte != IdWithoutMemo && header.idByte != IdWithMemo)
    ReportHeaderFinding("VALID-FILE", "DBF File Flag Not 03h or 83h");
  if (header.recordCount > ValidationMaxRecords)
    ReportHeaderFinding("REC-COUNT ", "DBF Record Count Exceeds 1,500,000 Records");
  if (UpdateDateInvalid(header)) ReportHeaderFinding("UPDATE-DAT", "DBF File Update Date Invalid");
}

// The number written by count digits (already checked to be digits).
unsigned DigitsValue(const unsigned char* text, size_t count) {
  unsigned value = 0;
  for (size_t i = 0; i < count; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

// Days of a month of the Gregorian calendar.
unsigned DaysInMonth(unsigned year, unsigned month) {
  static constexpr unsigned Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : Days[month - 1];
}

// Bytes of a check that fit in the record buffer from offset on.
uint32_t InsideBuffer(uint64_t offset, uint64_t count) {
  if (offset >= RecordBufferBytes) return 0;
  uint64_t room = RecordBufferBytes - offset;
  return uint32_t(count < room ? count : room);
}

// Builds the list of checked fields and returns the end of the last field.
uint64_t PrepareChecks() {
  CheckCount = 0;
  uint64_t offset = 1;
  for (int i = 0; i < Structure.FieldCount && i < DescriptorSlotCount; ++i) {
    const FieldDescriptor& field = Structure.Descriptors[i];
    bool checked = field.type == 'D' || field.type == 'L' || IsNumberType(field.type);
    if (checked && offset < RecordBufferBytes) {
      uint64_t span = field.type == 'D' ? DateTextBytes : field.type == 'L' ? 1 : field.length;
      Checks[CheckCount++] = {field.type, field.name, uint32_t(offset), InsideBuffer(offset, span),
                              InsideBuffer(offset, field.length)};
    }
    offset += FieldLength(field);
  }
  return offset;
}

// Whether one field's bytes pass its type's check.
bool FieldValid(const FieldCheck& check, const unsigned char* record) {
  const unsigned char* bytes = record + check.offset;
  switch (check.type) {
    case 'D': return check.span == DateTextBytes && IsValidDateText(bytes);
    case 'L': return check.span == 1 && IsValidLogical(bytes[0]);
    default: return IsValidNumericText(bytes, check.span);
  }
}

// Checks the record in RecordBuffer: its delete flag, then its fields.
void CheckRecord() {
  unsigned char flag = RecordBuffer[0];
  if (flag == 0x1A) ReportFinding('X', "DEL-FLAG  ", reinterpret_cast<const unsigned char*>("0x1A"), 4);
  else if (flag != ' ' && flag != '*') ReportFinding('X', "DEL-FLAG  ", &flag, 1);
  for (int i = 0; i < CheckCount; ++i) {
    const FieldCheck& check = Checks[i];
    if (!FieldValid(check, RecordBuffer))
      ReportFinding(check.type, check.name, RecordBuffer + check.offset, check.dataLength);
  }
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

// Reads and checks records 1 to last, until a key is waiting.
void CheckRecords(int handle, const DbfHeader& header, uint32_t last,
                  const TableProgress* progress) {
  uint64_t end = PrepareChecks();
  uint64_t used = end > header.recordLength ? end : header.recordLength;
  // Bytes past the record are never read: they stay zero for every record.
  std::memset(RecordBuffer, 0, used < RecordBufferBytes ? used : RecordBufferBytes);
  for (CurrentRecordNumber = 1; CurrentRecordNumber <= last; ++CurrentRecordNumber) {
    (void)ReadRecord(handle, header.recordLength, CurrentRecordNumber, RecordBuffer,
                     header.headerLength);
    if (CurrentRecordNumber % ValidationCounterStep == 0)
      ShowTableProgress(progress, CurrentRecordNumber);
    CheckRecord();
    if (TableStopRequested(progress)) return;
    if (CurrentRecordNumber == UINT32_MAX) return;  // the count cannot go one past it
  }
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
  WriteToSink(Sink, line, used);
}

}  // namespace

bool IsValidDateText(const unsigned char* text) {
  bool blanks = true, digits = true;
  for (size_t i = 0; i < DateTextBytes; ++i) {
    blanks = blanks && text[i] == ' ';
    digits = digits && text[i] >= '0' && text[i] <= '9';
  }
  if (blanks) return true;
  if (!digits) return false;
  unsigned year = DigitsValue(text, 4), month = DigitsValue(text + 4, 2), day = DigitsValue(text + 6, 2);
  // Other programs write eight zeros for a date left empty.
  if (year == 0 && month == 0 && day == 0) return true;
  return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool IsValidLogical(unsigned char value) {
  switch (value) {
    case ' ': case '?': case 'T': case 'F': case 'Y': case 'N':
    case 't': case 'f': case 'y': case 'n': return true;
    default: return false;
  }
}

bool IsValidNumericText(const unsigned char* text, size_t count) {
  size_t i = count;
  while (i > 0) {
    unsigned char c = text[i - 1];
    if (c == ' ') break;
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-')) return false;
    --i;
  }
  for (; i > 0; --i)
    if (text[i - 1] != ' ') return false;
  return true;
}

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

int ValidateTableFile(const char* when, const TableProgress* progress, const ReportSink* sink) {
  int handle = OpenShared(Structure.CurrentTableName, 1);
  // A table the user may not write is still checked: nothing is written.
  if (handle < 0) handle = OpenForReading(Structure.CurrentTableName);
  if (handle < 0) return ValidationNotOpened;
  Sink = sink;
  const DbfHeader header = Structure.Header;
  WriteTableLine(when);
  CheckHeaderValues(header);
  if (header.headerLength < MinHeaderLength || header.headerLength > MaxHeaderLength) {
    ReportHeaderFinding("1st-RECPOS", "Offset Of 1st Data Record < 64 or > 32800");
  } else {
    CheckRecords(handle, header, RecordsInFile(handle, header), progress);
  }
  (void)CloseFile(handle);
  Sink = nullptr;
  return ValidationDone;
}
