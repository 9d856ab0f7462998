// Restructure: the table is renamed to its backup name, a new file is
// written under the table's name with the edited header and descriptors,
// and every record is copied through the FieldMap.  The copy stops at the
// first failed read or write and returns RestructureCopyFailed; the
// command says so.  The backup is never touched beyond its rename, and
// after a failure it takes the table's name again, over the new file.
#include "tables/restructure.h"

#include <cfloat>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/kernels.h"
#include "tables/dbf.h"
#include "tables/scan.h"
#include "tables/tablefit.h"
#include "tables/writestructure.h"

FieldMapEntry FieldMap[FieldMapSize] = {};
int FieldMapCount = 0;

namespace {

constexpr int RecordBufferSize = MaxRecordLength + 1;
constexpr int NameCompareLength = 10;
constexpr int CharToNumberLimit = 31;  // characters of a C field read as a number
constexpr int NumberTextLimit = 255;   // an N field is at most 255 bytes

// An old record read whole or cut short by the end of the file.
unsigned char OldRecord[RecordBufferSize];

struct TypePair {
  char oldType;    // stored field's type letter
  char newType;    // new field's type letter
  char code;       // ConversionCodeValue
};

// The pairs that carry data; every other pair leaves the new field empty.
constexpr TypePair ConversionTable[] = {
    {'C', 'C', CharToChar},      // text cut or padded
    {'N', 'N', NumberToNumber},  // number re-formatted
    {'L', 'L', LogicToLogic},    // the byte
    {'D', 'D', DateToDate},      // the 8 date bytes
    {'M', 'M', MemoToMemo},      // the memo block reference
    {'C', 'N', CharToNumber},    // the number in the text
    {'L', 'C', LogicToChar},     // the byte as the first character
    {'N', 'C', NumberToChar},    // whole number, right-aligned
    {'C', 'L', CharToLogic},     // the first character
    {'D', 'C', DateToChar},      // YYYYMMDD, cut
    {'C', 'D', CharToDate},      // nothing: the date stays empty
};

unsigned char FoldCase(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Field names of this format compare without regard to case.
bool SameFieldName(const char* a, const char* b) {
  for (int i = 0; i < NameCompareLength; ++i) {
    unsigned char x = FoldCase(a[i]), y = FoldCase(b[i]);
    if (x != y) return false;
    if (x == '\0') return true;
  }
  return true;
}

// The decimals of a field; a C field's decimals byte is part of its length.
uint32_t FieldDecimals(const FieldDescriptor& field) {
  return field.type == 'C' ? 0 : field.decimals;
}

// How the fields of the two layouts pair, found once per restructure:
// a new slot loaded as a stored field takes that field's data, whatever
// the editor did to its name, type or length since; the slots the editor
// made pair by name with the stored fields no slot was loaded as.
struct FieldPairing {
  uint32_t newOffsets[DescriptorSlotCount + 1];  // bytes: each new field's offset after the flag
  int takenBy[FieldMapSize];                     // per stored field: the new slot loaded as it, or -1
  bool byOrigin[DescriptorSlotCount + 1];        // the new slot pairs with the field it was loaded as
  int newCount;                                  // slots of the new layout
};
FieldPairing Pairing;

// The offsets of the new layout, and the stored fields claimed by the slots
// loaded as them (a stale number past the stored list claims nothing).
void PairByOrigin(int storedCount) {
  Pairing.newCount = CountLayoutFields();
  uint32_t sum = 0;
  for (int i = 0; i < FieldMapSize; ++i) Pairing.takenBy[i] = -1;
  for (int slot = 0; slot < Pairing.newCount; ++slot) {
    Pairing.newOffsets[slot] = sum;
    sum += FieldLength(Structure.Descriptors[slot]);
    int origin = Structure.LoadedAs[slot] - 1;
    Pairing.byOrigin[slot] = origin >= 0 && origin < storedCount && Pairing.takenBy[origin] < 0;
    if (Pairing.byOrigin[slot]) Pairing.takenBy[origin] = slot;
  }
}

// The occurrence-th (from 0) slot of the name among the new slots that
// pair by name; -1 when there are not that many.
int FindNewFieldByName(const char* name, int occurrence) {
  for (int slot = 0; slot < Pairing.newCount; ++slot) {
    if (Pairing.byOrigin[slot]) continue;
    if (SameFieldName(name, Structure.Descriptors[slot].name) && occurrence-- == 0) return slot;
  }
  return -1;
}

// How many stored fields before slot, not claimed by a loaded slot, have
// its name: tables cut long names to ten characters, so one name may stand
// for several fields, and they pair k-th with k-th.
int EarlierUnclaimedOfName(int slot) {
  int count = 0;
  for (int before = 0; before < slot; ++before)
    if (Pairing.takenBy[before] < 0 &&
        SameFieldName(StoredStructure.Descriptors[before].name, StoredStructure.Descriptors[slot].name))
      ++count;
  return count;
}

// The new slot that takes the stored field's data, or -1.
int NewSlotFor(int stored) {
  if (Pairing.takenBy[stored] >= 0) return Pairing.takenBy[stored];
  return FindNewFieldByName(StoredStructure.Descriptors[stored].name, EarlierUnclaimedOfName(stored));
}

// F holds its numbers as text, as N does.
char AsNumberType(char type) { return type == 'F' ? 'N' : type; }

// Copies up to count bytes of the old field into the new one.
void CopyBytes(const unsigned char* from, unsigned char* to, uint32_t count) {
  std::memcpy(to, from, count);
}

uint32_t Smaller(uint32_t a, uint32_t b) { return a < b ? a : b; }

// A: the old text up to its first zero byte, padded with blanks to the
// shorter of the two widths; a wider field keeps the blanks it starts with.
void ConvertText(const unsigned char* from, uint32_t oldLength, unsigned char* to,
                 uint32_t newLength) {
  uint32_t width = Smaller(oldLength, newLength);
  const void* zero = std::memchr(from, 0, width);
  uint32_t text = zero != nullptr ? static_cast<uint32_t>(static_cast<const unsigned char*>(zero) - from)
                                  : width;
  std::memcpy(to, from, text);
  std::memset(to + text, ' ', width - text);
}

// B, F and H: the old field read as a number and written in the new width.
void ConvertNumber(const unsigned char* from, uint32_t oldLength, unsigned char* to,
                   uint32_t newLength, int decimals, bool fromText) {
  int limit = fromText ? CharToNumberLimit : NumberTextLimit;
  int count = static_cast<int>(Smaller(oldLength, static_cast<uint32_t>(limit)));
  FormatNumberInto(ReadNumber(from, count), static_cast<int>(newLength), decimals, to);
}

// One field of the record, inside both fields' bounds.
void ConvertField(const FieldMapEntry& entry, const unsigned char* old, unsigned char* record,
                  uint32_t oldLength, uint32_t newLength) {
  const unsigned char* from = old + 1 + entry.oldOffset;
  unsigned char* to = record + 1 + entry.newOffset;
  if (oldLength == 0 || newLength == 0) return;
  if (entry.keepsBytes) {
    CopyBytes(from, to, Smaller(oldLength, newLength));
    return;
  }
  switch (entry.conversion) {
    case CharToChar: ConvertText(from, oldLength, to, newLength); break;
    case NumberToNumber:
    case CharToNumber:
      ConvertNumber(from, oldLength, to, newLength, static_cast<int>(entry.newDecimals),
                    entry.conversion == CharToNumber);
      break;
    case NumberToChar: ConvertNumber(from, oldLength, to, newLength, 0, false); break;
    case LogicToLogic:
    case LogicToChar:
    case CharToLogic: to[0] = from[0]; break;
    case DateToDate: CopyBytes(from, to, Smaller(8, Smaller(oldLength, newLength))); break;
    case MemoToMemo: CopyBytes(from, to, Smaller(10, Smaller(oldLength, newLength))); break;
    case DateToChar:
      CopyBytes(from, to, Smaller(newLength < 9 ? newLength : 8, oldLength));
      break;
    default: break;  // K, Z and the pairs without a conversion leave blanks
  }
}

// The part of a field that lies inside a record of the given length.
uint32_t LengthInside(uint32_t offset, uint32_t length, uint32_t recordLength) {
  uint32_t start = offset + 1;
  return start >= recordLength ? 0 : Smaller(length, recordLength - start);
}

// Bytes that go across as they are, side by side in both records: the
// delete flag and the unchanged fields both records hold whole, one copy
// for each run of them.
struct ByteRun {
  uint32_t from, to, length;  // bytes: offsets in the old and the new record, count
};

// The bytes of the new record that no run covers: they start blank, the
// format's empty value (zero bytes would make other readers fail on the
// record and the validation report it as damaged), before the fields that
// are converted are written into them.
struct BlankGap {
  uint32_t at, length;  // bytes: offset in the new record, count
};

// The FieldMap rows converted field by field, with the parts of their
// fields inside both records: fixed for a whole restructure.
struct FieldStep {
  int row;                          // into FieldMap
  uint32_t oldLength, newLength;    // bytes inside the records
};

// How every record of a restructure is built, fixed for the whole copy.
struct RecordPlan {
  ByteRun runs[FieldMapSize + 1];
  int runCount;             // entries of runs in use
  bool inRun[FieldMapSize];  // the FieldMap row is copied by a run
  BlankGap gaps[FieldMapSize + 2];
  int gapCount;             // entries of gaps in use
  FieldStep steps[FieldMapSize];
  int stepCount;            // entries of steps in use
};

// Finds the runs for records of the two lengths (the new one at least 1).
void PlanByteRuns(RecordPlan* plan, uint32_t oldRecordLength, uint32_t newRecordLength) {
  plan->runs[0] = {0, 0, 1};
  plan->runCount = 1;
  for (int i = 0; i < FieldMapCount; ++i) {
    const FieldMapEntry& entry = FieldMap[i];
    plan->inRun[i] = entry.keepsBytes && entry.conversion != FieldDropped && entry.oldLength > 0 &&
                     entry.oldLength == entry.newLength &&
                     LengthInside(entry.oldOffset, entry.oldLength, oldRecordLength) == entry.oldLength &&
                     LengthInside(entry.newOffset, entry.newLength, newRecordLength) == entry.newLength;
    if (!plan->inRun[i]) continue;
    ByteRun& last = plan->runs[plan->runCount - 1];
    if (last.from + last.length == 1 + entry.oldOffset && last.to + last.length == 1 + entry.newOffset) {
      last.length += entry.oldLength;
    } else {
      plan->runs[plan->runCount++] = {1 + entry.oldOffset, 1 + entry.newOffset, entry.oldLength};
    }
  }
}

// Finds the blank gaps between the runs and the fields left to convert.
void PlanGapsAndSteps(RecordPlan* plan, uint32_t oldRecordLength, uint32_t newRecordLength) {
  bool covered[RecordBufferSize] = {};  // the new record's byte is copied by a run
  for (int i = 0; i < plan->runCount; ++i) std::memset(covered + plan->runs[i].to, 1, plan->runs[i].length);
  plan->gapCount = 0;
  for (uint32_t at = 0; at < newRecordLength;) {
    if (covered[at]) { ++at; continue; }
    uint32_t end = at;
    while (end < newRecordLength && !covered[end]) ++end;
    plan->gaps[plan->gapCount++] = {at, end - at};
    at = end;
  }
  plan->stepCount = 0;
  for (int i = 0; i < FieldMapCount; ++i) {
    const FieldMapEntry& entry = FieldMap[i];
    if (plan->inRun[i] || entry.conversion == FieldDropped) continue;
    if (entry.conversion == NoConversion && !entry.keepsBytes) continue;
    plan->steps[plan->stepCount++] = {i, LengthInside(entry.oldOffset, entry.oldLength, oldRecordLength),
                          LengthInside(entry.newOffset, entry.newLength, newRecordLength)};
  }
}

// Builds the new record at to from the old one: the gaps blank, the runs
// copied, then the other fields converted into their blanks.
void ConvertRecord(const RecordPlan& plan, const unsigned char* old, unsigned char* to) {
  for (int i = 0; i < plan.gapCount; ++i) FillBlanks(to + plan.gaps[i].at, plan.gaps[i].length);
  for (int i = 0; i < plan.runCount; ++i)
    CopyShort(to + plan.runs[i].to, old + plan.runs[i].from, plan.runs[i].length);
  for (int i = 0; i < plan.stepCount; ++i) {
    const FieldStep& step = plan.steps[i];
    ConvertField(FieldMap[step.row], old, to, step.oldLength, step.newLength);
  }
}

// How the old file's header fits the file, found before the rename.
TableFit OldFit = {};

// Records the old file does not hold are not there to copy (the
// end-of-file mark is none): the new table gets, and the free space is
// asked for, only those it holds.
void CountRecordsToCopy() {
  OldFit = CheckTableFit(Structure.CurrentTableName, StoredStructure.Header, StoredStructure.Descriptors,
                         StoredStructure.FieldCount);
  if (Structure.Header.recordCount > OldFit.held) Structure.Header.recordCount = OldFit.held;
}

// The new file must fit on the disk.
int CheckDiskSpace() {
  uint64_t free = 0;
  if (FreeDiskBytes(&free) != 0) return RestructureFreeSpaceUnknown;
  const DbfHeader& header = Structure.Header;
  uint64_t needed = uint64_t{header.recordCount} * header.recordLength + header.headerLength;
  return needed <= free ? RestructureDone : RestructureNoDiskSpace;
}

// Writes the header with its final count and date as block 1.
bool WriteFinalHeader(int handle, uint32_t records) {
  Structure.Header.recordCount = records;
  StampHeaderToday(&Structure.Header);
  unsigned char block[DbfHeaderSize];
  EncodeHeader(Structure.Header, block);
  return WriteBlock(handle, DbfHeaderSize, 1, block) == DbfHeaderSize;
}

// The new records are built side by side and handed to the file access a
// block at a time: one transfer for hundreds of records.  Every block but
// the last holds perBlock records, so block m is the m-th "record" of
// perBlock records' length after the header; the last goes record by record.
constexpr uint32_t BlockBytesMost = 65535;  // one transfer of the file access
unsigned char BlockBytes[BlockBytesMost];

struct RecordBlock {
  int handle;             // the new table
  uint32_t length;        // bytes of a new record
  uint32_t headerLength;  // bytes before the first record
  uint32_t perBlock;      // records in a whole block
  uint32_t first;         // number of the block's first record
  uint32_t held;          // records built in the block so far
};

// An empty block for the new table; a record length of 0 (one wrapped past
// 65535) takes a record a block, as a plain record write would.
RecordBlock StartBlocks(int handle, const DbfHeader& header) {
  uint32_t perBlock = header.recordLength > 0 ? BlockBytesMost / header.recordLength : 1;
  return {handle, header.recordLength, header.headerLength, perBlock > 0 ? perBlock : 1, 1, 0};
}

// Where the next record is built.
unsigned char* NextInBlock(const RecordBlock& block) {
  return BlockBytes + uint64_t(block.held) * block.length;
}

// Writes the records built; false when a write failed.  The block starts
// over after the records written.
bool WriteBuiltRecords(RecordBlock* block) {
  if (block->held == 0) return true;
  bool written = true;
  if (block->held == block->perBlock) {
    int64_t bytes = int64_t(block->held) * block->length;
    written = WriteRecord(block->handle, bytes, (block->first - 1) / block->perBlock + 1, BlockBytes,
                          block->headerLength) == bytes;
  } else {
    for (uint32_t k = 0; k < block->held && written; ++k)
      written = WriteRecord(block->handle, block->length, int64_t(block->first) + k,
                            BlockBytes + uint64_t(k) * block->length, block->headerLength) == block->length;
  }
  if (!written) return false;
  block->first += block->held;
  block->held = 0;
  return true;
}

// A copy under way: the block being built, and the scan whose runs must
// not pass the block's room.
struct CopyJob {
  RecordBlock block;
  RecordScan* scan;
  RecordPlan plan;
};

// The scan's step: converts the run into the block, and writes the block
// once it is full, which is at the run's end; false when the write failed.
bool ConvertRun(void* context, const RecordRun& run, int64_t* done) {
  CopyJob* job = static_cast<CopyJob*>(context);
  RecordBlock& block = job->block;
  unsigned char* to = NextInBlock(block);
  if (!run.whole) BlankPastData(OldFit, run.first, OldRecord, run.length);  // read alone into OldRecord
  const unsigned char* old = run.records;
  for (int64_t k = 0; k < run.count; ++k, old += run.length, to += block.length) ConvertRecord(job->plan, old, to);
  block.held += uint32_t(run.count);
  *done = run.count;
  if (block.held == block.perBlock && !WriteBuiltRecords(&block)) return false;
  job->scan->runMost = block.perBlock - block.held;
  return true;
}

// The record loop; the number of records copied before the first failure.
// Records the backup holds whole are converted in place in the read-ahead
// window, at most a block's room at a time, so that the block is written
// between two reads; the cut last one is read into OldRecord, its missing
// bytes blank.
uint32_t CopyRecords(int source, int target, const TableProgress* progress) {
  const DbfHeader& stored = StoredStructure.Header;
  const DbfHeader& header = Structure.Header;
  RecordScan scan = {source, stored.headerLength, stored.recordLength, 1, header.recordCount, 0, true, false,
                     false, false, ShowAfterRecord, ProgressInterval(header.recordCount), OldRecord, progress, 1};
  CopyJob job = {StartBlocks(target, header), &scan, {}};
  PlanByteRuns(&job.plan, stored.recordLength, header.recordLength);
  PlanGapsAndSteps(&job.plan, stored.recordLength, header.recordLength);
  scan.runMost = job.block.perBlock;
  scan.keepLast = false;  // the block may have been written over the window
  int rc = RunRecordScan(&scan, ConvertRun, &job);
  if (rc != ScanEnded) (void)WriteBuiltRecords(&job.block);  // a failed write leaves first at its block
  return job.block.first - 1;
}

// The records the new file really holds, for a header written after a failure.
uint32_t RecordsOnDisk(uint32_t copied) {
  FileInfo info;
  FileStatus(Structure.CurrentTableName, &info);
  const DbfHeader& header = Structure.Header;
  if (info.size <= header.headerLength || header.recordLength == 0) return 0;
  uint64_t whole = (info.size - header.headerLength) / header.recordLength;
  return whole < copied ? static_cast<uint32_t>(whole) : copied;
}

// True when the current table's memo file is there.
bool MemoFileExists() {
  char memo[TableNameSize + 8];
  if (!MemoName(Structure.CurrentTableName, memo, sizeof memo)) return false;
  FileInfo info{};
  FileStatus(memo, &info);
  return info.exists;
}

// The new file's header, descriptors and 0Dh block, claiming no records
// until they are copied: a copy that cannot begin leaves an honest table.
// The memo file stays under its name; one made for the new layout is noted.
bool WriteEmptyNewTable(RestructureJob* job) {
  uint32_t records = Structure.Header.recordCount;
  Structure.Header.recordCount = 0;
  bool memoThere = MemoFileExists();
  (void)EnsureMemoFile();
  job->memoMade = !memoThere && MemoFileExists();
  bool written = WriteNewTableHead();
  Structure.Header.recordCount = records;
  return written;
}

// The backup takes the table's name again, in one step over the new file
// when there is one; a memo file made for the new layout goes.  The code,
// with RestructureDataOnlyInBackup when the original stays in the backup.
int PutOriginalBack(const RestructureJob& job, int code, bool overNewFile) {
  const char* name = Structure.CurrentTableName;
  bool back = (overNewFile ? FileReplace(job.backup, name) : FileRename(job.backup, name)) == 0;
  if (!back) return code | RestructureDataOnlyInBackup;
  char memo[TableNameSize + 8];
  if (job.memoMade && MemoName(name, memo, sizeof memo)) (void)FileDelete(memo);
  return code;
}

// A number's text as scanned: sign, digits, point and exponent, without
// the blanks before it or a plus sign.
struct NumberText {
  char text[NumberTextLimit + 16];  // at most 255 digits and points, an exponent
  int length;                       // characters in text
  int digits;                       // digits before the exponent
  int exponentSign;                 // -1 for a negative exponent, else 1
};

// Copies the digits at text[*at] on into the number; count bounds the text.
void ScanDigits(const unsigned char* text, int count, int* at, NumberText* number, bool mantissa) {
  for (; *at < count && IsDigit(text[*at]) && number->length < NumberTextLimit + 14; ++*at) {
    number->text[number->length++] = static_cast<char>(text[*at]);
    if (mantissa) ++number->digits;
  }
}

// The optional exponent: e or E, a sign, and at least one digit.
void ScanExponent(const unsigned char* text, int count, int at, NumberText* number) {
  if (at >= count || FoldCase(text[at]) != 'E') return;
  int next = at + 1;
  bool negative = next < count && text[next] == '-';
  if (next < count && (text[next] == '-' || text[next] == '+')) ++next;
  if (next >= count || !IsDigit(text[next])) return;
  number->text[number->length++] = 'e';
  if (negative) number->text[number->length++] = '-';
  number->exponentSign = negative ? -1 : 1;
  ScanDigits(text, count, &next, number, false);
}

// Blanks, a sign, digits with one decimal point, then an exponent; reading
// stops at the first character that cannot continue the number.
NumberText ScanNumber(const unsigned char* text, int count) {
  NumberText number = {{}, 0, 0, 1};
  int at = 0;
  while (at < count && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  if (at < count && (text[at] == '-' || text[at] == '+')) {
    if (text[at] == '-') number.text[number.length++] = '-';
    ++at;
  }
  ScanDigits(text, count, &at, &number, true);
  if (at < count && text[at] == '.') {
    number.text[number.length++] = '.';
    ++at;
    ScanDigits(text, count, &at, &number, true);
  }
  if (number.digits > 0) ScanExponent(text, count, at, &number);
  return number;
}

}  // namespace

// The pair's code from the table; a pair not in it has none.
char ConversionCode(char oldType, char newType) {
  oldType = AsNumberType(oldType);
  newType = AsNumberType(newType);
  for (const TypePair& pair : ConversionTable) {
    if (pair.oldType == oldType && pair.newType == newType) return pair.code;
  }
  return NoConversion;
}

// One row per stored field, every one up to the terminator.
void BuildFieldMap() {
  std::memset(FieldMap, 0, sizeof FieldMap);
  FieldMapCount = 0;
  int storedCount = StoredStructure.FieldCount < DescriptorSlotCount ? StoredStructure.FieldCount
                                                                     : DescriptorSlotCount;
  PairByOrigin(storedCount);
  uint32_t oldOffset = 0;
  for (int slot = 0; slot < storedCount; ++slot) {
    const FieldDescriptor& stored = StoredStructure.Descriptors[slot];
    FieldMapEntry& entry = FieldMap[FieldMapCount++];
    int match = NewSlotFor(slot);
    entry.oldOffset = oldOffset;
    entry.oldLength = FieldLength(stored);
    entry.oldDecimals = FieldDecimals(stored);
    oldOffset += entry.oldLength;
    if (match < 0) {
      entry.conversion = FieldDropped;
      continue;
    }
    const FieldDescriptor& field = Structure.Descriptors[match];
    entry.newOffset = Pairing.newOffsets[match];
    entry.newLength = FieldLength(field);
    entry.newDecimals = FieldDecimals(field);
    entry.conversion = ConversionCode(stored.type, field.type);
    // Whatever the type (binary ones of later formats too), a field whose
    // layout stays keeps its exact bytes: re-formatting would round
    // numbers stored with more places than declared and cut text at a zero.
    entry.keepsBytes = stored.type == field.type && stored.length == field.length &&
                       stored.decimals == field.decimals;
  }
}

// The number at the start of the text, exactly as the field shows it.
double ReadNumber(const unsigned char* text, int count) {
  NumberText number = ScanNumber(text, count);
  if (number.digits == 0) return 0.0;
  double value = 0.0;
  std::from_chars_result result = std::from_chars(number.text, number.text + number.length, value);
  if (result.ec == std::errc::result_out_of_range) {  // past what a double holds
    value = number.exponentSign > 0 ? DBL_MAX : 0.0;
    if (number.text[0] == '-') value = -value;
  }
  return value;
}

// Right-aligned in width characters, the rightmost ones lost when too wide.
void FormatNumberInto(double value, int width, int decimals, unsigned char* field) {
  char text[DBL_MAX_10_EXP + NumberTextLimit + 16];
  std::to_chars_result result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  int length = result.ec == std::errc() ? static_cast<int>(result.ptr - text) : 0;
  int blanks = width > length ? width - length : 0;
  std::memset(field, ' ', blanks);
  std::memcpy(field + blanks, text, width - blanks);
}

// Everything before the copy: the backup name free, the new lengths, the
// space, the rename, the new file with its descriptors, both files open.
int BeginRestructure(RestructureJob* job) {
  *job = RestructureJob{-1, -1, {}, false};
  if (!BackupName(Structure.CurrentTableName, job->backup, sizeof job->backup))
    return RestructureNoBackupName;
  FileInfo info{};
  FileStatus(job->backup, &info);
  if (info.exists) return RestructureBackupExists;
  Structure.Header.headerLength = ComputeHeaderLength();  // the lengths the new file really has
  Structure.Header.recordLength = ComputeRecordLength();
  Structure.Header.idByte = IdByteForLayout(Structure.Header.idByte);
  CountRecordsToCopy();
  int rc = CheckDiskSpace();
  if (rc != RestructureDone) return rc;
  if (FileRename(Structure.CurrentTableName, job->backup) != 0) return RestructureRenameFailed;
  // A table not written whole is deleted again, and a file or link that
  // took the name meanwhile is left as it is: the data stays in the backup.
  if (!WriteEmptyNewTable(job)) {
    FileInfo taken{};
    FileStatus(Structure.CurrentTableName, &taken);
    return taken.exists ? RestructureCopyFailed | RestructureDataOnlyInBackup
                        : PutOriginalBack(*job, RestructureCopyFailed, false);
  }
  job->source = OpenFile(job->backup, OpenReadWrite);
  if (job->source < 0) return PutOriginalBack(*job, RestructureSourceNotOpened, true);
  job->target = OpenFile(Structure.CurrentTableName, OpenReadWrite);
  if (job->target >= 0) return RestructureDone;
  (void)CloseFile(job->source);
  return PutOriginalBack(*job, RestructureDestinationNotOpened, true);
}

// The copy; a header that claims only what reached the disk, whatever fails.
int CopyRestructure(RestructureJob* job, const TableProgress* progress) {
  uint32_t copied = CopyRecords(job->source, job->target, progress);
  bool ok = copied == Structure.Header.recordCount;
  ok = WriteFinalHeader(job->target, copied) && ok;
  ok = FlushFile(job->target) == 0 && ok;
  if (!ok) {  // the header must not claim records that never reached the disk
    (void)WriteFinalHeader(job->target, RecordsOnDisk(copied));
    (void)FlushFile(job->target);
  }
  ok = CloseFile(job->target) == 0 && ok;
  (void)CloseFile(job->source);
  return ok ? RestructureDone : PutOriginalBack(*job, RestructureCopyFailed, true);
}

// Both steps, for a caller with nothing to show between them.
int RestructureTableFile(const TableProgress* progress) {
  RestructureJob job;
  int rc = BeginRestructure(&job);
  return rc == RestructureDone ? CopyRestructure(&job, progress) : rc;
}
