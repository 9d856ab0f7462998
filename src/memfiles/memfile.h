// Memory-variable files: the variables of the current .MEM file, the store
// their values live in, and the loader and writer of the file format.
// Questions, messages and the screen belong to the commands that call these.
#pragma once
#include <cstdint>

constexpr int MemVariableCapacity = 2048;     // variables a load keeps
constexpr int MemStorageSize = 1024 * 63;     // bytes of MemStorage
constexpr uint64_t MemFileSizeLimit = 63488;  // bytes: larger files are not loaded
constexpr int MemNameSize = 11;               // name bytes of an entry
constexpr int MemEntrySize = 32;              // bytes of an entry header
constexpr int MemDateWidth = 10;              // MM/DD/YYYY
constexpr unsigned char MemFileEnd = 0x1A;

struct MemVariable {
  char name[MemNameSize + 1];  // the entry's 11 name bytes as read, and a zero
  char type;                   // 'C', 'D', 'L', 'N', or 0 for an unknown type byte
  uint32_t value;              // offset into MemStorage: C text and its zero, D day number, L letter
  uint16_t length;             // C text length; D 10; L and N the entry's length byte
  uint16_t decimals;           // C 0; D, L and N the entry's decimals byte
};

// Results of the loader and the writer.
enum MemResult : int {
  MemDone = 0,
  MemMissing = 1,       // no such file, or a directory
  MemTooLarge = 2,      // above MemFileSizeLimit
  MemNotOpened = 3,     // the file does not open
  MemIsReadOnly = 4,    // the loaded file may not be written
  MemRenameFailed = 5,  // the file could not take its backup name
  MemCreateFailed = 6,  // the new file could not be created
  MemOpenFailed = 7,    // the new file could not be opened
  MemWriteFailed = 8,   // a write, flush or close of the new file failed
  MemReadFailed = 9,    // a read of the file failed: no variable is loaded
};
// Added to a write's result when the backup could not take the file's
// name again: the original is then whole under the backup name only.
constexpr int MemOriginalInBackup = 0x100;

/* memfiles/memfile.cpp */
extern MemVariable MemVariableTable[MemVariableCapacity + 1];  // loaded variables; an all-zero slot follows the last
extern int MemVariableCount;          // variables loaded from the current memory file
extern double MemNumbers[MemVariableCapacity];  // N: the value; D: the double as read
extern int MemModified;               // non-zero once a variable was changed and not written
extern int MemReadOnly;               // non-zero when the loaded file may not be written
extern unsigned char* MemStorage;     // MemStorageSize bytes, allocated at start-up

// Empties the tables and clears MemModified.
void ClearMemVariables();
// Loads the file into the tables; its size into *size when it exists.
[[nodiscard]] int LoadMemFile(const char* path, uint64_t* size);
// Reads the entries of an open file of size bytes into the cleared tables,
// whatever its size. MemStorage must be allocated.  False when a read
// failed (the entries before it stay loaded).
bool ReadMemVariables(int handle, uint64_t size);
// Writes the tables as a new file under path after renaming the file to
// backup; on any failure after the rename the new file is removed and the
// backup takes the file's name again (when that fails too, the result
// carries MemOriginalInBackup). The tables are not reloaded.
[[nodiscard]] int WriteMemFile(const char* path, const char* backup);
// True when the file holds whole entries up to its end byte (or 2048 of
// them): a file cut short, or ending inside an entry, is no whole copy.
bool MemFileIsWhole(const char* path);
// A stored date double as a day number: truncated toward zero, and 0 when
// it is not finite or lies outside the 32-bit range.
int32_t DayNumberOfDouble(double value);
// Day numbers shown as dates: 17 November 1858 to 30 August 2132; others are
// shown blank.
constexpr bool IsShownDayNumber(int32_t day) { return day > 2400000 && day < 2500000; }
// The text of a C variable (its room holds length + 1 bytes).
char* MemText(const MemVariable& variable);
// The day number of a D variable.
int32_t MemDayNumber(const MemVariable& variable);
void SetMemDayNumber(const MemVariable& variable, int32_t dayNumber);
