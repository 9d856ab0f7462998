// talvor repair: mends the damage a table's header and end can carry when
// its field descriptors are whole: a record count that disagrees with the
// whole records the file holds, a partial last record, a missing 0Dh after
// the descriptors, a missing or doubled end-of-file byte.  The mended table
// is written as a copy that takes the table's place; the table is kept as
// .OLD, the cut bytes with it.  Each change is one line on standard output.
#include <cstdio>
#include <cstring>

#include "app/scriptcommands.h"
#include "app/scriptcopy.h"
#include "platform/files.h"
#include "tables/dbf.h"
#include "tables/writestructure.h"

namespace {

constexpr unsigned char EndOfFile = 0x1A;
constexpr const char FieldTypes[] = "CNFDLMBGPYTIV@O+0W";  // the types of every dialect read

// What repair found, and the head of the table as it will be written.
struct RepairPlan {
  unsigned char head[65536];  // header, descriptors and terminator
  uint16_t headLength;        // bytes of head: the header length
  uint32_t wholeRecords;      // records the file holds whole
  uint32_t partialBytes;      // bytes of a record cut short after them
  uint32_t endBytes;          // end-of-file bytes after the records
  int changes;                // lines told
};

RepairPlan Plan = {};

// One change on standard output.
void TellChange(const char* path, const char* change) {
  std::printf("%s: %s\n", path, change);
  ++Plan.changes;
}

// True when a descriptor's name is 1 to 10 letters, digits or "_", then
// zero bytes, and its type one of a dialect's.
bool DescriptorLooksWhole(const unsigned char* block) {
  int length = 0;
  while (length < 11 && block[length] != 0) {
    unsigned char c = block[length];
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!letter) return false;
    ++length;
  }
  if (length == 0 || length > 10) return false;
  return block[11] != 0 && std::strchr(FieldTypes, block[11]) != nullptr;
}

// The descriptors' end: where the 0Dh belongs.  0 when they are damaged:
// one that is not whole, or lengths that do not make up the record.
uint32_t DescriptorsEnd(const DbfHeader& header) {
  uint32_t filled = 1, at = DbfHeaderSize;
  while (filled < header.recordLength) {
    if (at + DescriptorSize > Plan.headLength) return 0;
    FieldDescriptor field;
    DecodeDescriptor(Plan.head + at, &field);
    if (!DescriptorLooksWhole(Plan.head + at) || FieldLength(field) == 0) return 0;
    filled += FieldLength(field);
    at += DescriptorSize;
  }
  return filled == header.recordLength && at < Plan.headLength ? at : 0;
}

// Reads the head and measures the records; ScriptDone, or ScriptRefused
// with its line when the table cannot be mended.
int SurveyTable(const char* path, int handle, uint64_t size) {
  const DbfHeader& header = Structure.Header;
  Plan.headLength = header.headerLength;
  if (header.recordLength == 0 || header.headerLength < DbfHeaderSize + DescriptorSize + 1 ||
      size < header.headerLength) {
    ScriptMessage(path, "the header is damaged past repair; nothing changed");
    return ScriptRefused;
  }
  if (ReadRecord(handle, header.headerLength, 1, Plan.head, 0) != header.headerLength) {
    ScriptMessage(path, "cannot be read");
    return ScriptRefused;
  }
  uint32_t end = DescriptorsEnd(header);
  if (end == 0) {
    ScriptMessage(path, "the field descriptors are damaged; nothing changed");
    return ScriptRefused;
  }
  if (Plan.head[end] != DescriptorTerminator) {
    Plan.head[end] = DescriptorTerminator;
    TellChange(path, "the 0Dh after the field descriptors was missing: written");
  }
  return ScriptDone;
}

// The records the file holds, a record cut short and the end bytes.
void MeasureRecords(int handle, uint64_t size) {
  const DbfHeader& header = Structure.Header;
  uint64_t data = size - header.headerLength;
  uint64_t whole = data / header.recordLength;
  uint32_t rest = uint32_t(data % header.recordLength);
  unsigned char tail[65536] = {};
  if (rest > 0) (void)ReadRecord(handle, rest, 1, tail, header.headerLength + whole * header.recordLength);
  uint32_t ends = 0;
  while (ends < rest && tail[rest - 1 - ends] == EndOfFile) ++ends;
  Plan.wholeRecords = whole > UINT32_MAX ? UINT32_MAX : uint32_t(whole);
  Plan.endBytes = ends == rest ? rest : 0;
  Plan.partialBytes = ends == rest ? 0 : rest;
}

