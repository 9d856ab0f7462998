// The byte kernels of the loops that look at every record of a table: the
// date and number checks, the searches for a byte, and the short copies.
// Each kernel is a plain reference, written byte by byte as its rule reads,
// beside faster forms (words, sixteen-byte vectors, and where the machine
// has them thirty-two-byte ones).  Callers use the kernel's plain name,
// which goes to the fastest form this build and machine have: the wider
// vectors are chosen once, at start-up.  A build with TALVOR_SCALAR uses
// the references everywhere; a debug build, or one with
// TALVOR_CHECK_KERNELS, checks every fast result against the reference.
// No other file uses the machine's vector instructions by name.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if !defined(TALVOR_SCALAR) && defined(__SSE2__)
#define TALVOR_SSE2_KERNELS 1
#include <emmintrin.h>
#endif

#if !defined(NDEBUG) || defined(TALVOR_CHECK_KERNELS)
constexpr bool KernelsChecked = true;
#else
constexpr bool KernelsChecked = false;
#endif

// Ends the program, naming the kernel whose fast form gave another result
// than its reference.
[[noreturn]] void KernelDisagreed(const char* kernel);

// In a checked build, the fast result must be the reference's.
inline void CheckKernel(bool agreed, const char* kernel) {
  if (KernelsChecked && !agreed) KernelDisagreed(kernel);
}

// ---------------------------------------------------------------- vectors

// Sixteen bytes side by side: the compiler's vector operations compare all
// of them at once, and SixteenMask turns the result into one bit a byte.
typedef unsigned char SixteenBytes __attribute__((vector_size(16)));
typedef uint64_t TwoWords __attribute__((vector_size(16)));
constexpr size_t SixteenStep = sizeof(SixteenBytes);
constexpr size_t WordBytes = 8;

