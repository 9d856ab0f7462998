// talvor export: every record of a table as CSV (RFC 4180, CR LF), JSON
// lines or SQL, each value typed for the reader: numbers without padding,
// ISO dates, true and false, blanks empty or null.  Records are read in
// runs from the file access's read-ahead window and written through the
// report stream in large pieces.
#include <cstdio>
#include <cstring>

#include "app/scriptcommands.h"
#include "app/scriptmemo.h"
#include "app/scriptprogress.h"
#include "app/scripttext.h"
#include "platform/kernels.h"
#include "reports/output.h"
#include "tables/dbf.h"
#include "tables/fieldtypes.h"

namespace {

enum ExportFormat : int { ExportCsv = 0, ExportJsonLines = 1, ExportSql = 2 };

constexpr size_t OutBytes = 1 << 20;          // the output gathered before a write
constexpr size_t RecordRoomMost = 6 * 65535 + 80 * DescriptorSlotCount + 256;  // one record at most
constexpr int64_t RunRecords = 4096;          // records asked for in one run

// What a field's value is written as.
enum ValueKind : int {
  ValueText, ValueNumber, ValueFloat, ValueDate, ValueLogical, ValueMemo,  // read here
  ValueDecodedNumber,    // the later dialects' binary numbers, through the format's decoder
  ValueDecodedDateTime,  // their date-times, the decoder's MM/DD/YYYY hh:mm:ss made ISO 8601
  ValueDecodedText,      // the rest the decoder shows as text
  ValueUnknown,          // a letter no dialect gives
};

struct ExportField {
  char name[11];        // NUL-terminated
  char type;            // the descriptor's type byte
  int kind;             // ValueKind
  uint32_t offset;      // bytes from the record's start (the flag is byte 0)
  uint32_t length;      // bytes, cut to what the record holds
  unsigned decimals;    // places of N
  int slot;             // the field's descriptor slot
};

struct ExportState {
  int format;                 // ExportFormat
  bool deleted;               // deleted records are written too
  bool deletedColumn;         // the _deleted column is written
  int fieldCount;             // 0-DescriptorSlotCount
  ExportField fields[DescriptorSlotCount];
  char sqlName[64];           // the table's name as an SQL identifier, quoted
  bool hasMemo;               // records are copied out before a memo is read
  bool memoCut;               // a memo text was longer than MemoTextMost
  size_t recordRoom;          // the most one record's text can take, memo texts aside
  size_t used;                // bytes waiting in Out
};

ExportState State = {};
FieldValueLayout Layout = {};        // where the decoder finds the fields of the table
char Out[OutBytes + RecordRoomMost];  // the output being gathered
unsigned char MemoText[MemoTextMost];  // the memo text being exported

// Hands what is gathered to the data stream.
void FlushOut() {
  WriteReportLines(Out, State.used);
  State.used = 0;
}

// Makes room for bytes more of output.
void EnsureRoomFor(size_t bytes) {
  if (State.used + bytes > OutBytes) FlushOut();
}

// Makes room for a text of count bytes, however it is quoted.
void EnsureRoom(size_t count) { EnsureRoomFor(6 * count + 64); }

// Appends one character; the record's room is made already.
void PutChar(char c) { Out[State.used++] = c; }

// The kind of a field type: C N F D L M read here, the later dialects'
// types through the format's decoder.
int KindOfType(char type) {
  switch (type) {
    case 'C': return ValueText;
    case 'N': return ValueNumber;
    case 'F': return ValueFloat;
    case 'D': return ValueDate;
    case 'L': return ValueLogical;
    case 'M': return ValueMemo;
    default: break;
  }
  switch (FieldTypeOf(type, Layout.dialect).encoding) {
    case EncodingIntegerLittle: case EncodingIntegerFlipped: case EncodingCurrency:
    case EncodingDoubleLittle: case EncodingDoubleFlipped:
      return ValueDecodedNumber;
    case EncodingDateTime: case EncodingTimestamp: return ValueDecodedDateTime;
    case EncodingUnknown: return ValueUnknown;
    default: return ValueDecodedText;
  }
}

// Names the types of the fields that are not decoded, in one line.
void NameUnreadTypes(const char* path) {
  char types[64] = {};
  size_t count = 0;
  for (int i = 0; i < State.fieldCount; ++i) {
    char type = State.fields[i].type > ' ' && State.fields[i].type < 0x7F ? State.fields[i].type : '?';
    if (State.fields[i].kind != ValueUnknown || std::memchr(types, type, count) != nullptr) continue;
    if (count < sizeof types - 1) types[count++] = type;
  }
  if (count == 0) return;
  char message[128];
  std::snprintf(message, sizeof message, "fields of type %s are of no dialect; exported empty", types);
  ScriptMessage(path, message);
}

// The fields of the loaded table, each cut to the record length.
void DescribeFields() {
  uint32_t offset = 1;
  uint32_t recordLength = Structure.Header.recordLength;
  State.fieldCount = 0;
  BuildValueLayout(&Layout);
  for (int slot = 0; slot < CountLayoutFields(); ++slot) {
    const FieldDescriptor& descriptor = Structure.Descriptors[slot];
    uint32_t length = FieldLength(descriptor);
    if (slot == Layout.nullFlagsSlot) {  // the system's own field: its bits make values null
      offset += length;
      continue;
    }
    ExportField& field = State.fields[State.fieldCount++];
    std::memset(field.name, 0, sizeof field.name);
    std::memcpy(field.name, descriptor.name, strnlen(descriptor.name, 10));
    field.type = descriptor.type;
    field.kind = KindOfType(descriptor.type);
    field.decimals = descriptor.decimals;
    field.slot = slot;
    field.offset = offset < recordLength ? offset : recordLength;
    field.length = offset + length <= recordLength ? length : recordLength - field.offset;
    offset += length;
  }
  State.recordRoom = 6 * size_t(recordLength) + 80 * size_t(State.fieldCount) + 256;
}

// A value's bytes without the blanks (and zero bytes) at either end, or
// only at its end for text.
void TrimValue(const unsigned char** bytes, size_t* count, bool leading) {
  while (*count > 0 && ((*bytes)[*count - 1] == ' ' || (*bytes)[*count - 1] == 0)) --*count;
  while (leading && *count > 0 && (**bytes == ' ' || **bytes == 0)) {
    ++*bytes;
    --*count;
  }
}

// A stored number in the form JSON and SQL read: no plus sign, no leading
// zeros, a digit on each side of the point, a comma read as the point.
// Its length in out (room for count + 2), or 0 when the text is no number.
size_t NormalizeNumber(const unsigned char* text, size_t count, char* out) {
  size_t i = 0, n = 0;
  if (i < count && (text[i] == '-' || text[i] == '+')) {
    if (text[i] == '-') out[n++] = '-';
    ++i;
  }
  size_t digits = 0;
  while (i < count && text[i] == '0' && i + 1 < count && text[i + 1] >= '0' && text[i + 1] <= '9') ++i;
  while (i < count && text[i] >= '0' && text[i] <= '9') out[n++] = char(text[i++]), ++digits;
  if (i < count && (text[i] == '.' || text[i] == ',')) {
    ++i;
    if (digits == 0) out[n++] = '0';
    size_t point = n;
    out[n++] = '.';
    while (i < count && text[i] >= '0' && text[i] <= '9') out[n++] = char(text[i++]), ++digits;
    if (n == point + 1) --n;  // "5." is 5
  }
  if (digits == 0) return 0;
  if (i < count && (text[i] == 'e' || text[i] == 'E')) {
    out[n++] = 'e';
    ++i;
    if (i < count && (text[i] == '-' || text[i] == '+')) out[n++] = char(text[i++]);
    size_t exponent = 0;
    while (i < count && text[i] >= '0' && text[i] <= '9') out[n++] = char(text[i++]), ++exponent;
    if (exponent == 0) return 0;
  }
  return i == count ? n : 0;
}

// True when every byte is a blank or a zero byte (or a "*" of a number
// that did not fit its field).
bool AllBlank(const unsigned char* bytes, size_t count, bool stars) {
  for (size_t i = 0; i < count; ++i)
    if (bytes[i] != ' ' && bytes[i] != 0 && !(stars && bytes[i] == '*')) return false;
  return true;
}

// Writes null in the format's own form.
char* PutNull(char* at) {
  if (State.format == ExportCsv) return at;
  return PutText(at, State.format == ExportSql ? "NULL" : "null");
}

// Writes text that is not a value of its type: a string in CSV and JSON,
// null in SQL, whose typed columns could not hold it.
char* PutRawText(char* at, const unsigned char* bytes, size_t count) {
  switch (State.format) {
    case ExportCsv: return PutCsvField(at, bytes, count);
    case ExportJsonLines: return PutJsonString(at, bytes, count);
    default: return PutNull(at);
  }
}

// Writes a text value as its format quotes it.
char* PutString(char* at, const unsigned char* bytes, size_t count) {
  switch (State.format) {
    case ExportCsv: return PutCsvField(at, bytes, count);
    case ExportJsonLines: return PutJsonString(at, bytes, count);
    default: return PutSqlString(at, bytes, count);
  }
}

// A number field's value.
char* PutNumber(char* at, const unsigned char* bytes, size_t count) {
  TrimValue(&bytes, &count, true);
  if (AllBlank(bytes, count, true)) return PutNull(at);
  size_t n = NormalizeNumber(bytes, count, at);
  return n > 0 ? at + n : PutRawText(at, bytes, count);
}

// A date field's value: YYYY-MM-DD, null when blank, else as stored.
char* PutDate(char* at, const unsigned char* bytes, size_t count) {
  bool eight = count == 8;
  if (AllBlank(bytes, count, false) || (eight && std::memcmp(bytes, "00000000", 8) == 0)) return PutNull(at);
  if (!eight || !CheckDate(bytes)) {
    TrimValue(&bytes, &count, true);
    return PutRawText(at, bytes, count);
  }
  char date[12] = {'\'', char(bytes[0]), char(bytes[1]), char(bytes[2]), char(bytes[3]), '-',
                   char(bytes[4]), char(bytes[5]), '-', char(bytes[6]), char(bytes[7]), '\''};
  if (State.format == ExportSql) {
    std::memcpy(at, date, 12);
    return at + 12;
  }
  if (State.format == ExportJsonLines) date[0] = date[11] = '"';
  size_t skip = State.format == ExportCsv ? 1 : 0;
  std::memcpy(at, date + skip, 12 - 2 * skip);
  return at + 12 - 2 * skip;
}

// A logical in the format's words.
char* PutBoolean(char* at, bool value) {
  if (State.format == ExportSql) return PutText(at, value ? "TRUE" : "FALSE");
  return PutText(at, value ? "true" : "false");
}

// A logical field's value: T, t, Y, y true; F, f, N, n false; else null.
char* PutLogical(char* at, const unsigned char* bytes, size_t count) {
  unsigned char c = count > 0 ? bytes[0] : ' ';
  if (c == 'T' || c == 't' || c == 'Y' || c == 'y') return PutBoolean(at, true);
  if (c == 'F' || c == 'f' || c == 'N' || c == 'n') return PutBoolean(at, false);
  return PutNull(at);
}

// A memo field's value: its text in pieces, quoted; null for none.
void PutMemo(const unsigned char* field, size_t count) {
  bool cut = false;
  size_t length = ReadMemoText(field, count, MemoText, sizeof MemoText, &cut);
  State.memoCut = State.memoCut || cut;
  char* at = Out + State.used;
  if (length == 0) {
    State.used = size_t(PutNull(at) - Out);
    return;
  }
  const char quote = State.format == ExportSql ? '\'' : '"';
  Out[State.used++] = quote;
  for (size_t done = 0; done < length;) {
    size_t piece = length - done < 4096 ? length - done : 4096;
    EnsureRoom(piece);
    at = Out + State.used;
    const unsigned char* bytes = MemoText + done;
    if (State.format == ExportCsv) at = PutCsvBody(at, bytes, piece);
    else if (State.format == ExportJsonLines) at = PutJsonBody(at, bytes, piece);
    else at = PutSqlBody(at, bytes, piece);
    State.used = size_t(at - Out);
    done += piece;
  }
  Out[State.used++] = quote;
  EnsureRoomFor(State.recordRoom);  // for the fields after it
}

// A value of a later dialect's type, from the decoder's text: numbers as
// numbers, date-times as ISO 8601, .NULL. and never-set values as null.
char* PutDecoded(char* at, const ExportField& field, const unsigned char* record) {
  char text[512];
  int n = FormatFieldValue(Layout, field.slot, record, Structure.Header.recordLength, text, sizeof text);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  size_t count = n > 0 ? size_t(n) : 0;
  TrimValue(&bytes, &count, true);
  if (count == 0 || (count == 6 && std::memcmp(bytes, NullText, 6) == 0)) return PutNull(at);
  if (field.kind == ValueDecodedNumber) {
    size_t length = NormalizeNumber(bytes, count, at);
    return length > 0 ? at + length : PutRawText(at, bytes, count);
  }
  // MM/DD/YYYY hh:mm:ss
  if (field.kind == ValueDecodedDateTime && count >= 19 && bytes[2] == '/' && bytes[5] == '/') {
    unsigned char iso[19];
    std::memcpy(iso, bytes + 6, 4);
    iso[4] = '-';
    std::memcpy(iso + 5, bytes, 2);
    iso[7] = '-';
    std::memcpy(iso + 8, bytes + 3, 2);
    iso[10] = 'T';
    std::memcpy(iso + 11, bytes + 11, 8);
    return PutString(at, iso, sizeof iso);
  }
  return PutString(at, bytes, count);
}

// Writes one field of a record at the end of Out.
void PutField(const ExportField& field, const unsigned char* record) {
  const unsigned char* bytes = record + field.offset;
  size_t count = field.length;
  char* at = Out + State.used;
  switch (field.kind) {
    case ValueText:
      TrimValue(&bytes, &count, false);
      at = (count == 0 && State.format != ExportCsv) ? PutString(at, bytes, 0) : PutString(at, bytes, count);
      break;
    case ValueNumber: case ValueFloat: at = PutNumber(at, bytes, count); break;
    case ValueDate: at = PutDate(at, bytes, count); break;
    case ValueLogical: at = PutLogical(at, bytes, count); break;
    case ValueMemo:
      State.used = size_t(at - Out);
      PutMemo(bytes, count);
      return;
    case ValueDecodedNumber: case ValueDecodedDateTime: case ValueDecodedText:
      at = PutDecoded(at, field, record);
      break;
    default: at = PutNull(at); break;
  }
  State.used = size_t(at - Out);
}

// Appends plain text to Out.
void PutPlain(const char* text) {
  EnsureRoom(std::strlen(text));
  State.used = size_t(PutText(Out + State.used, text) - Out);
}

// Appends a name as a JSON or SQL quoted name, or a CSV field.
void PutName(const char* name) {
  EnsureRoom(std::strlen(name));
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(name);
  char* at = Out + State.used;
  if (State.format == ExportCsv) at = PutCsvField(at, bytes, std::strlen(name));
  else if (State.format == ExportJsonLines) at = PutJsonString(at, bytes, std::strlen(name));
  else {
    *at++ = '"';
    at = PutUtf8(at, bytes, std::strlen(name));
    *at++ = '"';
  }
  State.used = size_t(at - Out);
}

// One record in the chosen format.
void PutRecord(const unsigned char* record) {
  bool deleted = record[0] == '*';
  if (deleted && !State.deleted) return;
  EnsureRoomFor(State.recordRoom);
  if (State.format == ExportSql) {
    PutPlain("INSERT INTO ");
    PutPlain(State.sqlName);
    PutPlain(" VALUES (");
  } else if (State.format == ExportJsonLines) {
    PutPlain("{");
  }
  for (int i = 0; i < State.fieldCount; ++i) {
    if (i > 0) PutChar(',');
    if (State.format == ExportJsonLines) {
      PutName(State.fields[i].name);
      PutChar(':');
    }
    PutField(State.fields[i], record);
  }
  if (State.deletedColumn) {
    PutPlain(State.fieldCount > 0 ? "," : "");
    if (State.format == ExportJsonLines) PutPlain("\"_deleted\":");
    State.used = size_t(PutBoolean(Out + State.used, deleted) - Out);
  }
  PutPlain(State.format == ExportCsv ? "\r\n" : State.format == ExportSql ? ");\n" : "}\n");
}

// The SQL type of a field.
void PutSqlType(const ExportField& field) {
  char type[40];
  switch (field.kind) {
    case ValueText:
      if (field.length > 0) std::snprintf(type, sizeof type, "VARCHAR(%u)", unsigned(field.length));
      else std::snprintf(type, sizeof type, "TEXT");
      break;
    case ValueNumber:
      if (field.length > 0 && field.decimals <= field.length)
        std::snprintf(type, sizeof type, "NUMERIC(%u,%u)", unsigned(field.length), field.decimals);
      else std::snprintf(type, sizeof type, "NUMERIC");
      break;
    case ValueFloat: std::snprintf(type, sizeof type, "DOUBLE PRECISION"); break;
    case ValueDate: std::snprintf(type, sizeof type, "DATE"); break;
    case ValueLogical: std::snprintf(type, sizeof type, "BOOLEAN"); break;
    case ValueDecodedNumber: {
      int encoding = FieldTypeOf(field.type, Layout.dialect).encoding;
      bool whole = encoding == EncodingIntegerLittle || encoding == EncodingIntegerFlipped;
      std::snprintf(type, sizeof type, whole ? "INTEGER" : "DOUBLE PRECISION");
      break;
    }
    case ValueDecodedDateTime: std::snprintf(type, sizeof type, "TIMESTAMP"); break;
    default: std::snprintf(type, sizeof type, "TEXT"); break;
  }
  PutPlain(" ");
  PutPlain(type);
}

// The table's name without its extension, as a quoted SQL name.
void MakeSqlName(const char* tableName) {
  char* at = State.sqlName;
  *at++ = '"';
  for (const char* c = tableName; *c != '\0' && *c != '.' && at < State.sqlName + 60; ++c) {
    if (*c == '"') *at++ = '"';
    *at++ = *c;
  }
  *at++ = '"';
  *at = '\0';
}

// The CSV header row, or the SQL table definition; JSON lines have none.
void PutHeading() {
  if (State.format == ExportJsonLines) return;
  if (State.format == ExportSql) {
    PutPlain("BEGIN;\nCREATE TABLE ");
    PutPlain(State.sqlName);
    PutPlain(" (");
  }
  for (int i = 0; i < State.fieldCount; ++i) {
    if (i > 0) PutPlain(State.format == ExportSql ? ", " : ",");
    PutName(State.fields[i].name);
    if (State.format == ExportSql) PutSqlType(State.fields[i]);
  }
  if (State.deletedColumn) {
    PutPlain(State.fieldCount == 0 ? "" : State.format == ExportSql ? ", " : ",");
    PutPlain(State.format == ExportSql ? "\"_deleted\" BOOLEAN" : "_deleted");
  }
  PutPlain(State.format == ExportSql ? ");\n" : "\r\n");
}

// Writes records 1 to last in order: runs from the read-ahead window, a
// record the window cannot give read by itself.  False when a read failed.
bool PutRecords(int handle, uint32_t last) {
  const DbfHeader& header = Structure.Header;
  uint32_t record = 1;
  while (record <= last) {
    const unsigned char* run = nullptr;
    uint32_t most = last - record + 1 < RunRecords ? last - record + 1 : uint32_t(RunRecords);
    // A memo read moves the window: such records are copied out first.
    int64_t got = State.hasMemo ? 0 : ReadRecordsInPlace(handle, header.recordLength, record,
                                                         header.headerLength, most, &run);
    if (got < 0) return false;
    if (got == 0) {
      if (ReadRecord(handle, header.recordLength, record, RecordBuffer, header.headerLength) < 0) return false;
      PutRecord(RecordBuffer);
      if (record % 4096 == 0) ShowTableProgress(ScriptProgress(), record);
      ++record;
      continue;
    }
    for (int64_t i = 0; i < got; ++i) PutRecord(run + i * header.recordLength);
    record += uint32_t(got);
    ShowTableProgress(ScriptProgress(), record - 1);
  }
  return true;
}

// The records the file holds whole, at most the header's count.
uint32_t WholeRecords() {
  const DbfHeader& header = Structure.Header;
  if (header.recordLength == 0 || Structure.CurrentFileSize < header.headerLength) return 0;
  uint64_t whole = (Structure.CurrentFileSize - header.headerLength) / header.recordLength;
  return whole < header.recordCount ? uint32_t(whole) : header.recordCount;
}

// Exports the loaded table to the data stream; its status.
int ExportTable(const char* path) {
  int handle = OpenShared(Structure.CurrentTableName, 1);
  if (handle < 0) handle = OpenForReading(Structure.CurrentTableName);
  if (handle < 0) {
    ScriptMessage(path, "cannot be read");
    return ScriptRefused;
  }
  DescribeFields();
  NameUnreadTypes(path);
  // SQL has no table without columns: a table without fields gets _deleted.
  State.deletedColumn = State.deleted || (State.format == ExportSql && State.fieldCount == 0);
  MakeSqlName(Structure.CurrentTableName);
  int status = BeginScriptMemo(path);
  State.hasMemo = status == ScriptDone && HasOpenMemo();
  State.memoCut = false;
  uint32_t last = WholeRecords();
  if (last < Structure.Header.recordCount) {
    ScriptMessage(path, "the file ends before its last record; the whole records are exported");
    status = WorseStatus(status, ScriptRefused);
  }
  PutHeading();
  BeginScriptProgress(last);
  bool read = PutRecords(handle, last);
  EndScriptProgress();
  if (State.format == ExportSql) PutPlain("COMMIT;\n");
  FlushOut();
  EndScriptMemo();
  if (State.memoCut) {
    ScriptMessage(path, "a memo text longer than 1 MiB was cut there");
    status = WorseStatus(status, ScriptRefused);
  }
  (void)CloseFile(handle);  // only read
  if (read) return status;
  ScriptMessage(path, "a read failed; the export stopped");
  return ScriptRefused;
}

}  // namespace

int RunExportCommand(const ScriptArguments& arguments) {
  // -o names a file from where the command was given.
  int status = OpenScriptOutput(arguments);
  if (status != ScriptDone) return status;
  ScriptTable table;
  status = BeginScriptTable(arguments.operands[0], &table);
  if (status != ScriptDone) (void)CloseScriptOutput(arguments);
  if (status == ScriptDone) {
    State.format = arguments.format;
    State.deleted = arguments.deleted;
    State.used = 0;
    status = ExportTable(arguments.operands[0]);
    status = WorseStatus(status, CloseScriptOutput(arguments));
  }
  EndScriptTable(&table);
  return status;
}
