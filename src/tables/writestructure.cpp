// The W command: turns the structure edited on the main screen into a table
// file.  It decides by itself which kind of write is needed: a new table
// when there is no file, an in-place rewrite of header and descriptors when
// the field layout is the file's, or else the R/C/Q question.
//
// A table file as this code writes it (little-endian):
//   OFFSET        SIZE  DESCRIPTION
//   0             32    header: id, date, record count, header and record length
//   32 + 32 * i   32    descriptor of field i
//   32 * (n + 1)  32    0Dh and 31 zero bytes (a new or cleared table)
#include "tables/writestructure.h"

#include <cstdio>
#include <cstring>

#include "app/filelist.h"
#include "app/state.h"
#include "colours/colours.h"
#include "console/editors.h"
#include "console/scratch.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/files.h"
#include "tables/restructure.h"

StoredStructureRecord StoredStructure = {};

namespace {

constexpr int NameLimit = TableNameSize - 1;  // names are cut to 40 characters
const char ErrorTitle[] = " ERROR, Press any key ";

// The header date becomes today's.
void SetHeaderToday() {
  TodayAsHeaderDate();
  Structure.Header.updateYear = static_cast<unsigned char>(ScratchText[0]);
  Structure.Header.updateMonth = static_cast<unsigned char>(ScratchText[1]);
  Structure.Header.updateDay = static_cast<unsigned char>(ScratchText[2]);
}

// 83h when a descriptor up to the first without a type is a memo field.
unsigned char IdByteForFields() {
  for (int slot = 0; slot < DescriptorSlotCount; ++slot) {
    char type = Structure.Descriptors[slot].type;
    if (type == '\0') break;
    if (type == 'M') return IdWithMemo;
  }
  return IdWithoutMemo;
}

// One character typed inside the brackets of a question on row 14.
unsigned char AskOneCharacter(int column) {
  char answer[2] = {};
  SetCursorShape(Loop.StartupCursorShape);
  (void)EditField(column, 14, 1, answer, SlotForeground(SpecialWindow),
                  SlotBackground(SpecialWindow));
  SetCursorShape(HiddenCursor);
  unsigned char c = static_cast<unsigned char>(answer[0]);
  return (c >= 'a' && c <= 'z') ? c - 32 : c;
}

// A question of the write-operation window, answered in the brackets.
unsigned char AskInWindow(const char* question, int column) {
  WriteText(20, 14, SlotAttribute(MessageDisplay), question);
  return AskOneCharacter(column);
}

// The write-operation window: R restructures, C clears, anything else quits.
void AskWriteOperation() {
  int window = OpenWindow(18, 6, 60, 10, SlotForeground(SpecialWindow),
                          SlotBackground(BrowseWindowHighlighted), " Write DBF Structure ");
  WindowPrint("\n This DBF File Exists And It's Structure Has Been Changed.", window);
  WindowPrint("\n\n   (R)estructure/Update Header and Retain Data.", window);
  WindowPrint("\n   (C)lear Data Making New Empty File.", window);
  WindowPrint("\n   (Q)uit, Forget Any Changes.", window);
  unsigned char answer = AskInWindow("Select Type Of Write Operation? (R/C/Q) [ ]", 61);
  if (answer == 'R') {
    if (AskInWindow("Okay To Restructure This DBF File? (Y/N) [ ]", 62) == 'Y') {
      BuildFieldMap();
      (void)Restructure();
    }
  } else if (answer == 'C') {
    if (AskInWindow("Okay To Continue With Clear DBF? (Y/N) [ ]  ", 60) == 'Y') ClearTable();
  }
  CloseWindow(window);
}

// The file's header replaces the one in memory; then header and descriptors
// are written back in place.
void RewriteInPlace() {
  int handle = OpenFile(Structure.CurrentTableName, FileReadWrite);
  if (handle < 0) return;
  DbfHeader header;
  int rc = ReadTableHeader(handle, &header);
  CloseFile(handle);
  if (rc != 0) return;  // a file too short for a header keeps what it has
  Structure.Header = header;
  (void)WriteHeaderAndDescriptors(false);
}

// The end of every W: the list re-read, the written file's structure shown.
void EndWriteStructure() {
  CurrentSlot = 0;
  FieldPaneRow = 0;
  RememberHighlight();
  ScanDirectory();
  RestoreHighlight();
}

// True when a field of the layout has a name but no type letter.
bool HasTypelessField() {
  for (int slot = 0; slot < DescriptorSlotCount; ++slot) {
    const FieldDescriptor& field = Structure.Descriptors[slot];
    if (!IsInUseDescriptor(field)) return false;
    if (field.type == '\0') return true;
  }
  return false;
}

// A layout that cannot make a sound table: a record past 65,535 bytes, or
// a field without a type (the restructure pairs fields only up to it, and
// readers refuse it).  Says so; true when refused.
bool RefuseUnwritableLayout() {
  const char* message = nullptr;
  if (FullRecordLength() > MaxRecordLength) {
    message = "Record Length Over 65535 Bytes, Structure Not Written.";
  } else if (HasTypelessField()) {
    message = "Field Without A Type, Structure Not Written.";
  }
  if (message != nullptr) (void)MessageBox(ErrorTitle, message);
  return message != nullptr;
}

}  // namespace

// The platform's figure, or its failure to tell.
int FreeDiskBytes(uint64_t* bytes) { return QueryDiskFreeBytes(bytes) == 0 ? 0 : -1; }

