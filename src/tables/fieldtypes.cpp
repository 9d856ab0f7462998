// The field type table and the decoders from stored bytes to text.
//
// Binary values (all sizes in bytes):
//   TYPE  DIALECT        SIZE  STORED AS
//   I     Visual FoxPro  4     signed, little-endian
//   I +   dBASE 7        4     big-endian with the sign bit inverted, so the
//                              bytes sort as the numbers do (dbase_8c.dbf's
//                              ID holds 80 00 00 01 for 1)
//   Y     Visual FoxPro  8     signed little-endian count of ten-thousandths
//   T     Visual FoxPro  8     day number (Julian count), then milliseconds
//                              since midnight, both little-endian; day 0 is no date
//   B     Visual FoxPro  8     IEEE double, little-endian
//   O     dBASE 7        8     IEEE double, big-endian; positive numbers with
//                              the sign bit set, negative ones with every bit inverted
//   @     dBASE 7        8     milliseconds since day 0 of the Julian count, stored as O
//   M G P W              4     (Visual FoxPro) little-endian block number
//   M G B                10    (the others) block number as text
//   V Q   Visual FoxPro  n     bytes; when the field's length bit is set the
//                              last byte holds the count in use
//   0     Visual FoxPro  n     _NullFlags: for each field in order, a null bit
//                              when it is nullable, then a length bit when V or Q
// A value that does not decode (a NaN, a day past the calendar) still gets
// a text; validation is where it is called damaged.
#include "tables/fieldtypes.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "tables/dialect.h"