// The sixteen bytes at from, which need not be aligned.
inline SixteenBytes LoadSixteen(const unsigned char* from) {
  SixteenBytes v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

// Every byte of v as c.
inline SixteenBytes SixteenOf(unsigned char c) {
  SixteenBytes v = {};
  return v + c;
}

// The reference of SixteenMask: the result of a comparison (each byte 00h
// or FFh) as sixteen bits, the first byte's lowest, gathered a word at a time.
inline unsigned SixteenMaskByWords(SixteenBytes marks) {
  uint64_t low = 0, high = 0;
  std::memcpy(&low, &marks, 8);
  std::memcpy(&high, reinterpret_cast<const unsigned char*>(&marks) + 8, 8);
  if constexpr (std::endian::native == std::endian::big) {
    low = __builtin_bswap64(low);
    high = __builtin_bswap64(high);
  }
  constexpr uint64_t HighBits = 0x8080808080808080u, Gather = 0x0102040810204080u;
  unsigned first = unsigned((((low & HighBits) >> 7) * Gather) >> 56);
  unsigned second = unsigned((((high & HighBits) >> 7) * Gather) >> 56);
  return first | second << 8;
}

// The same bits, with the machine's single instruction where it has one.
inline unsigned SixteenMask(SixteenBytes marks) {
#if defined(TALVOR_SSE2_KERNELS)
  return unsigned(_mm_movemask_epi8(reinterpret_cast<__m128i>(marks)));
#else
  return SixteenMaskByWords(marks);
#endif
}

// Eight copies of a byte, as one word.
constexpr uint64_t EightBytes(unsigned char byte) { return uint64_t(byte) * 0x0101010101010101u; }

// Eight bytes of text as a word whose lowest byte is the first.
inline uint64_t WordAt(const unsigned char* text) {
  uint64_t word = 0;
  std::memcpy(&word, text, WordBytes);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// Which forms the kernels that take many records at once use.
enum KernelWidth : int {
  KernelsPlain = 0,    // the references
  KernelsSixteen = 1,  // sixteen bytes at a time, which every machine of the kind has
  KernelsWidest = 2,   // thirty-two where the machine has them
};
// Chooses the forms; the start-up choice is the widest the machine runs,
// and a wider one than it runs gives the widest it does.
void UseKernelWidth(KernelWidth width);
// The width in use.
KernelWidth KernelWidthInUse();

// ---------------------------------------------------------------- dates

// Days of each month of a common year, January first; February has one
// more in a leap year of the Gregorian calendar.
constexpr unsigned char MonthDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int DateTextBytes = 8;

constexpr bool IsLeapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Days of a month (1-12) of a year.
constexpr unsigned DaysInMonth(unsigned year, unsigned month) {
  return MonthDays[month] + (month == 2 && IsLeapYear(year));
}

// The reference of CheckDate: eight blanks, eight zeros (which other
// programs write for a date left empty), or YYYYMMDD, a day of the calendar
// from year 1 on.
bool CheckDateReference(const unsigned char* text);

// Whether the date is surely valid without the calendar: eight digits, a
// year not 0, a month, a day no later than the month's end in a common
// year.  False leaves it to the calendar (blanks, zeros, 29 February, and
// every finding).
inline bool DateSurelyValid(const unsigned char* text) {
  // A byte below "0" leaves its high bit set, one past "9" sets it with 76h added.
  uint64_t digits = WordAt(text) - EightBytes('0');
  if (((digits | (digits + EightBytes(0x76))) & EightBytes(0x80)) != 0) return false;
  if ((digits & 0xFFFFFFFFu) == 0) return false;  // the year's four digits are all 0
  const unsigned month = unsigned(text[4] - '0') * 10 + unsigned(text[5] - '0');
  const unsigned day = unsigned(text[6] - '0') * 10 + unsigned(text[7] - '0');
  return month - 1 < 12 && day - 1 < MonthDays[month < 13 ? month : 0];
}

// The date check: most dates are settled without the calendar.
inline bool CheckDate(const unsigned char* text) {
#if defined(TALVOR_SCALAR)
  return CheckDateReference(text);
#else
  const bool valid = DateSurelyValid(text) || CheckDateReference(text);
  if constexpr (KernelsChecked) CheckKernel(valid == CheckDateReference(text), "CheckDate");
  return valid;
#endif
}

// Marks, for count records stride bytes apart, those whose date at dates
// (the first record's) is not valid: bit is or-ed into marks[i].
void MarkDatesReference(const unsigned char* dates, int64_t count, uint32_t stride, unsigned char bit,
                        unsigned char* marks);
void MarkDatesByWords(const unsigned char* dates, int64_t count, uint32_t stride, unsigned char bit,
                      unsigned char* marks);
void MarkDatesSse2(const unsigned char* dates, int64_t count, uint32_t stride, unsigned char bit,
                   unsigned char* marks);
void MarkDatesAvx2(const unsigned char* dates, int64_t count, uint32_t stride, unsigned char bit,
                   unsigned char* marks);
// The form of the width in use.
void MarkDates(const unsigned char* dates, int64_t count, uint32_t stride, unsigned char bit,
               unsigned char* marks);

// ---------------------------------------------------------------- numbers

// The reference of CheckNumber: all blanks; or blanks, then only digits,
// "." and "-" to the end.
bool CheckNumberReference(const unsigned char* text, size_t count);

// Marks of the blanks and of the bytes that are blanks or may stand in a
// number (a digit, "." or "-") among sixteen bytes.
inline SixteenBytes BlankBytes(SixteenBytes bytes) { return SixteenBytes(bytes == ' '); }
inline SixteenBytes NumberOrBlankBytes(SixteenBytes bytes) {
  // "-", "." and the digits are 2Dh to 39h but for "/" (2Fh): one range test.
  static_assert('-' == 0x2D && '.' == 0x2E && '/' == 0x2F && '9' == 0x39, "the bytes of a number");
  // Moved so that "-" is the lowest signed byte: the range is one signed comparison.
  typedef signed char SixteenSigned __attribute__((vector_size(16)));
  const SixteenSigned moved = SixteenSigned(bytes + (0x80 - '-'));
  SixteenBytes numberRange = SixteenBytes(moved <= -0x80 + ('9' - '-'));
  return BlankBytes(bytes) | (numberRange & ~SixteenBytes(bytes == '/'));
}

// Text of 8 to 16 bytes as its first and last eight bytes side by side
// (the middle seen twice when shorter than 16).  Made from two registers:
// two stores and a load of all sixteen would wait for the stores.
inline bool NumberPairValid(const unsigned char* text, size_t count) {
  uint64_t head, tail;
  std::memcpy(&head, text, WordBytes);
  std::memcpy(&tail, text + count - WordBytes, WordBytes);
  const TwoWords words = {head, tail};
  const SixteenBytes bytes = SixteenBytes(words);
  if (SixteenMask(NumberOrBlankBytes(bytes)) != 0xFFFF) return false;
  unsigned pair = SixteenMask(BlankBytes(bytes));
  unsigned blanks = (pair & 0xFF) | (pair >> 8) << (count - WordBytes);
  return (blanks & (blanks + 1)) == 0;
}

// The numeric check of the last 16 - skipped of the sixteen bytes at from.
inline bool NumberEndValid(const unsigned char* from, unsigned skipped) {
  const SixteenBytes bytes = LoadSixteen(from);
  unsigned known = SixteenMask(NumberOrBlankBytes(bytes)) >> skipped;
  unsigned blanks = SixteenMask(BlankBytes(bytes)) >> skipped;
  return known == 0xFFFFu >> skipped && (blanks & (blanks + 1)) == 0;
}

// CheckNumber for any length, sixteen bytes or a word at a time.
bool CheckNumberByVectors(const unsigned char* text, size_t count);

// The numeric check; 8 to 16 bytes, the usual number, are settled inline.
inline bool CheckNumber(const unsigned char* text, size_t count) {
#if defined(TALVOR_SCALAR)
  return CheckNumberReference(text, count);
#else
  const bool valid = count >= WordBytes && count <= 2 * WordBytes ? NumberPairValid(text, count)
                                                                  : CheckNumberByVectors(text, count);
  if constexpr (KernelsChecked) CheckKernel(valid == CheckNumberReference(text, count), "CheckNumber");
  return valid;
#endif
}

// Marks, for count records stride bytes apart, those whose number ending
// sixteen bytes after from (the first record's) fails its check, the
// skipped bytes before it (0-15) left out.
void MarkNumberEndsReference(const unsigned char* from, unsigned skipped, int64_t count, uint32_t stride,
                             unsigned char bit, unsigned char* marks);
void MarkNumberEndsSse2(const unsigned char* from, unsigned skipped, int64_t count, uint32_t stride,
                        unsigned char bit, unsigned char* marks);
void MarkNumberEndsAvx2(const unsigned char* from, unsigned skipped, int64_t count, uint32_t stride,
                        unsigned char bit, unsigned char* marks);
// The form of the width in use.
void MarkNumberEnds(const unsigned char* from, unsigned skipped, int64_t count, uint32_t stride,
                    unsigned char bit, unsigned char* marks);

// ---------------------------------------------------------------- searches

// The reference of HoldsZeroOrLineFeed: whether any of count bytes is a
// zero byte or a line feed.
bool HoldsZeroOrLineFeedReference(const unsigned char* bytes, size_t count);

// Sixteen at a time, the last sixteen ending at the end.
inline bool HoldsZeroOrLineFeed(const unsigned char* bytes, size_t count) {
#if defined(TALVOR_SCALAR)
  return HoldsZeroOrLineFeedReference(bytes, count);
#else
  bool found = false;
  if (count < SixteenStep) {
    for (size_t i = 0; i < count && !found; ++i) found = bytes[i] == 0 || bytes[i] == '\n';
  } else {
    const SixteenBytes zero = SixteenOf(0), feed = SixteenOf('\n');
    auto marks = [&](const unsigned char* at) {
      SixteenBytes v = LoadSixteen(at);
      return SixteenBytes(v == zero) | SixteenBytes(v == feed);
    };
    SixteenBytes any = marks(bytes + count - SixteenStep);
    for (size_t i = 0; i + SixteenStep < count; i += SixteenStep) any |= marks(bytes + i);
    found = SixteenMask(any) != 0;
  }
  if constexpr (KernelsChecked)
    CheckKernel(found == HoldsZeroOrLineFeedReference(bytes, count), "HoldsZeroOrLineFeed");
  return found;
#endif
}

// The reference of FindNonZero: the first of the bytes from from to end
// that is not zero, or end.
int64_t FindNonZeroReference(const unsigned char* bytes, int64_t from, int64_t end);

// Sixteen at a time: the bytes may be read up to fifteen past end.
inline int64_t FindNonZero(const unsigned char* bytes, int64_t from, int64_t end) {
#if defined(TALVOR_SCALAR)
  return FindNonZeroReference(bytes, from, end);
#else
  int64_t found = end;
  const SixteenBytes none = {};
  for (int64_t i = from; i < end; i += SixteenStep) {
    unsigned marked = SixteenMask(SixteenBytes(LoadSixteen(bytes + i) != none));
    if (marked != 0) {
      int64_t at = i + std::countr_zero(marked);
      found = at < end ? at : end;
      break;
    }
  }
  if constexpr (KernelsChecked) CheckKernel(found == FindNonZeroReference(bytes, from, end), "FindNonZero");
  return found;
#endif
}

// ASCII capitals; other bytes stay as they are.
constexpr unsigned char CapitalOf(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// The reference of FindZeroOrFirst: the first byte from from (before end)
// that is zero or turns into first (a capital or no letter) in capitals,
// else end.
const unsigned char* FindZeroOrFirstReference(const unsigned char* from, const unsigned char* end,
                                              unsigned char first);
// Sixteen bytes together, or eight in a text shorter than that.
const unsigned char* FindZeroOrFirstByVectors(const unsigned char* from, const unsigned char* end,
                                              unsigned char first);

inline const unsigned char* FindZeroOrFirst(const unsigned char* from, const unsigned char* end,
                                            unsigned char first) {
#if defined(TALVOR_SCALAR)
  return FindZeroOrFirstReference(from, end, first);
#else
  const unsigned char* found = FindZeroOrFirstByVectors(from, end, first);
  if constexpr (KernelsChecked)
    CheckKernel(found == FindZeroOrFirstReference(from, end, first), "FindZeroOrFirst");
  return found;
#endif
}

// A text looked for without regard to case by two of its bytes: its first
// and the one gap bytes after it (its last), each as the byte with 20h set
// where it is a letter (no other byte becomes a small letter so).  A field
// holding no place where both stand cannot hold the text.
struct TextProbe {
  SixteenBytes firstFold, first;  // or-ed into a byte, then compared
  SixteenBytes lastFold, last;
  unsigned char firstByte, lastByte;  // in capitals
  uint32_t gap;                       // bytes from the first to the last, the text's length - 1
};
// The probe of text (count bytes, at least 1, in capitals).
TextProbe ProbeOfText(const unsigned char* text, size_t count);

// The reference of FieldsWithoutText: of the fields of inside bytes at
// field and every stride bytes after it, at most most of them, the count
// before the first that has a place with the probe's two bytes.
int64_t FieldsWithoutTextReference(const TextProbe& probe, const unsigned char* field, int64_t most,
                                   uint32_t stride, uint32_t inside);
// The same, sixteen places at a time; the bytes before end may be read
// past a field's end.
int64_t FieldsWithoutTextByVectors(const TextProbe& probe, const unsigned char* field, int64_t most,
                                   uint32_t stride, uint32_t inside, const unsigned char* end);

inline int64_t FieldsWithoutText(const TextProbe& probe, const unsigned char* field, int64_t most,
                                 uint32_t stride, uint32_t inside, const unsigned char* end) {
#if defined(TALVOR_SCALAR)
  (void)end;
  return FieldsWithoutTextReference(probe, field, most, stride, inside);
#else
  const int64_t passed = FieldsWithoutTextByVectors(probe, field, most, stride, inside, end);
  if constexpr (KernelsChecked)
    CheckKernel(passed == FieldsWithoutTextReference(probe, field, most, stride, inside), "FieldsWithoutText");
  return passed;
#endif
}

// ---------------------------------------------------------------- copies

constexpr uint32_t ShortCopyLimit = 128;  // bytes; longer copies go to memcpy

// Copies count bytes between buffers that do not overlap.  The short ones
// of a record take a few unaligned loads and stores (the last ones
// overlapping those before), which cost less than a call of memcpy.
inline void CopyShort(unsigned char* to, const unsigned char* from, uint32_t count) {
#if defined(TALVOR_SCALAR)
  std::memcpy(to, from, count);
#else
  if (count >= 16) {
    if (count > ShortCopyLimit) {
      std::memcpy(to, from, count);
      return;
    }
    for (uint32_t at = 0; at + 16 < count; at += 16) std::memcpy(to + at, from + at, 16);
    std::memcpy(to + count - 16, from + count - 16, 16);
  } else if (count >= 8) {
    uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + count - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + count - 8, &tail, 8);
  } else if (count >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + count - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + count - 4, &tail, 4);
  } else {
    for (uint32_t at = 0; at < count; ++at) to[at] = from[at];
  }
#endif
}

// Fills count bytes with blanks the same way.
inline void FillBlanks(unsigned char* to, uint32_t count) {
#if defined(TALVOR_SCALAR)
  std::memset(to, ' ', count);
#else
  static constexpr unsigned char Blanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                               ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  if (count >= 16) {
    if (count > ShortCopyLimit) {
      std::memset(to, ' ', count);
      return;
    }
    for (uint32_t at = 0; at + 16 < count; at += 16) std::memcpy(to + at, Blanks, 16);
    std::memcpy(to + count - 16, Blanks, 16);
  } else if (count >= 8) {
    std::memcpy(to, Blanks, 8);
    std::memcpy(to + count - 8, Blanks, 8);
  } else if (count >= 4) {
    std::memcpy(to, Blanks, 4);
    std::memcpy(to + count - 4, Blanks, 4);
  } else {
    for (uint32_t at = 0; at < count; ++at) to[at] = ' ';
  }
#endif
}
