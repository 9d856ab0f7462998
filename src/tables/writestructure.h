// Writing the edited structure into a table file: a new table, header and
// descriptors rewritten in place, or a clear; the stored layout the W
// command compares with, the free-space query and the backup name rule
// that every whole-file rewrite uses.
#pragma once
#include <cstdint>
#include "tables/dbf.h"

constexpr int BackupNameSize = TableNameSize + 4;  // a name of 40 and ".OLD" at worst

struct StoredStructureRecord {
  DbfHeader Header;                                      // the file's header at the last write
  FieldDescriptor Descriptors[DescriptorSlotCount + 1];  // its descriptors in file order
  uint16_t FieldCount;                                   // descriptors before the 0Dh block, or without one the in-use run
};

/* tables/writestructure.cpp */
extern StoredStructureRecord StoredStructure;  // the file's layout read by the last W

// Writes the StructureTable as a new, empty table dated today; false when
// the file cannot be made or a write failed.
[[nodiscard]] bool CreateTableFile();
// Results of ClearTable.
enum ClearResult : int {
  ClearDone = 0,
  ClearNotWritten,     // nothing written, or what was written put back: the table is as it was
  ClearNotCut,         // the new header is there, but the old records were not cut off
  ClearHeadRewritten,  // the new head failed and the old bytes could not be put back
};
// Empties the current table and writes it again with the edited layout:
// the new header goes over the old one first and the records are cut off
// after it, so no failure leaves a file without a header.  When the new
// header does not go on the disk whole, the bytes it covered are written
// back and the file takes its old length again.
[[nodiscard]] int ClearTable();
// Header and descriptors written over the current table's, keeping the
// file's own header values (count, lengths, date, id byte), and flushed to
// the disk; nothing at all is written when every descriptor is as the
// StoredStructure holds it.  False when the table did not open or a read,
// write or flush failed.
[[nodiscard]] bool RewriteHeaderInPlace();
// Reads the StoredStructure from the current table; false when it does not
// open or a read fails (a short file is not a failure).
[[nodiscard]] bool LoadStoredStructure();
// True when a field of the layout has no type letter.
bool HasTypelessField();
// The free bytes of the current drive into *bytes: 0, or -1 when the query failed.
[[nodiscard]] int FreeDiskBytes(uint64_t* bytes);
// The name (cut to 40 characters) with ".OLD" from the first "." of its last
// path part on; false, with backup empty, when that part has no ".".
bool BackupName(const char* name, char* backup, int size);
// Deletes the file holding a backup name, once the user agreed; true when
// no file holds the name any more (a directory of that name stays).
[[nodiscard]] bool RemoveBackupFile(const char* backup);
// Reads the StoredStructure from an open table; false when a read failed.
bool ReadStoredStructure(int handle);
// True when the StructureTable's field layout (types, lengths, decimals)
// differs from the StoredStructure's.
bool IsLayoutChanged();
// The real record length of the edited layout, not cut to 16 bits.
uint32_t FullRecordLength();
// The id byte for the edited layout written over a table whose id byte was
// id: 03h becomes 83h when a field is a memo (readers want the memo file
// such a field points into); every other id byte is kept.
unsigned char IdByteForLayout(unsigned char id);