namespace {

constexpr unsigned AllDialects = (1u << DialectCount) - 1;
constexpr unsigned Fox = 1u << DialectVisualFoxPro;
constexpr unsigned FoxPro2 = 1u << DialectFoxPro2;
constexpr unsigned Dbase4 = 1u << DialectDbase4;
constexpr unsigned Dbase7 = 1u << DialectDbase7;

// Tried in order: the first row of the letter for the dialect decides.  A
// dBASE III table (or one of no known dialect) knows the first six only.
constexpr FieldType FieldTypes[] = {
    {'C', AllDialects, EncodingCharacters, "Character", 0, false},   // text
    {'D', AllDialects, EncodingDateText, "Date", 0, false},          // YYYYMMDD
    {'L', AllDialects, EncodingLogical, "Logic", 0, false},          // T F Y N ?
    {'M', AllDialects, EncodingMemoPointer, "Memo", 10, true},       // memo text
    {'N', AllDialects, EncodingNumberText, "Numeric", 0, false},     // number as text
    {'F', AllDialects, EncodingNumberText, "Float", 0, false},       // floating number as text
    {'I', Dbase7, EncodingIntegerFlipped, "Integer", 11, true},      // dBASE 7 long
    {'I', Fox, EncodingIntegerLittle, "Integer", 11, true},          // Visual FoxPro integer
    {'+', Dbase7, EncodingIntegerFlipped, "AutoInc", 11, true},      // dBASE 7 autoincrement
    {'Y', Fox, EncodingCurrency, "Currency", 21, true},              // four decimals
    {'T', Fox, EncodingDateTime, "DateTime", 19, false},             // MM/DD/YYYY hh:mm:ss
    {'@', Dbase7, EncodingTimestamp, "Timestamp", 19, false},        // dBASE 7 date and time
    {'B', Fox, EncodingDoubleLittle, "Double", 20, true},            // Visual FoxPro double
    {'B', Dbase4 | Dbase7, EncodingMemoPointer, "Binary", 10, true}, // dBASE binary memo
    {'O', Dbase7, EncodingDoubleFlipped, "Double", 20, true},        // dBASE 7 double
    {'G', Fox | FoxPro2 | Dbase4 | Dbase7, EncodingMemoPointer, "General", 10, true},  // OLE object memo
    {'P', Fox | FoxPro2, EncodingMemoPointer, "Picture", 10, true},  // picture memo
    {'W', Fox, EncodingMemoPointer, "Blob", 10, true},               // binary memo
    {'V', Fox, EncodingVarchar, "Varchar", 0, false},                // variable text
    {'Q', Fox, EncodingVarbinary, "Varbinary", 0, false},            // variable bytes
    {'0', Fox, EncodingNullFlags, "NullFlags", 0, false},            // the null and length bits
};
constexpr FieldType UnknownType = {0, AllDialects, EncodingUnknown, "Unknown", 0, false};

uint32_t Little32(const unsigned char* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
         uint32_t(bytes[3]) << 24;
}

uint32_t Big32(const unsigned char* bytes) {
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 |
         uint32_t(bytes[3]);
}

uint64_t Little64(const unsigned char* bytes) {
  return uint64_t(Little32(bytes)) | uint64_t(Little32(bytes + 4)) << 32;
}

uint64_t Big64(const unsigned char* bytes) { return uint64_t(Big32(bytes)) << 32 | Big32(bytes + 4); }

double DoubleOfBits(uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// dBASE 7's sortable double: a set sign bit marks a positive number.
double FlippedDouble(const unsigned char* bytes) {
  uint64_t bits = Big64(bytes);
  constexpr uint64_t Sign = uint64_t{1} << 63;
  bits = (bits & Sign) != 0 ? bits & ~Sign : ~bits;
  return DoubleOfBits(bits);
}

// Copies text into the caller's buffer, cut to fit: its length.
int PutText(const char* from, size_t length, char* text, size_t size) {
  if (size == 0) return 0;
  if (length > size - 1) length = size - 1;
  std::memcpy(text, from, length);
  text[length] = '\0';
  return int(length);
}

int PutInteger(int64_t value, char* text, size_t size) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  return PutText(digits, size_t(result.ptr - digits), text, size);
}

// Ten-thousandths with four decimals, exactly.
int PutCurrency(int64_t value, char* text, size_t size) {
  uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
  char digits[32];
  int n = std::snprintf(digits, sizeof digits, "%s%llu.%04llu", value < 0 ? "-" : "",
                        static_cast<unsigned long long>(magnitude / 10000),
                        static_cast<unsigned long long>(magnitude % 10000));
  return PutText(digits, size_t(n), text, size);
}

// A double with the field's decimals, or in its shortest exact form when it
// has none (or the fixed form would not fit).
int PutDouble(double value, int decimals, char* text, size_t size) {
  char digits[64];
  std::to_chars_result result{digits, std::errc{}};
  if (decimals > 0 && std::isfinite(value) && std::fabs(value) < 1e20)
    result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
  if (decimals <= 0 || result.ec != std::errc{} || result.ptr == digits)
    result = std::to_chars(digits, digits + sizeof digits, value);
  if (result.ec != std::errc{}) return PutText("?", 1, text, size);
  return PutText(digits, size_t(result.ptr - digits), text, size);
}

// MM/DD/YYYY hh:mm:ss of a day number and the milliseconds into it, rounded
// to the second (Visual FoxPro writes 17:13:05 as 61984999 milliseconds).
int PutDateTime(int64_t day, int64_t milliseconds, char* text, size_t size) {
  int64_t seconds = (milliseconds + 500) / 1000;
  day += seconds / 86400;
  seconds %= 86400;
  int year, month, dayOfMonth;
  CalendarDateOfDay(day, &year, &month, &dayOfMonth);
  char shown[48];
  int n = std::snprintf(shown, sizeof shown, "%02d/%02d/%04d %02d:%02d:%02d", month, dayOfMonth, year,
                        int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
  return PutText(shown, size_t(n), text, size);
}

// Days and milliseconds of a dBASE 7 timestamp; empty for zero bytes.
int PutTimestamp(const unsigned char* bytes, char* text, size_t size) {
  static constexpr unsigned char Zero[8] = {};
  if (std::memcmp(bytes, Zero, 8) == 0) return PutText("", 0, text, size);
  double milliseconds = FlippedDouble(bytes);
  if (!std::isfinite(milliseconds) || milliseconds < 0 || milliseconds > 1e17)
    return PutDouble(milliseconds, 0, text, size);
  int64_t whole = int64_t(milliseconds);
  return PutDateTime(whole / 86400000, whole % 86400000, text, size);
}

int PutHex(const unsigned char* bytes, uint32_t length, char* text, size_t size) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  size_t n = 0;
  for (uint32_t i = 0; i < length && n + 2 < size; ++i) {
    text[n++] = Digits[bytes[i] >> 4];
    text[n++] = Digits[bytes[i] & 15];
  }
  if (size > 0) text[n] = '\0';
  return int(n);
}

// A memo block number: the text as stored, or a binary number (empty for 0).
int PutMemoPointer(const unsigned char* bytes, uint32_t length, int dialect, char* text, size_t size) {
  if (LayoutOfDialect(dialect).memoPointer == MemoPointerText || length != 4)
    return PutText(reinterpret_cast<const char*>(bytes), length, text, size);
  uint32_t block = Little32(bytes);
  if (block == 0) return PutText("", 0, text, size);
  return PutInteger(block, text, size);
}

// A D field's eight bytes as MM/DD/YY, taken by position as browse shows them.
int PutStoredDate(const unsigned char* bytes, uint32_t length, char* text, size_t size) {
  unsigned char stored[8] = {};
  std::memcpy(stored, bytes, length < 8 ? length : 8);
  const char shown[8] = {char(stored[4]), char(stored[5]), '/', char(stored[6]),
                         char(stored[7]), '/', char(stored[2]), char(stored[3])};
  return PutText(shown, sizeof shown, text, size);
}

// The bytes of a V or Q field in use.
uint32_t UsedLength(const unsigned char* bytes, uint32_t length, bool shortened) {
  if (!shortened || length == 0) return length;
  uint32_t used = bytes[length - 1];
  return used < length ? used : length - 1;
}

// The fixed-size binary encodings, from a field of at least their size.
int PutBinary(const FieldDescriptor& field, int encoding, const unsigned char* bytes, char* text,
              size_t size) {
  switch (encoding) {
    case EncodingIntegerLittle: return PutInteger(int32_t(Little32(bytes)), text, size);
    case EncodingIntegerFlipped: return PutInteger(int64_t(Big32(bytes)) - 0x80000000LL, text, size);
    case EncodingCurrency: return PutCurrency(int64_t(Little64(bytes)), text, size);
    case EncodingDateTime:
      if (Little32(bytes) == 0) return PutText("", 0, text, size);
      return PutDateTime(Little32(bytes), Little32(bytes + 4), text, size);
    case EncodingTimestamp: return PutTimestamp(bytes, text, size);
    case EncodingDoubleLittle: return PutDouble(DoubleOfBits(Little64(bytes)), field.decimals, text, size);
    default: return PutDouble(FlippedDouble(bytes), field.decimals, text, size);
  }
}

// Bytes each fixed-size binary encoding needs.
uint32_t BinarySize(int encoding) {
  switch (encoding) {
    case EncodingIntegerLittle:
    case EncodingIntegerFlipped: return 4;
    case EncodingCurrency:
    case EncodingDateTime:
    case EncodingTimestamp:
    case EncodingDoubleLittle:
    case EncodingDoubleFlipped: return 8;
    default: return 0;
  }
}

}  // namespace