// Tells what the measures change and sets the new count into the head.
void PlanChanges(const char* path) {
  char line[160];
  DbfHeader header = Structure.Header;
  if (Plan.partialBytes > 0) {
    std::snprintf(line, sizeof line, "a partial last record of %u bytes: cut (kept in the backup)",
                  unsigned(Plan.partialBytes));
    TellChange(path, line);
  }
  if (header.recordCount != Plan.wholeRecords) {
    std::snprintf(line, sizeof line, "the record count %lu set to %lu, the whole records the file holds",
                  static_cast<unsigned long>(header.recordCount), static_cast<unsigned long>(Plan.wholeRecords));
    TellChange(path, line);
    header.recordCount = Plan.wholeRecords;
    EncodeHeader(header, Plan.head);
  }
  if (Plan.endBytes == 0 && Plan.partialBytes == 0) TellChange(path, "the end-of-file byte was missing: added");
  if (Plan.endBytes > 1) {
    std::snprintf(line, sizeof line, "%u end-of-file bytes: one kept", unsigned(Plan.endBytes));
    TellChange(path, line);
  }
}

// Writes the mended table into the copy: the head, the whole records and
// one end-of-file byte.
bool WriteMended(int from, const char* copyName) {
  int copy = OpenFile(copyName, OpenCreateNew);
  if (copy < 0) return false;
  uint64_t records = uint64_t(Plan.wholeRecords) * Structure.Header.recordLength;
  unsigned char endByte = EndOfFile;
  bool written = WriteRecord(copy, Plan.headLength, 1, Plan.head, 0) == Plan.headLength &&
                 CopyFileBytes(from, copy, Plan.headLength, records) &&
                 WriteRecord(copy, 1, 1, &endByte, Plan.headLength + records) == 1 && FlushFile(copy) == 0;
  written = CloseFile(copy) == 0 && written;
  if (!written) (void)FileDelete(copyName);
  return written;
}

// Mends the loaded table; its status.
int RepairTable(const char* path, bool replaceBackup) {
  Plan = RepairPlan{};
  int handle = OpenForReading(Structure.CurrentTableName);
  int64_t size = handle < 0 ? -1 : FileLength(handle);
  int status = size < 0 ? ScriptRefused : SurveyTable(path, handle, uint64_t(size));
  if (size < 0) ScriptMessage(path, "cannot be read");
  if (status == ScriptDone) {
    MeasureRecords(handle, uint64_t(size));
    PlanChanges(path);
  }
  char backup[BackupNameSize] = {}, copyName[TableNameSize];
  if (status == ScriptDone && Plan.changes > 0) status = ChooseBackupName(path, replaceBackup, backup);
  if (status == ScriptDone && Plan.changes > 0) {
    CopyTableName(".$$$", copyName);
    if (!WriteMended(handle, copyName)) {
      ScriptMessage(path, "the mended copy could not be written; left alone");
      status = ScriptWriteFailed;
    }
  }
  if (handle >= 0) (void)CloseFile(handle);  // only read
  if (status == ScriptDone && Plan.changes > 0) {
    status = ReplaceWithCopy(path, copyName, backup);
    if (status != ScriptDone) (void)FileDelete(copyName);
  }
  if (status == ScriptDone && Plan.changes == 0) std::printf("%s: nothing to repair\n", path);
  return status;
}

}  // namespace

int RunRepairCommand(const ScriptArguments& arguments) {
  ScriptTable table;
  int status = BeginScriptTable(arguments.operands[0], &table);
  if (status == ScriptDone) status = RepairTable(arguments.operands[0], arguments.yes);
  EndScriptTable(&table);
  if (std::fflush(stdout) != 0) status = WorseStatus(status, ScriptWriteFailed);
  return status;
}
