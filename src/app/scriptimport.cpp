// talvor import: appends the rows of a CSV file (RFC 4180; CR LF or LF)
// to a table, all or nothing.  The header row names the fields; each value
// is checked and stored by its field's type, and the first that does not
// fit ends the import before the table is touched.  The records go into a
// copy of the table, which takes the table's name once all are written;
// the table itself becomes its .OLD.
#include <cstdio>
#include <cstring>

#include "app/scriptcommands.h"
#include "app/scriptcopy.h"
#include "app/scriptprogress.h"
#include "app/scripttext.h"
#include "platform/files.h"
#include "platform/kernels.h"
#include "records/values.h"
#include "tables/dbf.h"
#include "tables/maintenance.h"
#include "tables/writestructure.h"

namespace {

constexpr size_t ChunkBytes = 1 << 20;       // CSV bytes read at a time
constexpr size_t RowBytes = 4 << 20;         // the unquoted text of one row
constexpr int ColumnsMost = DescriptorSlotCount + 1;  // the fields and _deleted
constexpr int DeletedColumn = -2;            // the column of _deleted

// The CSV file being read, a chunk at a time.
struct CsvReader {
  int handle;              // the open file
  uint64_t offset;         // bytes read so far
  size_t used, at;         // bytes in Chunk, the next one to look at
  bool ended;              // the file has no more bytes
  uint32_t line;           // the line the reader is on, from 1
};

// One row, its fields' texts one after another in Row.
struct CsvRow {
  uint32_t line;                   // the line it starts on
  int count;                       // fields
  size_t start[ColumnsMost + 1];   // where each field's text begins in Row
  size_t end[ColumnsMost + 1];     // and ends
};

struct ImportState {
  const char* csvName;       // as the command line names it
  int columns;               // of the header row
  int field[ColumnsMost];    // each column's field slot, or DeletedColumn
  uint32_t offset[DescriptorSlotCount];  // each field's bytes in the record
  uint32_t rows;             // rows read
  bool dryRun;
};

CsvReader Csv = {};
CsvRow Current = {};
ImportState Import = {};
char Chunk[ChunkBytes];
char Row[RowBytes];
unsigned char Record[MaxRecordLength + 1];
unsigned char Value[MaxRecordLength + 1];

// One line on standard error for a CSV that cannot be taken: its status.
int RefuseCsv(uint32_t line, const char* field, const char* reason) {
  if (line == 0) std::fprintf(stderr, "talvor: %s: %s\n", Import.csvName, reason);
  else if (field == nullptr) std::fprintf(stderr, "talvor: %s: line %u: %s\n", Import.csvName, line, reason);
  else std::fprintf(stderr, "talvor: %s: line %u: field %s: %s\n", Import.csvName, line, field, reason);
  return ScriptRefused;
}

// The next byte of the file, or -1 at its end (or after a failed read).
int NextByte() {
  if (Csv.at == Csv.used) {
    if (Csv.ended) return -1;
    int64_t got = FileReadAt(Csv.handle, Csv.offset, Chunk, ChunkBytes);
    if (got <= 0) {
      Csv.ended = true;
      return -1;
    }
    Csv.offset += uint64_t(got);
    Csv.used = size_t(got);
    Csv.at = 0;
  }
  return static_cast<unsigned char>(Chunk[Csv.at++]);
}

// Looks at the next byte without taking it.
int PeekByte() {
  int c = NextByte();
  if (c >= 0) --Csv.at;
  return c;
}

// Adds a byte to the row's text; false when the row is too long.
bool PutRowByte(size_t* used, int c) {
  if (*used == RowBytes) return false;
  Row[(*used)++] = char(c);
  return true;
}

// Takes the bytes of an unquoted field up to its end (or the chunk's)
// straight from the chunk, as far as the row has room.
void TakePlainRun(size_t* used) {
  size_t at = Csv.at, end = Csv.used;
  if (end - at > RowBytes - *used) end = at + (RowBytes - *used);
  while (at < end) {
    char c = Chunk[at];
    if (c == ',' || c == '\n' || c == '\r' || c == '"') break;
    ++at;
  }
  std::memcpy(Row + *used, Chunk + Csv.at, at - Csv.at);
  *used += at - Csv.at;
  Csv.at = at;
}

// Reads one field of a row; *last is set when the row ends after it.
// ScriptDone, or ScriptRefused after its line.
int ReadField(size_t* used, bool* last) {
  int c = NextByte();
  bool quoted = c == '"';
  if (quoted) {
    c = NextByte();
  } else if (c >= 0 && c != ',' && c != '\n' && c != '\r') {
    if (!PutRowByte(used, c)) return RefuseCsv(Current.line, nullptr, "the row is too long");
    TakePlainRun(used);
    c = NextByte();
  }
  for (;; c = NextByte()) {
    if (quoted && c < 0) return RefuseCsv(Current.line, nullptr, "a quoted field is never closed");
    if (quoted && c == '"') {
      if (PeekByte() != '"') {
        quoted = false;
        continue;
      }
      c = NextByte();
    } else if (!quoted && (c < 0 || c == ',' || c == '\n' || c == '\r')) {
      if (c == '\r' && PeekByte() == '\n') (void)NextByte();
      if (c != ',') ++Csv.line;
      *last = c != ',';
      return ScriptDone;
    }
    if (c == '\n') ++Csv.line;
    if (!PutRowByte(used, c)) return RefuseCsv(Current.line, nullptr, "the row is too long");
  }
}

// Reads the next row into Current: 1 when one was read, 0 at the end of
// the file, or -ScriptRefused.
int ReadRow() {
  if (PeekByte() < 0) return 0;
  Current.line = Csv.line;
  Current.count = 0;
  size_t used = 0;
  for (bool last = false; !last;) {
    if (Current.count == ColumnsMost) return -RefuseCsv(Current.line, nullptr, "more columns than the table has fields");
    Current.start[Current.count] = used;
    int rc = ReadField(&used, &last);
    if (rc != ScriptDone) return -rc;
    Current.end[Current.count++] = used;
  }
  return 1;
}

// The text of field i of the row.
const char* FieldText(int i, size_t* length) {
  *length = Current.end[i] - Current.start[i];
  return Row + Current.start[i];
}

// True when the texts are equal without regard to case (ASCII letters).
bool SameName(const char* a, size_t length, const char* b) {
  if (strnlen(b, 11) != length) return false;
  for (size_t i = 0; i < length; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x != y) return false;
  }
  return true;
}