// A dot in a directory part of the name never counts.
bool BackupName(const char* name, char* backup, int size) {
  backup[0] = '\0';
  char cut[TableNameSize];
  std::snprintf(cut, sizeof cut, "%.*s", NameLimit, name);
  const char* part = cut;
  for (const char* p = cut; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') part = p + 1;
  }
  const char* dot = std::strchr(part, '.');
  if (dot == nullptr) return false;
  int stem = static_cast<int>(dot - cut);
  if (stem + 5 > size) return false;
  std::snprintf(backup, size, "%.*s.OLD", stem, cut);
  return true;
}

// Descriptors from block 2 on, up to the 0Dh block or an empty name.
void ReadStoredStructure(int handle) {
  if (ReadTableHeader(handle, &StoredStructure.Header) != 0) {
    std::memset(&StoredStructure.Header, 0, sizeof StoredStructure.Header);
  }
  std::memset(StoredStructure.Descriptors, 0, sizeof StoredStructure.Descriptors);
  for (int slot = 0; slot < DescriptorSlotCount; ++slot) {
    unsigned char block[DescriptorSize] = {};
    if (ReadBlock(handle, DescriptorSize, slot + 2, block) <= 0) break;
    if (block[0] == DescriptorTerminator || block[0] == 0) break;
    DecodeDescriptor(block, &StoredStructure.Descriptors[slot]);
  }
}

// Names do not count: a renamed field is written in place.  The edited
// list ends where the writer stops, at the first name whose first byte is
// below 41h, so a stored field the writer would drop is a change.
bool IsLayoutChanged() {
  for (int slot = 0; slot < DescriptorSlotCount; ++slot) {
    const FieldDescriptor& stored = StoredStructure.Descriptors[slot];
    const FieldDescriptor& edited = Structure.Descriptors[slot];
    bool storedEnded = stored.name[0] == '\0';
    bool editedEnded = !IsInUseDescriptor(edited);
    if (storedEnded || editedEnded) return storedEnded != editedEnded;
    if (stored.type != edited.type || stored.length != edited.length ||
        stored.decimals != edited.decimals) {
      return true;
    }
  }
  return false;
}

// Summed in 32 bits, so a sum past 65,535 can be refused.
uint32_t FullRecordLength() {
  uint32_t length = 1;
  for (int slot = 0; slot < DescriptorSlotCount; ++slot) {
    if (!IsInUseDescriptor(Structure.Descriptors[slot])) break;
    length += FieldLength(Structure.Descriptors[slot]);
  }
  return length;
}

// Only the plain id gains the memo bit; others may name a memo kind of their own.
unsigned char IdByteForLayout(unsigned char id) {
  return id == IdWithoutMemo ? IdByteForFields() : id;
}

// A new, empty table: header, descriptors, 0Dh and 31 zero bytes.
void CreateTable() {
  SetHeaderToday();
  Structure.Header.recordCount = 0;
  Structure.Header.idByte = IdByteForFields();
  Structure.Header.headerLength = ComputeHeaderLength();
  Structure.Header.recordLength = ComputeRecordLength();
  (void)WriteHeaderAndDescriptors(false);  // a table that cannot be made stays unmade
  CurrentSlot = 0;
  FieldPaneRow = 0;
  ScanDirectory();
  int entry = FindInFileList(Structure.CurrentTableName);
  if (entry < 0) {
    DrawFileList(0, true);  // the list was re-read: show it as it is now
    return;
  }
  FileList.HighlightIndex = entry;
  DrawFileList(entry, false);
  FileList.FileListRow = 0;
  DrawFileRow(SlotAttribute(DbfFilesHighlighted), 0, entry);
  ShowHighlightedFile();  // the panel shows the header as written, not the one typed
}

// The file emptied and written again as a new table of the edited layout.
void ClearTable() {
  int handle = OpenFile(Structure.CurrentTableName, FileReadWrite);
  if (handle < 0) return;
  (void)ReadTableHeader(handle, &StoredStructure.Header);
  int rc = SetFileLength(handle, 0);
  CloseFile(handle);
  if (rc != 0) return;
  SetHeaderToday();
  Structure.Header.headerLength = ComputeHeaderLength();
  Structure.Header.recordLength = ComputeRecordLength();
  Structure.Header.recordCount = 0;
  Structure.Header.idByte = IdByteForLayout(Structure.Header.idByte);
  (void)WriteHeaderAndDescriptors(false);  // ensures the memo file of an 83h table
}

// Decides which write is needed; ends with the list re-read.
void WriteStructure() {
  FileInfo info;
  FileStatus(Structure.CurrentTableName, &info);
  if (!info.exists) {
    if (!RefuseUnwritableLayout()) CreateTable();
    return;
  }
  if (info.isDirectory) {
    EndWriteStructure();
    return;
  }
  if (info.readOnly) {
    (void)MessageBox(ErrorTitle, "DBF File Is Read-Only, Structure Not Written.");
    EndWriteStructure();
    return;
  }
  // A table that does not open has no layout to compare with; an earlier
  // table's would restructure this one's records with the wrong lengths.
  int handle = OpenFile(Structure.CurrentTableName, FileReadWrite);
  if (handle < 0) {
    EndWriteStructure();
    return;
  }
  ReadStoredStructure(handle);
  CloseFile(handle);
  if (!IsLayoutChanged()) RewriteInPlace();
  else if (!RefuseUnwritableLayout()) AskWriteOperation();
  EndWriteStructure();
}
