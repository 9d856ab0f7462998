// The file list of the right pane: the directory scan, the highlight,
// tags, movement and the file mask.
#pragma once
#include <cstdint>
#include "console/dates.h"

constexpr int FileListFirstCapacity = 512;  // entries allocated at start-up; a scan grows the list
constexpr unsigned char TagOn = 0x04;
constexpr unsigned char TagOff = 0x20;

struct FileEntry {
  char name[13];       // 8.3 form, upper case, NUL-terminated
  uint64_t size;       // bytes
  uint16_t date;       // packed: (year - 1980) * 512 + month * 32 + day
  unsigned char tag;   // TagOn or TagOff
};

struct FileListState {
  FileEntry* Entries;      // Capacity entries: allocated at start-up, grown by a scan
  int Capacity;            // entries allocated
  int Count;               // entries listed, sorted by name
  int HighlightIndex;      // 0 to Count - 1, 0 when the list is empty
  int FileListRow;         // 0-10
  char FileMask[13];       // at most 12 characters
  char NotedName[13];      // RememberHighlight's name
  int NotedRow;            // RememberHighlight's row
};

/* app/filelist.cpp */
extern FileListState FileList;  // the right pane's list

// Re-reads the list: every matching entry of the directory, sorted by name.
void ScanDirectory();
void DrawFileList(int firstEntry, bool highlight);
void DrawFileRow(unsigned colour, int paneRow, int entry);
// Makes the highlighted entry current; a table listed under an alias shows
// its real name in the header panel.
void ShowHighlightedFile();
// Puts the current name back in the header panel where the real name shows.
void ShowAliasInNameField();
// Highlights an entry on the pane's top row, the list drawn from it.
void HighlightOnTopRow(int entry);
// Loads the current file: its structure, or in memory-file mode its variables.
bool LoadCurrentFile();
void RememberHighlight();
void RestoreHighlight();
bool EnterMask();
// Index of the entry named exactly so, or -1.
int FindInFileList(const char* name);
void TagFile();
void UntagFile();
void TagAllFiles();
void UntagAllFiles();
// Up, Down, PgUp or PgDn by scan code.
void MoveFileHighlight(unsigned char scan);