// The field slot a header name stands for, DeletedColumn, or -1.
int FieldOfName(const char* name, size_t length) {
  if (length == 8 && std::memcmp(name, "_deleted", 8) == 0) return DeletedColumn;
  for (int slot = 0; slot < CountLayoutFields(); ++slot) {
    char fieldName[11] = {};
    std::memcpy(fieldName, Structure.Descriptors[slot].name, 10);
    if (SameName(name, length, fieldName)) return slot;
  }
  return -1;
}

// Reads the header row into the column map.  ScriptDone or ScriptRefused.
int ReadHeaderRow() {
  int rc = ReadRow();
  if (rc < 0) return -rc;
  if (rc == 0) return RefuseCsv(0, nullptr, "no header row");
  Import.columns = Current.count;
  // A table without fields has an empty header row, and empty rows.
  if (Current.count == 1 && Current.end[0] == 0 && CountLayoutFields() == 0) Import.columns = 0;
  // A byte-order mark before the first name is no part of it.
  if (Current.end[0] >= 3 && std::memcmp(Row, "\xEF\xBB\xBF", 3) == 0) Current.start[0] = 3;
  for (int i = 0; i < Import.columns; ++i) {
    size_t length;
    const char* name = FieldText(i, &length);
    int field = FieldOfName(name, length);
    char shown[64];
    std::snprintf(shown, sizeof shown, "%.*s", int(length < 40 ? length : 40), name);
    if (field == -1) return RefuseCsv(Current.line, shown, "names no field of the table");
    for (int j = 0; j < i; ++j)
      if (Import.field[j] == field) return RefuseCsv(Current.line, shown, "named twice");
    Import.field[i] = field;
  }
  return ScriptDone;
}

// The bytes of each field in the record, from its descriptors.
void PlaceFields() {
  uint32_t offset = 1;
  for (int slot = 0; slot < CountLayoutFields(); ++slot) {
    Import.offset[slot] = offset;
    offset += FieldLength(Structure.Descriptors[slot]);
  }
}

// A text of the logical values: 'T', 'F', ' ' for empty, or 0.
unsigned char LogicalOf(const char* text, size_t length) {
  if (length == 0) return ' ';
  static constexpr const char* Words[] = {"true", "t", "yes", "y", "false", "f", "no", "n", "?"};
  for (int i = 0; i < 9; ++i) {
    if (!SameName(text, length, Words[i])) continue;
    return i < 4 ? 'T' : i < 8 ? 'F' : '?';
  }
  return 0;
}