const FieldType& FieldTypeOf(char letter, int dialect) {
  if (dialect < 0 || dialect >= DialectCount) dialect = DialectUnknown;
  unsigned bit = 1u << dialect;
  for (const FieldType& type : FieldTypes)
    if (type.letter == letter && (type.dialects & bit) != 0) return type;
  return UnknownType;
}

unsigned FieldTextWidth(const FieldDescriptor& field, int dialect) {
  const FieldType& type = FieldTypeOf(field.type, dialect);
  if (type.encoding == EncodingVarbinary || type.encoding == EncodingNullFlags)
    return 2 * FieldLength(field);
  if (type.encoding == EncodingMemoPointer && FieldLength(field) != 4) return FieldLength(field);
  return type.textWidth != 0 ? unsigned(type.textWidth) : FieldLength(field);
}

bool HasShownDecimals(const FieldDescriptor& field, int dialect) {
  int encoding = FieldTypeOf(field.type, dialect).encoding;
  return encoding == EncodingNumberText || encoding == EncodingDoubleLittle ||
         encoding == EncodingDoubleFlipped;
}

bool IsFieldEditable(const FieldDescriptor& field, int dialect) {
  if (field.type == '+' || field.type == '0') return false;
  return (FieldFlags(field, dialect) & (FieldFlagSystem | FieldFlagAutoIncrement)) == 0;
}

