// Restructure: the records of a table carried into a new field layout, the
// old file kept under its backup name.  Each stored field is paired with
// the new field it became in the editor, or else with one of the same
// name, and its value converted between the types.
#pragma once
#include <cstdint>
#include "tables/progress.h"
#include "tables/scan.h"
#include "tables/writestructure.h"

constexpr int FieldMapSize = 1025;

// Conversion codes, old type to new type; NoConversion for a pair without one.
enum ConversionCodeValue : char {
  NoConversion = 0,
  CharToChar = 'A',
  NumberToNumber = 'B',
  LogicToLogic = 'C',
  DateToDate = 'D',
  MemoToMemo = 'E',
  CharToNumber = 'F',
  LogicToChar = 'G',
  NumberToChar = 'H',
  CharToLogic = 'I',
  DateToChar = 'J',
  CharToDate = 'K',
  FieldDropped = 'Z',
};

struct FieldMapEntry {
  uint32_t oldOffset;    // bytes into the old record, after the delete flag
  uint32_t newOffset;    // bytes into the new record, after the delete flag
  uint32_t oldLength;    // bytes (C: decimals * 256 + length)
  uint32_t oldDecimals;  // places; 0 for C
  uint32_t newLength;    // bytes, counted the same way
  uint32_t newDecimals;  // places; 0 for C
  char conversion;       // a ConversionCodeValue
  bool keepsBytes;       // same type, length and decimals: the bytes go across as they are
};

/* tables/restructure.cpp */
extern FieldMapEntry FieldMap[FieldMapSize];  // one row per stored field, file order
extern int FieldMapCount;                     // rows filled by BuildFieldMap

// The code for a pair of type letters; F converts as N does.
char ConversionCode(char oldType, char newType);
// Pairs the StoredStructure's fields with the StructureTable's: a slot
// loaded as a stored field (Structure.LoadedAs) takes that field, renamed
// or retyped as it may be; the other slots pair by name with the stored
// fields no slot was loaded as, compared without regard to case, the k-th
// of a name with the k-th.
void BuildFieldMap();
// Why a restructure did not happen or did not finish.
enum RestructureResult : int {
  RestructureDone = 0,
  RestructureNoBackupName,          // the name has no "." to put ".OLD" at; nothing changed
  RestructureBackupExists,          // a file holds the backup name; nothing changed
  RestructureFreeSpaceUnknown,      // the free-space query failed; nothing changed
  RestructureNoDiskSpace,           // the new file would not fit; nothing changed
  RestructureRenameFailed,          // the table kept its name; nothing changed
  RestructureSourceNotOpened,       // the backup did not open after the rename; put back
  RestructureDestinationNotOpened,  // the new file did not open; put back
  RestructureCopyFailed,            // the new file was not written whole; put back
};
// Added to a result after the rename when the original could not be put
// back under the table's name: its data is then whole in the backup only.
constexpr int RestructureDataOnlyInBackup = 0x100;

// A restructure between its two steps: the open files and the backup's name.
struct RestructureJob {
  int source;                   // the backup, open; -1 before
  int target;                   // the new table, open; -1 before
  char backup[BackupNameSize];  // the name the old table now has
  bool memoMade;                // the new layout's memo file was made for it
};

// Renames the table to its backup name and writes the new header and
// descriptors under the table's name (claiming no records); on
// RestructureDone both files are open in the job for CopyRestructure.
// Whatever fails after the rename, the original goes back under its name
// (the result then says whether it could).
[[nodiscard]] int BeginRestructure(RestructureJob* job);
// Copies every record through the FieldMap, writes the final header and
// closes both files; RestructureDone, or RestructureCopyFailed with the
// original put back in place of the new file.
[[nodiscard]] int CopyRestructure(RestructureJob* job, const TableProgress* progress);
// BeginRestructure, then CopyRestructure when it succeeded.
[[nodiscard]] int RestructureTableFile(const TableProgress* progress);

// The number at the start of a text (at most count bytes, up to a zero
// byte): blanks, a sign, digits with one decimal point, an exponent. 0 when
// there are no digits; no locale, no hexadecimal, no infinities.
double ReadNumber(const unsigned char* text, int count);
// The number right-aligned in width characters with decimals places, cut
// to its first width characters, into field (exactly width bytes).
void FormatNumberInto(double value, int width, int decimals, unsigned char* field);