// A date as YYYY-MM-DD, YYYYMMDD or MM/DD/YY into its 8 stored bytes;
// false when it is none (a blank date stores eight blanks).
bool StoredDate(const char* text, size_t length, unsigned char* stored) {
  std::memset(stored, ' ', 8);
  if (length == 0) return true;
  char date[16] = {};
  if (length == 10 && text[4] == '-' && text[7] == '-') {
    std::memcpy(date, text, 4);
    std::memcpy(date + 4, text + 5, 2);
    std::memcpy(date + 6, text + 8, 2);
  } else if (length == 8 && std::memchr(text, '/', 8) != nullptr) {
    std::memcpy(date, text, 8);
    char typed[9];
    TypedDateToStored(date, typed);
    std::memcpy(date, typed, 8);
  } else if (length == 8) {
    std::memcpy(date, text, 8);
  } else {
    return false;
  }
  std::memcpy(stored, date, 8);
  return std::memcmp(stored, "        ", 8) != 0 && CheckDate(stored);
}

// A number right-aligned in width: as written when it has the field's
// places (or an exponent), so that no digit is lost, else with its places
// as the record editor stores one; false when the text is no number or
// it does not fit.
bool StoredNumber(const char* text, size_t length, unsigned width, unsigned decimals, unsigned char* stored) {
  std::memset(stored, ' ', width);
  if (length == 0) return true;
  if (text[0] == '+') ++text, --length;
  size_t i = text[0] == '-' ? 1 : 0, digits = 0, places = 0;
  bool point = false, exponent = false;
  for (; i < length; ++i) {
    if (text[i] >= '0' && text[i] <= '9') ++digits, places += point ? 1 : 0;
    else if (text[i] == '.' && !point) point = true;
    else if ((text[i] == 'e' || text[i] == 'E') && digits > 0) break;
    else return false;
  }
  if (digits == 0) return false;
  if (i < length) {  // an exponent: a sign and at least one digit
    exponent = true;
    size_t from = i + 1;
    if (from < length && (text[from] == '-' || text[from] == '+')) ++from;
    if (from == length) return false;
    for (i = from; i < length; ++i)
      if (text[i] < '0' || text[i] > '9') return false;
  }
  if ((exponent || places == decimals) && length <= width) {
    std::memcpy(stored + width - length, text, length);
    return true;
  }
  char formatted[400];
  FormatFixed(ReadLeadingDecimal(text, length), int(width), int(decimals), formatted, sizeof formatted);
  if (std::strlen(formatted) != width) return false;
  std::memcpy(stored, formatted, width);
  return true;
}

// Stores one value of a row into Record; nullptr, or why it does not fit.
const char* StoreValue(int slot, const char* text, size_t length) {
  const FieldDescriptor& field = Structure.Descriptors[slot];
  unsigned width = FieldLength(field);
  unsigned char* at = Record + Import.offset[slot];
  if (Import.offset[slot] + width > Structure.Header.recordLength) return "lies past the record's end";
  switch (field.type) {
    case 'C': {
      int n = EncodeTableText(text, length, Value, width);
      if (n == -2) return "longer than the field";
      if (n < 0) return "a character the table's code page does not have";
      std::memset(at, ' ', width);
      std::memcpy(at, Value, size_t(n));
      return nullptr;
    }
    case 'N': case 'F':
      return StoredNumber(text, length, width, field.decimals, at) ? nullptr : "not a number that fits the field";
    case 'D':
      return width == 8 && StoredDate(text, length, at) ? nullptr : "not a date";
    case 'L': {
      unsigned char logical = LogicalOf(text, length);
      if (logical == 0 || width != 1) return "not a logical value";
      *at = logical;
      return nullptr;
    }
    default:
      return length == 0 ? nullptr : "values of this type cannot be imported yet";
  }
}

// The record of the current row, in Record.  ScriptDone or ScriptRefused.
int BuildRecord() {
  if (Import.columns == 0 && Current.count == 1 && Current.end[0] == Current.start[0]) Current.count = 0;
  if (Current.count != Import.columns)
    return RefuseCsv(Current.line, nullptr, Current.count < Import.columns ? "a column is missing" : "a column too many");
  std::memset(Record, ' ', Structure.Header.recordLength);
  for (int i = 0; i < Current.count; ++i) {
    size_t length;
    const char* text = FieldText(i, &length);
    if (Import.field[i] == DeletedColumn) {
      unsigned char logical = LogicalOf(text, length);
      if (logical == 0 || logical == '?') return RefuseCsv(Current.line, "_deleted", "not a logical value");
      Record[0] = logical == 'T' ? '*' : ' ';
      continue;
    }
    const char* reason = StoreValue(Import.field[i], text, length);
    if (reason == nullptr) continue;
    char name[11] = {};
    std::memcpy(name, Structure.Descriptors[Import.field[i]].name, 10);
    return RefuseCsv(Current.line, name, reason);
  }
  return ScriptDone;
}