void BuildValueLayout(FieldValueLayout* layout) {
  BuildValueLayoutOf(Structure.Descriptors, CountLayoutFields(), CurrentDialect(), layout);
}

void BuildValueLayoutOf(const FieldDescriptor* descriptors, int count, int dialect,
                        FieldValueLayout* layout) {
  if (count > DescriptorSlotCount) count = DescriptorSlotCount;
  layout->dialect = dialect;
  layout->fieldCount = count;
  layout->nullFlagsSlot = -1;
  layout->flagBitCount = 0;
  layout->descriptors = descriptors;
  uint32_t offset = 1;
  int bit = 0;
  for (int slot = 0; slot < count; ++slot) {
    const FieldDescriptor& field = descriptors[slot];
    FieldPlace& place = layout->places[slot];
    place = {offset, FieldLength(field), NoFlagBit, NoFlagBit};
    offset += place.length;
    if (field.type == '0' && layout->nullFlagsSlot < 0) {
      layout->nullFlagsSlot = slot;
      continue;
    }
    if (dialect != DialectVisualFoxPro) continue;
    if ((FieldFlags(field, dialect) & FieldFlagNullable) != 0) place.nullBit = int16_t(bit++);
    if (field.type == 'V' || field.type == 'Q') place.lengthBit = int16_t(bit++);
  }
  layout->flagBitCount = bit;
}

bool IsFlagBitSet(const FieldValueLayout& layout, const unsigned char* record, uint32_t recordLength,
                  int bit) {
  if (bit < 0 || layout.nullFlagsSlot < 0) return false;
  const FieldPlace& flags = layout.places[layout.nullFlagsSlot];
  uint32_t at = flags.offset + uint32_t(bit / 8);
  if (uint32_t(bit / 8) >= flags.length || at >= recordLength) return false;
  return (record[at] >> (bit % 8) & 1) != 0;
}

int FormatFieldValue(const FieldValueLayout& layout, int slot, const unsigned char* record,
                     uint32_t recordLength, char* text, size_t size) {
  if (size > 0) text[0] = '\0';
  if (slot < 0 || slot >= layout.fieldCount) return 0;
  const FieldPlace& place = layout.places[slot];
  if (IsFlagBitSet(layout, record, recordLength, place.nullBit)) return PutText(NullText, 6, text, size);
  bool shortened = IsFlagBitSet(layout, record, recordLength, place.lengthBit);
  const FieldDescriptor& field = layout.descriptors[slot];
  uint32_t inside = place.offset < recordLength ? recordLength - place.offset : 0;
  if (inside >= place.length)
    return FormatFieldBytes(field, layout.dialect, record + place.offset, place.length, shortened, text, size);
  // A field the record ends inside: its missing bytes read as zeros.
  unsigned char bytes[MaxRecordLength + 1];
  std::memset(bytes, 0, place.length);
  std::memcpy(bytes, record + place.offset, inside);
  return FormatFieldBytes(field, layout.dialect, bytes, place.length, shortened, text, size);
}

