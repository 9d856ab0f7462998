// How far a table's header agrees with its file: the record length with
// the fields, the record count with the records the file holds.  Pack and
// restructure rewrite a table whole from its header, so a header that
// disagrees is told to the user before they begin, and they copy what the
// file really holds.
#pragma once
#include <cstdint>
#include <cstring>
#include "tables/dbf.h"

constexpr unsigned char EndOfFileMark = 0x1A;  // written after the last record; not a record

enum TableFitValue : int {
  TableFits = 0,
  RecordLengthDisagrees,  // 0, or not the length the fields make
  CountDisagrees,         // the header counts more or fewer records than the file holds
  LastRecordCut,          // the count is right, but the file ends inside its last record
};

struct TableFit {
  int verdict;            // a TableFitValue
  uint32_t counted;       // records: the header's count
  uint32_t held;          // records the file holds: the whole ones, and a cut last one holding data
  uint32_t recordLength;  // bytes: the header's record length
  uint32_t fieldsLength;  // bytes: the record length the fields make, the delete flag included
  uint32_t cutBytes;      // bytes of data in the cut last record (0: none is cut)
};

// The fit of a table of the given header and fields (count descriptors)
// with its file at path; a file that cannot be read holds no records.
TableFit CheckTableFit(const char* path, const DbfHeader& header, const FieldDescriptor* fields, int count);
// The records a rewrite of the table copies: those the header counts that
// the file holds.
inline uint32_t RecordsToCopy(const TableFit& fit) { return fit.counted < fit.held ? fit.counted : fit.held; }
// Blanks, the format's empty value, where the file ended inside record n
// (from 1), read alone into record of length bytes: only the cut last
// record holds fewer data bytes than it has.
inline void BlankPastData(const TableFit& fit, uint32_t n, unsigned char* record, uint32_t length) {
  if (n == fit.held && fit.cutBytes > 0 && fit.cutBytes < length)
    std::memset(record + fit.cutBytes, ' ', length - fit.cutBytes);
}

// The last record of the header's count that an open table's file holds
// whole (0: none): a listing, a search or a jump goes no further, however
// many records a damaged header claims.
uint32_t LastWholeRecord(int handle, const DbfHeader& header);