// Reads every row, stores each record into the copy (none in a dry run)
// after the count records already there.  ScriptDone, ScriptRefused for a
// row that does not fit, ScriptWriteFailed.
int AppendRows(int copy, uint32_t count) {
  const DbfHeader& header = Structure.Header;
  for (;;) {
    int rc = ReadRow();
    if (rc < 0) return -rc;
    if (rc == 0) return ScriptDone;
    if ((rc = BuildRecord()) != ScriptDone) return rc;
    ++Import.rows;
    if (uint64_t(count) + Import.rows >= UINT32_MAX)
      return RefuseCsv(Current.line, nullptr, "too many records for a table");
    if (copy >= 0 && WriteRecord(copy, header.recordLength, int64_t(count) + Import.rows, Record,
                                 header.headerLength) != header.recordLength)
      return ScriptWriteFailed;
    if (Import.rows % 65536 == 0) ShowTableProgress(ScriptProgress(), Import.rows);
  }
}

// The new header and the end-of-file byte, written and flushed.
bool FinishCopy(int copy, uint32_t count) {
  DbfHeader header = Structure.Header;
  header.recordCount = count + Import.rows;
  StampHeaderToday(&header);
  unsigned char bytes[DbfHeaderSize];
  EncodeHeader(header, bytes);
  unsigned char end = 0x1A;
  uint64_t records = uint64_t(header.headerLength) + uint64_t(header.recordCount) * header.recordLength;
  return WriteBlock(copy, DbfHeaderSize, 1, bytes) == DbfHeaderSize &&
         WriteRecord(copy, 1, 1, &end, records) == 1 && SetFileLength(copy, records + 1) == 0 &&
         FlushFile(copy) == 0;
}

// The whole import of the loaded table from the open CSV; its status.
int ImportRows(const char* path, bool replaceBackup) {
  int rc = ReadHeaderRow();
  if (rc != ScriptDone) return rc;
  PlaceFields();
  uint32_t count = RecordsStartingInFile(Structure.Header, Structure.CurrentFileSize);
  if (count < Structure.Header.recordCount) {
    ScriptMessage(path, "the file ends before its last record; repair it first");
    return ScriptRefused;
  }
  if (Import.dryRun) return AppendRows(-1, count);
  char backup[BackupNameSize] = {}, copyName[TableNameSize];
  if ((rc = ChooseBackupName(path, replaceBackup, backup)) != ScriptDone) return rc;
  CopyTableName(".$$$", copyName);
  int table = OpenForReading(Structure.CurrentTableName);
  int copy = table < 0 ? -1 : OpenFile(copyName, OpenCreateNew);
  uint64_t kept = uint64_t(Structure.Header.headerLength) + uint64_t(count) * Structure.Header.recordLength;
  rc = copy < 0 || !CopyFileBytes(table, copy, 0, kept) ? ScriptWriteFailed : AppendRows(copy, count);
  if (rc == ScriptDone && !FinishCopy(copy, count)) rc = ScriptWriteFailed;
  if (table >= 0) (void)CloseFile(table);  // only read
  if (copy >= 0 && CloseFile(copy) != 0 && rc == ScriptDone) rc = ScriptWriteFailed;
  if (rc == ScriptWriteFailed) ScriptMessage(path, "the copy could not be written; left alone");
  if (rc != ScriptDone) {
    if (copy >= 0) (void)FileDelete(copyName);
    return rc;
  }
  rc = ReplaceWithCopy(path, copyName, backup);
  if (rc != ScriptDone) (void)FileDelete(copyName);
  return rc;
}

}  // namespace

int RunImportCommand(const ScriptArguments& arguments) {
  Import = ImportState{};
  Import.csvName = arguments.from;
  Import.dryRun = arguments.dryRun;
  // --from names a file from where the command was given.
  Csv = CsvReader{FileOpen(arguments.from, FileReadOnly), 0, 0, 0, false, 1};
  FileInfo info = {};
  FileStatus(arguments.from, &info);
  if (Csv.handle < 0 || info.isDirectory) {
    if (Csv.handle >= 0) (void)FileClose(Csv.handle);
    const char* reason = !info.exists        ? "no such file"
                         : info.isDirectory ? "is a directory"
                         : info.isSpecial   ? "not a regular file"
                                            : "cannot be read";
    return RefuseCsv(0, nullptr, reason);
  }
  ScriptTable table;
  int status = BeginScriptTable(arguments.operands[0], &table);
  if (status == ScriptDone) {
    BeginScriptProgress(0);
    status = ImportRows(arguments.operands[0], arguments.yes);
    EndScriptProgress();
  }
  EndScriptTable(&table);
  (void)FileClose(Csv.handle);
  return status;
}
