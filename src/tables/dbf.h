// The table format, the one in-memory structure of the current table, and
// the positioned file access through which every binary file is read and
// written.
#pragma once
#include <cstdint>

constexpr int DbfHeaderSize = 32;
constexpr int DescriptorSize = 32;
constexpr int DescriptorNameSize = 11;     // read as 11 bytes though 10 is the most we enter
constexpr int DescriptorSlotCount = 1024;  // slots 0-1023; one spare after them
constexpr int MaxRecordLength = 65535;
constexpr unsigned char DescriptorTerminator = 0x0D;
constexpr unsigned char IdWithoutMemo = 0x03;
constexpr unsigned char IdWithMemo = 0x83;
constexpr int TableNameSize = 41;

enum ListKindValue : int { TableMode = 1, MemFileMode = 2 };

// The modes of OpenFile.
enum OpenFileMode : int {
  OpenReadOnly = 1, OpenWriteOnly = 2, OpenReadWrite = 3,
  OpenCreate = 4,     // opens the file there is, else creates it
  OpenCreateNew = 5,  // creates a file that must not exist yet: a name taken (a link too) fails
};

struct DbfHeader {
  unsigned char idByte;        // 03h, 83h with a memo file; the dialect's (tables/dialect.h)
  unsigned char updateYear;    // years since 1900
  unsigned char updateMonth;   // 1-12
  unsigned char updateDay;     // 1-31
  uint32_t recordCount;        // records
  uint16_t headerLength;       // bytes: offset of the first record
  uint16_t recordLength;       // bytes, delete flag included
  unsigned char rest[20];      // kept as read
};

struct FieldDescriptor {
  char name[33];               // up to 10 characters (32 in dBASE 7), zero padded
  char type;                   // a letter of the field type table (tables/fieldtypes.h)
  unsigned char rest1[4];      // kept as read
  unsigned char length;        // bytes (low byte for type C)
  unsigned char decimals;      // places for N; the high length byte for C
  unsigned char rest2[14];     // kept as read (Visual FoxPro: flags first; dBASE 7: its bytes 35-47)
};

struct StructureTable {
  char CurrentTableName[TableNameSize];     // the current file, NUL-terminated
  uint64_t CurrentFileSize;                 // bytes, from the last status query
  DbfHeader Header;                         // the current header
  FieldDescriptor Descriptors[DescriptorSlotCount + 1];  // slots 0-1023 and a spare
  uint16_t FieldCount;                      // the "Field Count" shown
  bool Unterminated;                        // no 0Dh block ended the descriptors loaded
  // Per slot: 1 + the number of the file's descriptor it was loaded as, 0
  // for a slot the editor made; the moves of the editor carry it along.
  uint16_t LoadedAs[DescriptorSlotCount + 1];
};

/* tables/structure.cpp */
extern StructureTable Structure;  // the one current structure
extern int ListKind;              // TableMode or MemFileMode
extern int TableHandle;           // the current table while open, else -1
extern unsigned char RecordBuffer[MaxRecordLength + 1];  // the current record as stored
extern uint32_t CurrentRecordNumber;                     // from 1

void DecodeHeader(const unsigned char* bytes, DbfHeader* header);
void EncodeHeader(const DbfHeader& header, unsigned char* bytes);
void DecodeDescriptor(const unsigned char* bytes, FieldDescriptor* descriptor);
void EncodeDescriptor(const FieldDescriptor& descriptor, unsigned char* bytes);

// A field's length: decimals * 256 + length for type C, else the length byte.
unsigned FieldLength(const FieldDescriptor& descriptor);
// N, and F (the floating numbers of a later format): numbers stored as text.
inline bool IsNumberType(char type) { return type == 'N' || type == 'F'; }
// The descriptors of the layout: every one up to the terminator, whatever
// their names hold (a name of zero bytes or one beginning with a digit is a
// field like any other): FieldCount as loaded or edited, and further to
// the last slot with a name (fields typed after the last one).  A list
// loaded without a terminator has no such end: its layout is the leading
// run of in-use slots.  The writer, the record length, the comparison of
// W, the restructure's pairing, the structure report and field selection
// all count these.
int CountLayoutFields();
// The leading run of in-use slots, those whose name begins with a byte of
// 41h or more, at most DescriptorSlotCount.
int CountInUseRun(const FieldDescriptor* slots);
// Reads the descriptors of an open table of the header's dialect into
// slots (room for DescriptorSlotCount + 1) up to the 0Dh, at most as many as
// the dialect has room for; the slot after the last is cleared.
// Descriptors past the end of the file read as empty slots.  *terminated
// tells whether a 0Dh ended them; when none did, the slots after the
// leading run of in-use slots are cleared, as they hold no descriptors but
// whatever bytes follow them.  The number of descriptors read (the
// dialect's room without a terminator), or -1 when a read failed (the
// slots are then not to be used).
int ReadDescriptorList(int handle, const DbfHeader& header, FieldDescriptor* slots, bool* terminated);
// The records of a header whose first byte lies inside a file of size
// bytes, at most its count: a record wholly past the end is not there to
// copy, one the file ends inside is (its missing bytes read as zeros).
uint32_t RecordsStartingInFile(const DbfHeader& header, uint64_t size);

