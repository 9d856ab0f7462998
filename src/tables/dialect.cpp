// The dialects of the table format and the layouts they read with.
//
// dBASE 7 (id 04h, 8Ch):
//   OFFSET        SIZE  DESCRIPTION
//   0             32    the header every dialect has
//   32            32    language driver name, zero padded
//   64            4     reserved
//   68 + 48 * i   48    descriptor of field i (below)
//   68 + 48 * n   1     0Dh, then the field properties up to the header length
// dBASE 7 descriptor:
//   0  32 name, zero padded
//   32 1  type letter
//   33 1  length
//   34 1  decimals
//   35 13 MDX flag, the next autoincrement value and reserved bytes, kept
// Visual FoxPro (id 30h-32h) descriptors are 32 bytes as dBASE III's, with
// byte 12-15 the field's offset in the record, 18 its flags, 19-22 the next
// autoincrement value and 23 its step; after the 0Dh come 263 bytes of
// backlink (the database container's path, zeros when there is none).
// dBASE II (id 02h):
//   0  1  02h
//   1  2  record count
//   3  3  last update: month, day, years since 1900
//   6  2  record length
//   8 + 16 * i  16  descriptor: name 11, type 1, length 1, offset 2, decimals 1
//   the list ends with 0Dh; the records start at 521 whatever the count.
// Reading is tolerant: an id byte of no known dialect reads as dBASE III.
#include "tables/dialect.h"

#include <cstring>

namespace {

// In TableDialect order.
constexpr DialectLayout Layouts[DialectCount] = {
    {DbfHeaderSize, DescriptorSize, 11, DescriptorSlotCount, 0, MemoPointerText, true, "dBASE III"},
    {DbfHeaderSize, DescriptorSize, 11, DescriptorSlotCount, 0, MemoPointerText, true, "dBASE IV"},
    {DbfHeaderSize, DescriptorSize, 11, DescriptorSlotCount, 0, MemoPointerText, true, "FoxPro 2"},
    {DbfHeaderSize, DescriptorSize, 11, DescriptorSlotCount, BacklinkSize, MemoPointerBinary, true,
     "Visual FoxPro"},
    {Dbase7HeaderSize, Dbase7DescriptorSize, 32, DescriptorSlotCount, 0, MemoPointerText, false,
     "dBASE 7"},
    {Dbase2HeaderSize, Dbase2DescriptorSize, 11, 32, 0, MemoPointerText, false, "dBASE II"},
    {DbfHeaderSize, DescriptorSize, 11, DescriptorSlotCount, 0, MemoPointerText, true, "Unknown"},
};

struct IdByteDialect {
  unsigned char id;  // the header's first byte
  int dialect;       // a TableDialect
};
constexpr IdByteDialect IdBytes[] = {
    {0x03, DialectDbase3},        // without a memo file
    {0x83, DialectDbase3},        // with a .DBT memo file
    {0x8B, DialectDbase4},        // with a dBASE IV memo file
    {0x7B, DialectDbase4},        // with a dBASE IV memo file and an SQL table
    {0xF5, DialectFoxPro2},       // with an .FPT memo file
    {0xFB, DialectFoxPro2},       // FoxBASE
    {0x30, DialectVisualFoxPro},  // memo or not: the header flags tell
    {0x31, DialectVisualFoxPro},  // with an autoincrement field
    {0x32, DialectVisualFoxPro},  // with varchar or varbinary fields
    {0x04, DialectDbase7},        // without a memo file
    {0x8C, DialectDbase7},        // with a memo file
    {0x02, DialectDbase2},        // the first dialect
};

}  // namespace

int RecogniseDialect(const unsigned char* header) {
  for (const IdByteDialect& entry : IdBytes)
    if (entry.id == header[0]) return entry.dialect;
  return DialectUnknown;
}

int DialectOf(const DbfHeader& header) {
  unsigned char first = header.idByte;
  return RecogniseDialect(&first);
}

const DialectLayout& LayoutOfDialect(int dialect) {
  if (dialect < 0 || dialect >= DialectCount) dialect = DialectUnknown;
  return Layouts[dialect];
}

int CurrentDialect() { return DialectOf(Structure.Header); }

// rest2[0] is descriptor byte 18.
unsigned char FieldFlags(const FieldDescriptor& descriptor, int dialect) {
  return dialect == DialectVisualFoxPro ? descriptor.rest2[0] : 0;
}

void DecodeWideDescriptor(const unsigned char* bytes, FieldDescriptor* descriptor) {
  *descriptor = FieldDescriptor{};
  std::memcpy(descriptor->name, bytes, 32);
  descriptor->type = char(bytes[32]);
  descriptor->length = bytes[33];
  descriptor->decimals = bytes[34];
  std::memcpy(descriptor->rest2, bytes + 35, 13);
}

void DecodeDbase2Descriptor(const unsigned char* bytes, FieldDescriptor* descriptor) {
  *descriptor = FieldDescriptor{};
  std::memcpy(descriptor->name, bytes, 11);
  descriptor->type = char(bytes[11]);
  descriptor->length = bytes[12];
  descriptor->rest1[0] = bytes[13];
  descriptor->rest1[1] = bytes[14];
  descriptor->decimals = bytes[15];
}

void DecodeDbase2Header(const unsigned char* bytes, DbfHeader* header) {
  *header = DbfHeader{};
  header->idByte = bytes[0];
  header->recordCount = uint32_t(bytes[1] | bytes[2] << 8);
  header->updateMonth = bytes[3];
  header->updateDay = bytes[4];
  header->updateYear = bytes[5];
  header->recordLength = uint16_t(bytes[6] | bytes[7] << 8);
  header->headerLength = Dbase2RecordsOffset;
}
