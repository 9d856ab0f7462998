// The dialects of the table format: which program family wrote a table,
// told once from its id byte (and Visual FoxPro's header flags), and the
// layout of header and descriptors each dialect uses.
#pragma once
#include <cstdint>
#include "tables/dbf.h"

enum TableDialect : int {
  DialectDbase3 = 0,       // 03h, 83h: the layout every command writes
  DialectDbase4 = 1,       // 8Bh, 7Bh: dBASE III's layout, dBASE IV memo blocks
  DialectFoxPro2 = 2,      // F5h, FBh: dBASE III's layout, an .FPT memo file
  DialectVisualFoxPro = 3, // 30h-32h: descriptor flags, a 263-byte backlink
  DialectDbase7 = 4,       // 04h, 8Ch: 68-byte header, 48-byte descriptors
  DialectDbase2 = 5,       // 02h: another header entirely; listed, never written
  DialectUnknown = 6,      // any other id byte: read with dBASE III's layout
  DialectCount = 7,
};

// The memo pointers of a dialect's memo-like fields.
enum MemoPointerShape : int {
  MemoPointerText = 0,    // up to 10 digits of text, blank when there is no memo
  MemoPointerBinary = 1,  // a 4-byte little-endian block number, 0 when there is none
};

struct DialectLayout {
  int headerSize;             // bytes before the first descriptor
  int descriptorSize;         // bytes of one descriptor
  int nameSize;               // bytes of a descriptor's name
  int descriptorCapacity;     // the most descriptors the header has room for
  int backlinkSize;           // bytes after the terminator that belong to the header
  int memoPointer;            // a MemoPointerShape
  bool written;               // the commands that rewrite a table may write it
  const char* name;           // the dialect as the header panel and reports name it
};

// Visual FoxPro descriptor flags (byte 18).
constexpr unsigned char FieldFlagSystem = 0x01;    // hidden system field (_NullFlags)
constexpr unsigned char FieldFlagNullable = 0x02;  // may hold .NULL.
constexpr unsigned char FieldFlagBinary = 0x04;    // no code page translation
constexpr unsigned char FieldFlagAutoIncrement = 0x08;  // set with Binary: 0Ch
// Visual FoxPro header flags (byte 28).
constexpr unsigned char TableFlagMemo = 0x02;      // the table has an .FPT memo file

constexpr int Dbase7HeaderSize = 68;
constexpr int Dbase7DescriptorSize = 48;
constexpr int Dbase2HeaderSize = 8;
constexpr int Dbase2DescriptorSize = 16;
constexpr int Dbase2RecordsOffset = 521;  // 8 + 32 descriptors of 16 + the 0Dh
constexpr int BacklinkSize = 263;

// The dialect of a table from its first header bytes (at least 32).
int RecogniseDialect(const unsigned char* header);
// The same from a header already decoded.
int DialectOf(const DbfHeader& header);
const DialectLayout& LayoutOfDialect(int dialect);
// The current table's dialect.
int CurrentDialect();

// A Visual FoxPro descriptor's flags byte; 0 in other dialects.
unsigned char FieldFlags(const FieldDescriptor& descriptor, int dialect);
// A dBASE 7 descriptor's 48 bytes into a slot: name, type, length and
// decimals where the 32-byte form has them, bytes 35-47 in rest2.
void DecodeWideDescriptor(const unsigned char* bytes, FieldDescriptor* descriptor);
// A dBASE II descriptor's 16 bytes into a slot.
void DecodeDbase2Descriptor(const unsigned char* bytes, FieldDescriptor* descriptor);
// A dBASE II header's 8 bytes: id, count, date and record length, with the
// header length its fixed 521.
void DecodeDbase2Header(const unsigned char* bytes, DbfHeader* header);
