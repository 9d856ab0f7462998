// The field types of every dialect: one table of what each type letter
// means, and the decoder that turns a stored value into the text every
// command shows (browse, the record reports, locate, the command line).
#pragma once
#include <cstddef>
#include <cstdint>
#include "tables/dbf.h"

// How a type's bytes stand for its value.
enum FieldEncoding : int {
  EncodingCharacters = 0,      // C: the bytes as stored
  EncodingNumberText = 1,      // N F: a number written as text
  EncodingDateText = 2,        // D: YYYYMMDD, shown MM/DD/YY
  EncodingLogical = 3,         // L: one letter
  EncodingMemoPointer = 4,     // M G P W, dBASE's B: a block number (dialect.h's shapes)
  EncodingIntegerLittle = 5,   // Visual FoxPro I: 32-bit little-endian
  EncodingIntegerFlipped = 6,  // dBASE 7 I and +: 32-bit big-endian, sign bit inverted
  EncodingCurrency = 7,        // Y: 64-bit little-endian ten-thousandths
  EncodingDateTime = 8,        // T: 32-bit day number, 32-bit milliseconds, little-endian
  EncodingTimestamp = 9,       // dBASE 7 @: milliseconds as a flipped double
  EncodingDoubleLittle = 10,   // Visual FoxPro B: a little-endian double
  EncodingDoubleFlipped = 11,  // dBASE 7 O: a big-endian double, sign inverted
  EncodingVarchar = 12,        // V: characters, the used length in the last byte when short
  EncodingVarbinary = 13,      // Q: bytes as V's, shown in hexadecimal
  EncodingNullFlags = 14,      // _NullFlags: bits, shown in hexadecimal
  EncodingUnknown = 15,        // a letter no dialect gives: shown as stored
};

struct FieldType {
  char letter;          // the descriptor's type byte
  unsigned dialects;    // bit (1 << TableDialect) for each dialect the row is for
  int encoding;         // a FieldEncoding
  const char* word;     // the pane's and report's name of the type, at most 11 characters
  int textWidth;        // cells of the widest text; 0: as many as the field's bytes
  bool rightAligned;    // numbers: shown against the right edge of their column
};

// The row of a type letter in a dialect; an unknown letter gives the
// Unknown row, whose word is "Unknown".
const FieldType& FieldTypeOf(char letter, int dialect);
// Cells the text of a field can take: the type's width, or the field's length.
unsigned FieldTextWidth(const FieldDescriptor& field, int dialect);
// Types whose decimals byte means places: numbers as text and doubles.
bool HasShownDecimals(const FieldDescriptor& field, int dialect);
// False for the fields no one types into: autoincrement and _NullFlags.
bool IsFieldEditable(const FieldDescriptor& field, int dialect);

// Where each field of a table lies in a record and which _NullFlags bits
// tell about it, worked out once from the structure.
constexpr int NoFlagBit = -1;
struct FieldPlace {
  uint32_t offset;    // bytes from the start of a record (delete flag at 0)
  uint32_t length;    // bytes of the field
  int16_t nullBit;    // bit of _NullFlags set when the value is .NULL., or NoFlagBit
  int16_t lengthBit;  // bit set when a V or Q field holds less than its length, or NoFlagBit
};
struct FieldValueLayout {
  int dialect;                                // a TableDialect
  int fieldCount;                             // fields described, 0-1024
  int nullFlagsSlot;                          // the _NullFlags field, or -1
  int flagBitCount;                           // _NullFlags bits given to fields
  const FieldDescriptor* descriptors;         // the structure the layout was made from
  FieldPlace places[DescriptorSlotCount];     // per slot
};

// The layout of the current table, into the caller's layout.
void BuildValueLayout(FieldValueLayout* layout);
// The layout of count descriptors of a dialect.
void BuildValueLayoutOf(const FieldDescriptor* descriptors, int count, int dialect,
                        FieldValueLayout* layout);
