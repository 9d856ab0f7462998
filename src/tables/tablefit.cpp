// The fit of a table's header with its file.  The bytes after the header
// are the records, each recordLength long, and often one 1Ah byte after
// the last: that byte is the end-of-file mark, never a record or part of
// one.  A last record the file ends inside holds data when any byte of it
// but such a mark is there.
#include "tables/tablefit.h"

#include "platform/files.h"

namespace {

// True when the file's last byte is the end-of-file mark.
bool EndsWithMark(const char* path, uint64_t size) {
  if (size == 0) return false;
  int handle = OpenForReading(path);
  if (handle < 0) return false;
  unsigned char last = 0;
  bool read = ReadRecord(handle, 1, 1, &last, size - 1) == 1;
  (void)CloseFile(handle);
  return read && last == EndOfFileMark;
}

// The record length the fields make: their lengths and the delete flag.
uint32_t FieldsLength(const FieldDescriptor* fields, int count) {
  uint32_t length = 1;
  for (int i = 0; i < count; ++i) length += FieldLength(fields[i]);
  return length;
}

// Whole records and the data bytes of a cut last one, into the fit.
void CountHeldRecords(const char* path, const DbfHeader& header, TableFit* fit) {
  FileInfo info{};
  FileStatus(path, &info);
  uint64_t size = info.exists && !info.isDirectory ? info.size : 0;
  if (header.recordLength == 0 || size <= header.headerLength) return;
  uint64_t data = size - header.headerLength;
  // A last 1Ah that does not end a whole record is the mark; so is one
  // after records of one byte, which are their delete flag alone.
  if ((data % header.recordLength != 0 || header.recordLength == 1) && EndsWithMark(path, size)) --data;
  uint64_t whole = data / header.recordLength, cut = data % header.recordLength;
  uint64_t held = whole + (cut > 0 ? 1 : 0);
  fit->held = held < UINT32_MAX ? uint32_t(held) : UINT32_MAX;
  fit->cutBytes = uint32_t(cut);
}

}  // namespace

TableFit CheckTableFit(const char* path, const DbfHeader& header, const FieldDescriptor* fields, int count) {
  TableFit fit{TableFits, header.recordCount, 0, header.recordLength, FieldsLength(fields, count), 0};
  CountHeldRecords(path, header, &fit);
  if (header.recordLength == 0 || header.recordLength != fit.fieldsLength) fit.verdict = RecordLengthDisagrees;
  else if (fit.counted != fit.held) fit.verdict = CountDisagrees;
  else if (fit.cutBytes > 0) fit.verdict = LastRecordCut;
  return fit;
}

uint32_t LastWholeRecord(int handle, const DbfHeader& header) {
  int64_t size = FileLength(handle);
  if (header.recordLength == 0 || size <= int64_t(header.headerLength)) return 0;
  uint64_t whole = (uint64_t(size) - header.headerLength) / header.recordLength;
  return whole < header.recordCount ? uint32_t(whole) : header.recordCount;
}