int FormatFieldBytes(const FieldDescriptor& field, int dialect, const unsigned char* bytes,
                     uint32_t length, bool shortened, char* text, size_t size) {
  if (size > 0) text[0] = '\0';
  const FieldType& type = FieldTypeOf(field.type, dialect);
  uint32_t binary = BinarySize(type.encoding);
  if (binary != 0) {
    unsigned char value[8] = {};
    std::memcpy(value, bytes, length < binary ? length : binary);
    return PutBinary(field, type.encoding, value, text, size);
  }
  switch (type.encoding) {
    case EncodingDateText: return PutStoredDate(bytes, length, text, size);
    case EncodingMemoPointer: return PutMemoPointer(bytes, length, dialect, text, size);
    case EncodingVarchar:
      return PutText(reinterpret_cast<const char*>(bytes), UsedLength(bytes, length, shortened), text, size);
    case EncodingVarbinary: return PutHex(bytes, UsedLength(bytes, length, shortened), text, size);
    case EncodingNullFlags: return PutHex(bytes, length, text, size);
    default: return PutText(reinterpret_cast<const char*>(bytes), length, text, size);
  }
}

namespace {

// The text without its leading and trailing blanks, as a view.
std::string_view Trimmed(const char* text) {
  std::string_view view(text);
  while (!view.empty() && view.front() == ' ') view.remove_prefix(1);
  while (!view.empty() && view.back() == ' ') view.remove_suffix(1);
  return view;
}

void PutLittle32(unsigned char* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

void PutBig64(unsigned char* bytes, uint64_t value) {
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(value >> (56 - 8 * i));
}

void PutLittle64(unsigned char* bytes, uint64_t value) {
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

// A whole number of the text, within low..high; false when it is not one.
bool ParseInteger(std::string_view text, int64_t low, int64_t high, int64_t* value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  auto result = std::from_chars(text.data(), text.data() + text.size(), *value);
  return result.ec == std::errc{} && result.ptr == text.data() + text.size() && *value >= low &&
         *value <= high;
}

bool ParseDouble(std::string_view text, double* value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  auto result = std::from_chars(text.data(), text.data() + text.size(), *value);
  return result.ec == std::errc{} && result.ptr == text.data() + text.size() && std::isfinite(*value);
}

// A number with at most four decimals as ten-thousandths, exactly.
bool ParseCurrency(std::string_view text, int64_t* value) {
  bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view part = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if ((whole.empty() && part.empty()) || part.size() > 4) return false;
  uint64_t magnitude = 0;
  for (char c : whole) {
    if (c < '0' || c > '9' || magnitude > (uint64_t{1} << 63) / 10) return false;
    magnitude = magnitude * 10 + uint64_t(c - '0');
  }
  for (size_t i = 0; i < 4; ++i) {
    char c = i < part.size() ? part[i] : '0';
    if (c < '0' || c > '9' || magnitude > (uint64_t{1} << 63) / 10) return false;
    magnitude = magnitude * 10 + uint64_t(c - '0');
  }
  uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  if (magnitude > limit) return false;
  *value = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
  return true;
}

// Digits at text[at..at+count) as a number; -1 when one is not a digit.
int DigitsAt(std::string_view text, size_t at, size_t count) {
  if (at + count > text.size()) return -1;
  int value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// MM/DD/YYYY, with hh:mm:ss after a blank or without it, as a day number
// and milliseconds; false for a date the calendar has not.
bool ParseDateTime(std::string_view text, int64_t* day, int64_t* milliseconds) {
  if (text.size() != 10 && text.size() != 19) return false;
  if (text[2] != '/' || text[5] != '/') return false;
  int month = DigitsAt(text, 0, 2), dayOfMonth = DigitsAt(text, 3, 2), year = DigitsAt(text, 6, 4);
  int hour = 0, minute = 0, second = 0;
  if (text.size() == 19) {
    if (text[10] != ' ' || text[13] != ':' || text[16] != ':') return false;
    hour = DigitsAt(text, 11, 2);
    minute = DigitsAt(text, 14, 2);
    second = DigitsAt(text, 17, 2);
  }
  if (month < 1 || month > 12 || dayOfMonth < 1 || year < 1 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 59)
    return false;
  *day = DayOfCalendarDate(year, month, dayOfMonth);
  int checkYear, checkMonth, checkDay;
  CalendarDateOfDay(*day, &checkYear, &checkMonth, &checkDay);
  *milliseconds = ((hour * 60 + minute) * 60 + second) * int64_t{1000};
  return checkYear == year && checkMonth == month && checkDay == dayOfMonth;
}

// dBASE 7's sortable form of a double.
uint64_t FlippedBits(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  constexpr uint64_t Sign = uint64_t{1} << 63;
  return (bits & Sign) != 0 ? ~bits : bits | Sign;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Pairs of hexadecimal digits into bytes; the count in *used.
bool ParseHex(std::string_view text, unsigned char* bytes, uint32_t length, uint32_t* used) {
  if (text.size() % 2 != 0 || text.size() / 2 > length) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes[i / 2] = static_cast<unsigned char>(high * 16 + low);
  }
  *used = uint32_t(text.size() / 2);
  return true;
}

// The fixed-size binary encodings of a trimmed text, into value.
bool EncodeBinary(int encoding, std::string_view text, unsigned char* value) {
  int64_t number = 0, day = 0, milliseconds = 0;
  double real = 0;
  switch (encoding) {
    case EncodingIntegerLittle:
      if (!ParseInteger(text, INT32_MIN, INT32_MAX, &number)) return false;
      PutLittle32(value, uint32_t(number));
      return true;
    case EncodingIntegerFlipped:
      if (!ParseInteger(text, INT32_MIN, INT32_MAX, &number)) return false;
      PutLittle32(value, uint32_t(number + 0x80000000LL));
      std::swap(value[0], value[3]);
      std::swap(value[1], value[2]);
      return true;
    case EncodingCurrency:
      if (!ParseCurrency(text, &number)) return false;
      PutLittle64(value, uint64_t(number));
      return true;
    case EncodingDateTime:
      if (!ParseDateTime(text, &day, &milliseconds)) return false;
      PutLittle32(value, uint32_t(day));
      PutLittle32(value + 4, uint32_t(milliseconds));
      return true;
    case EncodingTimestamp:
      if (!ParseDateTime(text, &day, &milliseconds)) return false;
      PutBig64(value, FlippedBits(double(day * 86400000 + milliseconds)));
      return true;
    case EncodingDoubleLittle:
      if (!ParseDouble(text, &real)) return false;
      std::memcpy(&number, &real, sizeof real);
      PutLittle64(value, uint64_t(number));
      return true;
    default:
      if (!ParseDouble(text, &real)) return false;
      PutBig64(value, FlippedBits(real));
      return true;
  }
}

}  // namespace

int64_t DayOfCalendarDate(int year, int month, int dayOfMonth) {
  int64_t y = year, m = month, d = dayOfMonth;
  return (1461 * (y + 4800 + (m - 14) / 12)) / 4 + (367 * (m - 2 - 12 * ((m - 14) / 12))) / 12 -
         (3 * ((y + 4900 + (m - 14) / 12) / 100)) / 4 + d - 32075;
}

int EncodeFieldText(const FieldDescriptor& field, int dialect, const char* text, unsigned char* bytes,
                    uint32_t length, bool* shortened) {
  *shortened = false;
  const FieldType& type = FieldTypeOf(field.type, dialect);
  std::string_view typed = Trimmed(text);
  uint32_t binary = BinarySize(type.encoding);
  if (binary != 0) {
    if (length < binary) return EncodeRefused;
    unsigned char value[8] = {};
    if (!typed.empty() && !EncodeBinary(type.encoding, typed, value)) return EncodeRefused;
    std::memcpy(bytes, value, binary);
    return EncodeDone;
  }
  uint32_t used = 0;
  unsigned char work[MaxRecordLength + 1];
  switch (type.encoding) {
    case EncodingMemoPointer: {
      int64_t block = 0;
      if (LayoutOfDialect(dialect).memoPointer == MemoPointerText || length != 4) return EncodeRefused;
      if (!typed.empty() && !ParseInteger(typed, 0, UINT32_MAX, &block)) return EncodeRefused;
      PutLittle32(bytes, uint32_t(block));
      return EncodeDone;
    }
    case EncodingVarchar:
      // The editor pads what it shows with blanks; they are not the value's.
      used = uint32_t(std::strlen(text));
      while (used > 0 && text[used - 1] == ' ') --used;
      if (used > length) return EncodeRefused;
      std::memcpy(work, text, used);
      break;
    case EncodingVarbinary:
      if (!ParseHex(typed, work, length, &used)) return EncodeRefused;
      break;
    default: return EncodeRefused;
  }
  // A V or Q value shorter than its field keeps its count in the last byte.
  std::memset(bytes, type.encoding == EncodingVarchar ? ' ' : 0, length);
  if (used < length) {
    *shortened = true;
    bytes[length - 1] = static_cast<unsigned char>(used);
  }
  std::memcpy(bytes, work, used);
  return EncodeDone;
}

void SetFlagBit(const FieldValueLayout& layout, unsigned char* record, uint32_t recordLength, int bit,
                bool set) {
  if (bit < 0 || layout.nullFlagsSlot < 0) return;
  const FieldPlace& flags = layout.places[layout.nullFlagsSlot];
  uint32_t at = flags.offset + uint32_t(bit / 8);
  if (uint32_t(bit / 8) >= flags.length || at >= recordLength) return;
  unsigned char& byte = record[at];
  byte = static_cast<unsigned char>(set ? byte | 1 << (bit % 8) : byte & ~(1 << (bit % 8)));
}

int StoreFieldText(const FieldValueLayout& layout, int slot, const char* text, unsigned char* record,
                   uint32_t recordLength) {
  if (slot < 0 || slot >= layout.fieldCount) return EncodeRefused;
  const FieldPlace& place = layout.places[slot];
  const FieldDescriptor& field = layout.descriptors[slot];
  if (!IsFieldEditable(field, layout.dialect)) return EncodeRefused;
  if (place.offset + place.length > recordLength) return EncodeRefused;
  if (layout.nullFlagsSlot >= 0) {
    const FieldPlace& flags = layout.places[layout.nullFlagsSlot];
    if (flags.offset + flags.length > recordLength) return EncodeRefused;
  }
  if (Trimmed(text) == NullText) {
    if (place.nullBit == NoFlagBit) return EncodeRefused;
    SetFlagBit(layout, record, recordLength, place.nullBit, true);
    return EncodeDone;
  }
  bool shortened = false;
  unsigned char bytes[MaxRecordLength + 1];
  if (EncodeFieldText(field, layout.dialect, text, bytes, place.length, &shortened) != EncodeDone)
    return EncodeRefused;
  std::memcpy(record + place.offset, bytes, place.length);
  SetFlagBit(layout, record, recordLength, place.nullBit, false);
  SetFlagBit(layout, record, recordLength, place.lengthBit, shortened);
  return EncodeDone;
}

bool IsStoredAsText(const FieldDescriptor& field, int dialect) {
  int encoding = FieldTypeOf(field.type, dialect).encoding;
  switch (encoding) {
    case EncodingCharacters:
    case EncodingNumberText:
    case EncodingDateText:
    case EncodingLogical:
    case EncodingUnknown: return true;
    case EncodingMemoPointer:
      return LayoutOfDialect(dialect).memoPointer == MemoPointerText || FieldLength(field) != 4;
    default: return false;
  }
}

namespace {

constexpr int64_t FirstCalendarDay = 1721426;  // 01/01/0001
constexpr int64_t LastCalendarDay = 5373484;   // 12/31/9999
constexpr uint32_t DayMilliseconds = 86400000;

bool IsDateTimeValid(const unsigned char* bytes) {
  int64_t day = Little32(bytes);
  bool inCalendar = day == 0 || (day >= FirstCalendarDay && day <= LastCalendarDay);
  return inCalendar && Little32(bytes + 4) < DayMilliseconds;
}

// No bit of the flags' bytes at or past the bits the fields were given.
bool AreFlagsValid(const unsigned char* bytes, uint32_t length, int used) {
  for (uint32_t i = 0; i < length; ++i) {
    int first = int(i) * 8;
    unsigned allowed = used >= first + 8 ? 0xFFu : used <= first ? 0u : (1u << (used - first)) - 1u;
    if ((bytes[i] & ~allowed) != 0) return false;
  }
  return true;
}

}  // namespace

void MakeBlankRecord(const FieldValueLayout& layout, unsigned char* record, uint32_t recordLength) {
  std::memset(record, ' ', recordLength);
  for (int slot = 0; slot < layout.fieldCount; ++slot) {
    const FieldPlace& place = layout.places[slot];
    if (IsStoredAsText(layout.descriptors[slot], layout.dialect) || place.offset >= recordLength) continue;
    uint32_t room = recordLength - place.offset;
    std::memset(record + place.offset, 0, place.length < room ? place.length : room);
  }
}

bool IsAutoIncrementField(const FieldDescriptor& field, int dialect) {
  return field.type == 'I' && (FieldFlags(field, dialect) & FieldFlagAutoIncrement) != 0;
}

// rest2 holds descriptor bytes 18 on.
uint32_t NextAutoIncrement(const FieldDescriptor& field) { return Little32(field.rest2 + 1); }

uint32_t AutoIncrementStep(const FieldDescriptor& field) { return field.rest2[5]; }

void SetNextAutoIncrement(FieldDescriptor* field, uint32_t next) { PutLittle32(field->rest2 + 1, next); }

bool HasStoredValueRule(const FieldDescriptor& field, int dialect) {
  switch (FieldTypeOf(field.type, dialect).encoding) {
    case EncodingDateTime:
    case EncodingTimestamp:
    case EncodingDoubleLittle:
    case EncodingDoubleFlipped:
    case EncodingVarchar:
    case EncodingVarbinary:
    case EncodingNullFlags: return true;
    default: return false;
  }
}

bool IsStoredValueValid(const FieldValueLayout& layout, int slot, const unsigned char* record,
                        uint32_t recordLength) {
  if (slot < 0 || slot >= layout.fieldCount) return true;
  const FieldPlace& place = layout.places[slot];
  if (place.offset + place.length > recordLength) return false;
  const unsigned char* bytes = record + place.offset;
  const int encoding = FieldTypeOf(layout.descriptors[slot].type, layout.dialect).encoding;
  uint32_t binary = BinarySize(encoding);
  if (binary != 0 && place.length < binary) return false;
  switch (encoding) {
    case EncodingDateTime: return IsDateTimeValid(bytes);
    case EncodingDoubleLittle: return std::isfinite(DoubleOfBits(Little64(bytes)));
    case EncodingDoubleFlipped: return std::isfinite(FlippedDouble(bytes));
    case EncodingTimestamp: {
      static constexpr unsigned char Zero[8] = {};
      double milliseconds = FlippedDouble(bytes);
      return std::memcmp(bytes, Zero, 8) == 0 || (std::isfinite(milliseconds) && milliseconds >= 0);
    }
    case EncodingVarchar:
    case EncodingVarbinary:
      return place.length == 0 || !IsFlagBitSet(layout, record, recordLength, place.lengthBit) ||
             bytes[place.length - 1] < place.length;
    case EncodingNullFlags: return AreFlagsValid(bytes, place.length, layout.flagBitCount);
    default: return true;
  }
}

// Fliegel and Van Flandern's conversion of a Julian day number.
void CalendarDateOfDay(int64_t day, int* year, int* month, int* dayOfMonth) {
  int64_t l = day + 68569;
  int64_t n = 4 * l / 146097;
  l -= (146097 * n + 3) / 4;
  int64_t i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  int64_t j = 80 * l / 2447;
  *dayOfMonth = int(l - 2447 * j / 80);
  l = j / 11;
  *month = int(j + 2 - 12 * l);
  *year = int(100 * (n - 49) + i + l);
}