// A blank slot at slot, made in the editor (loaded as nothing), the slots
// from it one further down, the last one lost.
void InsertEmptySlot(int slot);
// The slot removed, the slots after it one further up, a blank one last.
void RemoveSlot(int slot);
// Every slot counted as made in the editor: a layout built from nothing.
void ForgetLoadedSlots();

// Fills the structure from the current table; *exists (when given) tells
// whether a file of its name is there at all, loaded or not.
[[nodiscard]] bool LoadStructure(bool* exists = nullptr);
// Block 1 into header (zeros unless all 32 bytes came back; a dBASE II
// header decoded from its own layout): 0, -1 for a file too short,
// ReadFailed when the read failed.
constexpr int ReadFailed = -2;
[[nodiscard]] int ReadTableHeader(int handle, DbfHeader* header);
// The memo file ensured (whatever comes of it), then WriteTableHead.
[[nodiscard]] bool WriteHeaderAndDescriptors(bool freshTerminator);
// Header, descriptors and the 0Dh block, written and flushed; false when
// the file does not open or is not created, or the write or flush fails.
[[nodiscard]] bool WriteTableHead(bool freshTerminator);
// The same into a table file that must be new (the name was just found
// free or given up): a name taken since, by a file or a link, fails and is
// left as it is.  A table made but not written whole is deleted again.
[[nodiscard]] bool WriteNewTableHead();
uint16_t ComputeRecordLength();
uint16_t ComputeHeaderLength();
// The memo name of a table name; false when the name has no ".".
bool MemoName(const char* tableName, char* memo, int size);
[[nodiscard]] bool EnsureMemoFile();
// Creates the empty memo file of an 83h table under a name that must be
// free (the old memo file was just deleted); true for other tables.
[[nodiscard]] bool CreateNewMemoFile();
// False when the memo file of an 83h table is there and cannot be deleted.
[[nodiscard]] bool DeleteMemoFile();
// Sets the header's last-update date to today.
void StampHeaderToday(DbfHeader* header);

/* tables/fileaccess.cpp */
// Handles from OpenFile, OpenShared and OpenForReading are buffered: a run
// of reads of consecutive bytes (record n, n + 1, ...) is served from a
// read-ahead window, and a run of writes of consecutive bytes is held back
// and written in large pieces. Every read sees every earlier write through
// any handle of the program. A held-back write that fails is reported no
// later than the next FlushFile or CloseFile of its handle (and by the
// transfer that triggered it, when there is one); call FlushFile where a
// change must be on the disk or its failure shown. Close such handles with
// CloseFile and change their length with SetFileLength, never with the
// platform functions, so nothing held back is lost or written after them.
[[nodiscard]] int OpenFile(const char* path, int mode);  // an OpenFileMode
[[nodiscard]] int OpenShared(const char* path, int shareFlag);
// Read-only open, for a table whose read-and-write open is refused.
[[nodiscard]] int OpenForReading(const char* path);
// Writes what is held back and closes; handles 0-4 are never closed.
// 0, or -1 when a held-back write or the close failed.
[[nodiscard]] int CloseFile(int handle);
// Writes what is held back for the handle, then syncs the file to disk.
// 0, or -1 when a held-back write (since the last report) or the sync failed.
[[nodiscard]] int FlushFile(int handle);
// Writes every handle's held-back bytes (the program-end hook does this too).
void FlushAllFiles();
// Sets the file's length (zero-filled when longer) after writing what is
// held back. 0 or -1.
[[nodiscard]] int SetFileLength(int handle, uint64_t length);
// Bytes, -1 error, -2 size < 1, -3 n < 1, -4 position cannot be set.
// Moves the low 16 bits of size; a short read leaves the rest of the buffer zero.
[[nodiscard]] int64_t ReadBlock(int handle, int64_t size, int64_t n, void* buffer);
[[nodiscard]] int64_t WriteBlock(int handle, int64_t size, int64_t n, const void* buffer);
// Bytes, -1 error, 0 when refused (length or n below 1, position cannot be
// set). Moves the low 16 bits of the record length, at offset
// headerLength + recordLength * (n - 1). A short read leaves the rest zero.
[[nodiscard]] int64_t ReadRecord(int handle, int64_t recordLength, int64_t n, void* buffer,
                                 uint64_t headerLength);
[[nodiscard]] int64_t WriteRecord(int handle, int64_t recordLength, int64_t n,
                                  const void* buffer, uint64_t headerLength);
// Records n, n + 1, ... in place in the handle's read-ahead window, for
// loops that go through a table in order without copying each record:
// *records points at record n, and the result is how many whole records of
// recordLength bytes follow from there, at most most.  They count as read,
// so the next call (or ReadRecord) continues the run.  The bytes stay valid
// until the next transfer, open or close on any handle.  0 when record n
// cannot be given in place (the file ends inside or before it, the handle
// is not buffered, the length or position is refused): ReadRecord then
// reads it as ever, zeros and all.  -1 when the read failed.
[[nodiscard]] int64_t ReadRecordsInPlace(int handle, int64_t recordLength, int64_t n,
                                         uint64_t headerLength, uint32_t most,
                                         const unsigned char** records);