// Whether a _NullFlags bit of a record of recordLength bytes is set (false
// without the field, or when the record ends before the bit).
bool IsFlagBitSet(const FieldValueLayout& layout, const unsigned char* record, uint32_t recordLength,
                  int bit);

// Whether the stored bytes of field slot of a record are a value of its
// type, by the type's own rule: T a day of the calendar (or 0) and the
// milliseconds of a day; B, O and @ a finite number (@ not below 0); V and
// Q a used length within the field; _NullFlags no bit set past the fields'
// bits.  Types without a rule of their own here always pass.
bool IsStoredValueValid(const FieldValueLayout& layout, int slot, const unsigned char* record,
                        uint32_t recordLength);
// Types IsStoredValueValid has a rule for.
bool HasStoredValueRule(const FieldDescriptor& field, int dialect);

// A new record of the layout's table: blanks for the types stored as
// text, zero bytes for the binary ones and the null flags (no value null).
void MakeBlankRecord(const FieldValueLayout& layout, unsigned char* record, uint32_t recordLength);
// A Visual FoxPro autoincrement field: its next value (descriptor bytes
// 19-22) and step (byte 23).
bool IsAutoIncrementField(const FieldDescriptor& field, int dialect);
uint32_t NextAutoIncrement(const FieldDescriptor& field);
uint32_t AutoIncrementStep(const FieldDescriptor& field);
void SetNextAutoIncrement(FieldDescriptor* field, uint32_t next);
constexpr int AutoIncrementOffset = 19;  // bytes into a descriptor: the next value

constexpr const char* NullText = ".NULL.";
// The text of field slot of a record of recordLength bytes into text (size
// bytes, always terminated; a longer text is cut): ".NULL." for a null
// value, empty for a binary value never set (a zero day, a zero memo
// block).  Bytes past the record read as zeros.  The text's length.
int FormatFieldValue(const FieldValueLayout& layout, int slot, const unsigned char* record,
                     uint32_t recordLength, char* text, size_t size);
// The text of one field's own bytes, nulls aside; the V and Q used length
// comes from shortened (the length bit's state).
int FormatFieldBytes(const FieldDescriptor& field, int dialect, const unsigned char* bytes,
                     uint32_t length, bool shortened, char* text, size_t size);

// Results of the encoders.
enum EncodeResult : int {
  EncodeDone = 0,
  EncodeRefused = -1,  // the text is no value of the type, or does not fit; nothing stored
};
// A typed text as the stored bytes of a field of a type the decoder shows
// other than as stored (the binary types, V, Q and Visual FoxPro's memo
// block numbers): blanks alone give the type's empty value.  *shortened
// tells whether a V or Q value is shorter than its field (its length bit).
int EncodeFieldText(const FieldDescriptor& field, int dialect, const char* text, unsigned char* bytes,
                    uint32_t length, bool* shortened);
// A typed text into field slot of a record: ".NULL." sets a nullable
// field's null bit, any other value is encoded and clears it; refused for
// fields no one types into and for a record that does not hold the field
// and its flags whole.
int StoreFieldText(const FieldValueLayout& layout, int slot, const char* text, unsigned char* record,
                   uint32_t recordLength);
// Sets or clears a _NullFlags bit of a record of recordLength bytes.
void SetFlagBit(const FieldValueLayout& layout, unsigned char* record, uint32_t recordLength, int bit,
                bool set);
// True for the types whose text is their stored bytes (C N F D L, memo
// block numbers as text, unknown letters): the record editor stores them
// as it always has.
bool IsStoredAsText(const FieldDescriptor& field, int dialect);
// The day number of a Gregorian calendar date (CalendarDateOfDay's inverse).
int64_t DayOfCalendarDate(int year, int month, int dayOfMonth);
// A day number of the Julian calendar count (the one T fields and memory
// files use) as year, month and day of the Gregorian calendar.
void CalendarDateOfDay(int64_t day, int* year, int* month, int* dayOfMonth);
