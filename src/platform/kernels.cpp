// The references of the byte kernels, their longer fast forms, and the
// choice of the widest forms the machine runs.
#include "platform/kernels.h"

#include <cstdio>
#include <cstdlib>

#if !defined(TALVOR_SCALAR) && defined(__x86_64__)
#define TALVOR_AVX2_KERNELS 1
#include <immintrin.h>
#endif

void KernelDisagreed(const char* kernel) {
  std::fprintf(stderr, "talvor: the fast form of %s disagrees with its reference\n", kernel);
  std::abort();
}

namespace {

// ---------------------------------------------------------------- dates

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The value of count digits at text.
unsigned DigitsValue(const unsigned char* text, int count) {
  unsigned value = 0;
  for (int i = 0; i < count; ++i) value = value * 10 + unsigned(text[i] - '0');
  return value;
}

}  // namespace

bool CheckDateReference(const unsigned char* text) {
  if (std::memcmp(text, "        ", DateTextBytes) == 0 || std::memcmp(text, "00000000", DateTextBytes) == 0)
    return true;
  for (int i = 0; i < DateTextBytes; ++i)
    if (!IsDigit(text[i])) return false;
  const unsigned year = DigitsValue(text, 4), month = DigitsValue(text + 4, 2), day = DigitsValue(text + 6, 2);
  return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

void MarkDatesReference(const unsigned char* dates, int64_t count, uint32_t stride, unsigned char bit,
                        unsigned char* marks) {
  for (int64_t i = 0; i < count; ++i, dates += stride)
    if (!CheckDateReference(dates)) marks[i] |= bit;
}

void MarkDatesByWords(const unsigned char* dates, int64_t count, uint32_t stride, unsigned char bit,
                      unsigned char* marks) {
  for (int64_t i = 0; i < count; ++i, dates += stride)
    if (!DateSurelyValid(dates)) marks[i] |= !CheckDateReference(dates) * bit;
}

namespace {

// The last day of each month plus one, by the month's value; 0 for 0 and
// 13 to 15, which are no months.
struct DayBoundTable {
  alignas(16) unsigned char of[16];
};
constexpr DayBoundTable MakeDayBounds() {
  DayBoundTable table = {};
  for (int month = 1; month <= 12; ++month) table.of[month] = static_cast<unsigned char>(MonthDays[month] + 1);
  return table;
}
constexpr DayBoundTable DayBounds = MakeDayBounds();

#if defined(TALVOR_SSE2_KERNELS) || defined(TALVOR_AVX2_KERNELS)
// Marks the records of a group whose bits of sure dates (eight a record,
// the first record's lowest) are not all set, after the calendar.
void MarkUnsureDates(unsigned sure, int records, const unsigned char* dates, uint32_t stride,
                     unsigned char bit, unsigned char* marks) {
  for (int r = 0; r < records; ++r)
    if (((sure >> (8 * r)) & 0xFF) != 0xFF) marks[r] |= !CheckDateReference(dates + r * stride) * bit;
}
#endif

}  // namespace

#if defined(TALVOR_SSE2_KERNELS)
namespace {

// The dates of two records side by side in one vector, each record's eight
// bytes a word of it: DateSurelyValid's test for both at once.  Within a
// word the digit values are made pairs (16-bit lanes: the year's two
// halves, the month, the day).  Sixteen bits, eight a record, are set where
// its date is surely valid.
unsigned SurelyValidDatePair(const unsigned char* first, uint32_t stride) {
  const __m128i text = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(first)),
                                          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(first + stride)));
  const __m128i digits = _mm_sub_epi8(text, _mm_set1_epi8('0'));
  const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digits, _mm_set1_epi8(9)), digits);
  // Times 0A01h, a lane's high byte is ten times its first digit plus its second.
  const __m128i pairs = _mm_srli_epi16(_mm_mullo_epi16(digits, _mm_set1_epi16(0x0A01)), 8);
  // Above every year half (at most 99), above 12 for the month, the month's end for the day.
  const short first0 = DayBounds.of[_mm_extract_epi16(pairs, 2) & 15];
  const short first1 = DayBounds.of[_mm_extract_epi16(pairs, 6) & 15];
  const __m128i bounds = _mm_set_epi16(first1, 13, 100, 100, first0, 13, 100, 100);
  const __m128i inRange = _mm_and_si128(_mm_cmpgt_epi16(bounds, pairs),
                                        _mm_cmpgt_epi16(pairs, _mm_set_epi16(0, 0, -1, -1, 0, 0, -1, -1)));
  // A year of four zeros; four zeros of month and day fail the month's test anyway.
  const __m128i zeros = _mm_cmpeq_epi32(digits, _mm_setzero_si128());
  return unsigned(_mm_movemask_epi8(_mm_andnot_si128(zeros, _mm_and_si128(isDigit, inRange))));
}

}  // namespace

void MarkDatesSse2(const unsigned char* dates, int64_t count, uint32_t stride, unsigned char bit,
                   unsigned char* marks) {
  int64_t i = 0;
  for (; i + 2 <= count; i += 2, dates += 2 * stride) {
    const unsigned sure = SurelyValidDatePair(dates, stride);
    if (sure != 0xFFFF) MarkUnsureDates(sure, 2, dates, stride, bit, marks + i);
  }
  MarkDatesByWords(dates, count - i, stride, bit, marks + i);
}
#else
void MarkDatesSse2(const unsigned char* dates, int64_t count, uint32_t stride, unsigned char bit,
                   unsigned char* marks) {
  MarkDatesByWords(dates, count, stride, bit, marks);
}
#endif

#if defined(TALVOR_AVX2_KERNELS)
namespace {

// Four records' dates, stride apart, with the wider vectors: 32 bits,
// eight a record, set where its date is surely valid.
__attribute__((target("avx2"))) unsigned SurelyValidDateQuad(const unsigned char* first, uint32_t stride) {
  auto word = [&](int r) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(first + r * stride)); };
  const __m256i text = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi64(word(0), word(1))),
                                               _mm_unpacklo_epi64(word(2), word(3)), 1);
  const __m256i digits = _mm256_sub_epi8(text, _mm256_set1_epi8('0'));
  const __m256i isDigit = _mm256_cmpeq_epi8(_mm256_min_epu8(digits, _mm256_set1_epi8(9)), digits);
  const __m256i pairs = _mm256_maddubs_epi16(digits, _mm256_set1_epi16(0x010A));  // 10, 1
  // Each 16-bit lane's high byte looks up index 0, whose 0 leaves the lane the low byte's.
  const __m256i monthEnds =
      _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(DayBounds.of)));
  const __m256i dayBounds = _mm256_shuffle_epi8(monthEnds, _mm256_slli_epi64(pairs, 16));
  const __m256i bounds = _mm256_blend_epi16(_mm256_set1_epi64x(0x000D00640064), dayBounds, 0x88);
  const __m256i inRange = _mm256_and_si256(_mm256_cmpgt_epi16(bounds, pairs),
                                           _mm256_cmpgt_epi16(pairs, _mm256_set1_epi64x(0x0000FFFFFFFF)));
  const __m256i zeros = _mm256_cmpeq_epi32(digits, _mm256_setzero_si256());
  return unsigned(_mm256_movemask_epi8(_mm256_andnot_si256(zeros, _mm256_and_si256(isDigit, inRange))));
}

}  // namespace

__attribute__((target("avx2"))) void MarkDatesAvx2(const unsigned char* dates, int64_t count, uint32_t stride,
                                                   unsigned char bit, unsigned char* marks) {
  int64_t i = 0;
  for (; i + 4 <= count; i += 4, dates += 4 * stride) {
    const unsigned sure = SurelyValidDateQuad(dates, stride);
    if (sure != 0xFFFFFFFFu) MarkUnsureDates(sure, 4, dates, stride, bit, marks + i);
  }
  MarkDatesByWords(dates, count - i, stride, bit, marks + i);
}
#else
void MarkDatesAvx2(const unsigned char* dates, int64_t count, uint32_t stride, unsigned char bit,
                   unsigned char* marks) {
  MarkDatesSse2(dates, count, stride, bit, marks);
}
#endif

// ---------------------------------------------------------------- numbers

bool CheckNumberReference(const unsigned char* text, size_t count) {
  size_t i = 0;
  while (i < count && text[i] == ' ') ++i;
  for (; i < count; ++i)
    if (!IsDigit(text[i]) && text[i] != '.' && text[i] != '-') return false;
  return true;
}

namespace {

// 80h in each byte of the word that equals c, 0 in the others.
uint64_t BytesEqual(uint64_t word, unsigned char c) {
  uint64_t t = word ^ EightBytes(c);
  return ~(((t & EightBytes(0x7F)) + EightBytes(0x7F)) | t) & EightBytes(0x80);
}

// 80h in each byte of the word that can stand in a number (a digit, "."
// or "-"), 0 in the others.  No sum carries into the next byte.
uint64_t NumberBytes(uint64_t word) {
  uint64_t low = word & EightBytes(0x7F);
  uint64_t fromZero = low + EightBytes(0x80 - '0');
  uint64_t pastNine = low + EightBytes(0x7F - '9');
  uint64_t digits = fromZero & ~pastNine & ~word & EightBytes(0x80);
  return digits | BytesEqual(word, '.') | BytesEqual(word, '-');
}

// The numeric check on one word of the text: valid marks the bytes of the
// text in it (80h each), *inNumber is set once a number byte is seen.
// False when a byte is neither a blank nor a number byte, or a blank
// follows a number byte.
bool NumberWordValid(uint64_t word, uint64_t valid, bool* inNumber) {
  uint64_t blanks = BytesEqual(word, ' ') & valid;
  uint64_t number = NumberBytes(word) & valid;
  if ((blanks | number) != valid) return false;
  if (*inNumber) return blanks == 0;
  if (number == 0) return true;
  *inNumber = true;
  // No blank after the first number byte (the lowest bits are the first byte).
  uint64_t first = number & (~number + 1);
  return (blanks & ~(first - 1)) == 0;
}

// 17 to 64 bytes: a bit for each blank and for each byte that is a blank
// or a number byte, gathered sixteen bytes at a time, the last sixteen
// ending at the text's end (bytes seen twice give the same bits twice).
constexpr size_t MaskedTextBytes = 64;
bool NumberMasksValid(const unsigned char* text, size_t count) {
  uint64_t blanks = 0, known = 0;
  auto gather = [&](size_t at) {
    SixteenBytes bytes = LoadSixteen(text + at);
    blanks |= uint64_t(SixteenMask(BlankBytes(bytes))) << at;
    known |= uint64_t(SixteenMask(NumberOrBlankBytes(bytes))) << at;
  };
  size_t i = 0;
  for (; i + SixteenStep <= count; i += SixteenStep) gather(i);
  if (i < count) gather(count - SixteenStep);
  uint64_t all = count == MaskedTextBytes ? ~uint64_t(0) : (uint64_t(1) << count) - 1;
  // Every byte one or the other, and the blanks all ahead of the rest.
  return known == all && (blanks & (blanks + 1)) == 0;
}

// Longer text a word at a time from its start, the last word ending at the
// text's end (its bytes already seen left out).
bool NumberWordsValid(const unsigned char* text, size_t count) {
  bool inNumber = false;
  size_t i = 0;
  for (; i + WordBytes <= count; i += WordBytes)
    if (!NumberWordValid(WordAt(text + i), EightBytes(0x80), &inNumber)) return false;
  size_t rest = count - i;
  if (rest == 0) return true;
  return NumberWordValid(WordAt(text + count - WordBytes), EightBytes(0x80) << (8 * (WordBytes - rest)),
                         &inNumber);
}

// Fewer than eight bytes, from the end: number bytes, then blanks.
bool NumberBytesValid(const unsigned char* text, size_t count) {
  size_t i = count;
  while (i > 0 && (IsDigit(text[i - 1]) || text[i - 1] == '.' || text[i - 1] == '-')) --i;
  while (i > 0 && text[i - 1] == ' ') --i;
  return i == 0;
}

}  // namespace

bool CheckNumberByVectors(const unsigned char* text, size_t count) {
  if (count < WordBytes) return NumberBytesValid(text, count);
  if (count <= 2 * WordBytes) return NumberPairValid(text, count);
  if (count <= MaskedTextBytes) return NumberMasksValid(text, count);
  return NumberWordsValid(text, count);
}

void MarkNumberEndsReference(const unsigned char* from, unsigned skipped, int64_t count, uint32_t stride,
                             unsigned char bit, unsigned char* marks) {
  for (int64_t i = 0; i < count; ++i, from += stride)
    if (!CheckNumberReference(from + skipped, SixteenStep - skipped)) marks[i] |= bit;
}

void MarkNumberEndsSse2(const unsigned char* from, unsigned skipped, int64_t count, uint32_t stride,
                        unsigned char bit, unsigned char* marks) {
  for (int64_t i = 0; i < count; ++i, from += stride)
    if (!NumberEndValid(from, skipped)) marks[i] |= bit;
}

#if defined(TALVOR_AVX2_KERNELS)
namespace {

// Numeric fields of four records at once with the wider vectors, each
// record's sixteen bytes (the field's end last) half a vector.  A byte
// fails where it is neither a blank nor a number byte, or is a blank right
// after a number byte: with every byte one or the other, no such blank
// leaves the blanks all first.  The bytes before the field are kept out:
// the skipped ones are not its bytes, and its first byte follows none of them.

// Marks the records of four whose sixteen bits of failed bytes (the first
// record's lowest) are not all clear.
void MarkFailedQuad(uint64_t failed, unsigned char bit, unsigned char* marks) {
  constexpr uint64_t Low15 = 0x7FFF7FFF7FFF7FFFu;
  const uint64_t any = (((failed & Low15) + Low15) | failed) & ~Low15;  // bit 15 of each record's bits
  // Bits 0, 16, 32 and 48 moved side by side to 56 to 59 (the other products fall below or out).
  constexpr uint64_t Gather = (uint64_t(1) << 56) | (uint64_t(1) << 41) | (uint64_t(1) << 26) | (1u << 11);
  const uint32_t records = uint32_t(((any >> 15) * Gather) >> 56);
  const uint32_t bytes = ((records * 0x00204081u) & 0x01010101u) * bit;  // a record's bit to its byte
  uint32_t four;
  std::memcpy(&four, marks, sizeof four);
  four |= bytes;
  std::memcpy(marks, &four, sizeof four);
}

// The failed bytes of two records' sixteen bytes, stride apart: 32 bits,
// the first record's lowest.
__attribute__((target("avx2"))) unsigned NumberPairFailures(const unsigned char* from, uint32_t stride,
                                                            __m256i kept, __m256i keptAfterFirst) {
  const __m256i bytes =
      _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from))),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + stride)), 1);
  const __m256i blanks = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(' '));
  // As NumberOrBlankBytes: "-" moved to the lowest signed byte, "/" left out.
  const __m256i moved = _mm256_add_epi8(bytes, _mm256_set1_epi8(char(0x80 - '-')));
  const __m256i numberRange = _mm256_cmpgt_epi8(_mm256_set1_epi8(char(-0x80 + ('9' - '-') + 1)), moved);
  const __m256i numbers = _mm256_andnot_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('/')), numberRange);
  const __m256i unknown = _mm256_andnot_si256(_mm256_or_si256(blanks, numbers), kept);
  // Each record's bytes one place on, within its own half.
  const __m256i afterNumber = _mm256_and_si256(_mm256_slli_si256(numbers, 1), keptAfterFirst);
  return unsigned(_mm256_movemask_epi8(_mm256_or_si256(unknown, _mm256_and_si256(blanks, afterNumber))));
}

}  // namespace

__attribute__((target("avx2"))) void MarkNumberEndsAvx2(const unsigned char* from, unsigned skipped,
                                                        int64_t count, uint32_t stride, unsigned char bit,
                                                        unsigned char* marks) {
  const __m256i place = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                         0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m256i kept = _mm256_cmpgt_epi8(place, _mm256_set1_epi8(char(int(skipped) - 1)));
  const __m256i keptAfterFirst = _mm256_cmpgt_epi8(place, _mm256_set1_epi8(char(skipped)));
  int64_t i = 0;
  for (; i + 4 <= count; i += 4, from += 4 * stride) {
    const uint64_t failed =
        NumberPairFailures(from, stride, kept, keptAfterFirst) |
        uint64_t(NumberPairFailures(from + 2 * stride, stride, kept, keptAfterFirst)) << 32;
    MarkFailedQuad(failed, bit, marks + i);
  }
  MarkNumberEndsSse2(from, skipped, count - i, stride, bit, marks + i);
}
#else
void MarkNumberEndsAvx2(const unsigned char* from, unsigned skipped, int64_t count, uint32_t stride,
                        unsigned char bit, unsigned char* marks) {
  MarkNumberEndsSse2(from, skipped, count, stride, bit, marks);
}
#endif

// ---------------------------------------------------------------- the choice

namespace {

typedef void (*MarkDatesForm)(const unsigned char*, int64_t, uint32_t, unsigned char, unsigned char*);
typedef void (*MarkNumberEndsForm)(const unsigned char*, unsigned, int64_t, uint32_t, unsigned char,
                                   unsigned char*);

// The forms of the kernels that take many records at once, of one width.
struct MarkingForms {
  KernelWidth width;
  MarkDatesForm dates;
  MarkNumberEndsForm numberEnds;
};

// The widest the build and the machine run.
KernelWidth WidestRunning() {
#if defined(TALVOR_SCALAR)
  return KernelsPlain;
#elif defined(TALVOR_AVX2_KERNELS)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? KernelsWidest : KernelsSixteen;
#else
  return KernelsSixteen;
#endif
}

MarkingForms FormsOfWidth(KernelWidth width) {
  if (width > WidestRunning()) width = WidestRunning();
  switch (width) {
    case KernelsWidest: return {width, MarkDatesAvx2, MarkNumberEndsAvx2};
    case KernelsSixteen: return {width, MarkDatesSse2, MarkNumberEndsSse2};
    default: return {KernelsPlain, MarkDatesReference, MarkNumberEndsReference};
  }
}

MarkingForms Chosen = FormsOfWidth(KernelsWidest);  // chosen at start-up; UseKernelWidth changes it

// Records a checked build gives a form and the reference at a time.
constexpr int64_t CheckedRecords = 256;

}  // namespace

void UseKernelWidth(KernelWidth width) { Chosen = FormsOfWidth(width); }

KernelWidth KernelWidthInUse() { return Chosen.width; }

void MarkDates(const unsigned char* dates, int64_t count, uint32_t stride, unsigned char bit,
               unsigned char* marks) {
  if constexpr (!KernelsChecked) {
    Chosen.dates(dates, count, stride, bit, marks);
  } else {
    for (int64_t start = 0; start < count; start += CheckedRecords) {
      const int64_t n = count - start < CheckedRecords ? count - start : CheckedRecords;
      unsigned char expected[CheckedRecords];
      std::memcpy(expected, marks + start, size_t(n));
      MarkDatesReference(dates + start * stride, n, stride, bit, expected);
      Chosen.dates(dates + start * stride, n, stride, bit, marks + start);
      CheckKernel(std::memcmp(expected, marks + start, size_t(n)) == 0, "MarkDates");
    }
  }
}

void MarkNumberEnds(const unsigned char* from, unsigned skipped, int64_t count, uint32_t stride,
                    unsigned char bit, unsigned char* marks) {
  if constexpr (!KernelsChecked) {
    Chosen.numberEnds(from, skipped, count, stride, bit, marks);
  } else {
    for (int64_t start = 0; start < count; start += CheckedRecords) {
      const int64_t n = count - start < CheckedRecords ? count - start : CheckedRecords;
      unsigned char expected[CheckedRecords];
      std::memcpy(expected, marks + start, size_t(n));
      MarkNumberEndsReference(from + start * stride, skipped, n, stride, bit, expected);
      Chosen.numberEnds(from + start * stride, skipped, n, stride, bit, marks + start);
      CheckKernel(std::memcmp(expected, marks + start, size_t(n)) == 0, "MarkNumberEnds");
    }
  }
}

// ---------------------------------------------------------------- searches

bool HoldsZeroOrLineFeedReference(const unsigned char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (bytes[i] == 0 || bytes[i] == '\n') return true;
  return false;
}

int64_t FindNonZeroReference(const unsigned char* bytes, int64_t from, int64_t end) {
  while (from < end && bytes[from] == 0) ++from;
  return from;
}

const unsigned char* FindZeroOrFirstReference(const unsigned char* from, const unsigned char* end,
                                              unsigned char first) {
  while (from < end && *from != 0 && CapitalOf(*from) != first) ++from;
  return from;
}

namespace {

// The same search's byte in small letters, where it is a capital.
unsigned char SmallOf(unsigned char first) { return first >= 'A' && first <= 'Z' ? first + 32 : first; }

// 80h in the first byte of the word that is zero (lowest first), perhaps
// in later ones too; 0 when none is.
uint64_t FirstZeroByte(uint64_t word) { return (word - EightBytes(1)) & ~word & EightBytes(0x80); }

// 80h in the first byte of the word that is zero, first or lower (and
// perhaps in later ones); 0 when none is.
uint64_t FirstStop(uint64_t word, unsigned char first, unsigned char lower) {
  return FirstZeroByte(word) | FirstZeroByte(word ^ EightBytes(first)) | FirstZeroByte(word ^ EightBytes(lower));
}

// A bit for each of the sixteen bytes at from that is zero, first or
// lower, the first byte's lowest.
unsigned StopBits(const unsigned char* from, unsigned char first, unsigned char lower) {
  SixteenBytes v = LoadSixteen(from);
  return SixteenMask(SixteenBytes(v == 0) | SixteenBytes(v == first) | SixteenBytes(v == lower));
}

// Texts of 8 to 16 bytes, eight at a time, the last eight ending at end.
const unsigned char* FindZeroOrFirstByWords(const unsigned char* from, const unsigned char* end,
                                            unsigned char first, unsigned char lower) {
  for (; end - from > 8; from += 8) {
    uint64_t found = FirstStop(WordAt(from), first, lower);
    if (found != 0) return from + std::countr_zero(found) / 8;
  }
  // The bytes before from in the last eight were looked at already.
  const unsigned char* start = end - 8;
  uint64_t found = FirstStop(WordAt(start), first, lower) & (~uint64_t(0) << (8 * (from - start)));
  return found != 0 ? start + std::countr_zero(found) / 8 : end;
}

}  // namespace

const unsigned char* FindZeroOrFirstByVectors(const unsigned char* from, const unsigned char* end,
                                              unsigned char first) {
  const unsigned char lower = SmallOf(first);
  if (end - from < 8) {
    while (from < end && *from != 0 && *from != first && *from != lower) ++from;
    return from;
  }
  if (end - from < ptrdiff_t(SixteenStep)) return FindZeroOrFirstByWords(from, end, first, lower);
  for (; end - from > ptrdiff_t(SixteenStep); from += SixteenStep) {
    unsigned found = StopBits(from, first, lower);
    if (found != 0) return from + std::countr_zero(found);
  }
  const unsigned char* start = end - SixteenStep;
  unsigned found = StopBits(start, first, lower) & (~0u << (from - start));
  return found != 0 ? start + std::countr_zero(found) : end;
}

TextProbe ProbeOfText(const unsigned char* text, size_t count) {
  const unsigned char first = CapitalOf(text[0]), last = CapitalOf(text[count - 1]);
  auto fold = [](unsigned char c) { return SixteenOf(c >= 'A' && c <= 'Z' ? 0x20 : 0); };
  return {fold(first), SixteenOf(SmallOf(first)), fold(last), SixteenOf(SmallOf(last)), first, last,
          uint32_t(count - 1)};
}

namespace {

// Whether a field of inside bytes has a place where the probe's two bytes stand.
bool FieldMayHoldText(const TextProbe& probe, const unsigned char* field, uint32_t inside) {
  for (uint32_t p = 0; p + probe.gap < inside; ++p)
    if (CapitalOf(field[p]) == probe.firstByte && CapitalOf(field[p + probe.gap]) == probe.lastByte) return true;
  return false;
}

// FFh for each of the sixteen places from at where the probe's two bytes stand.
SixteenBytes PlacesOfProbe(const TextProbe& probe, const unsigned char* at) {
  return SixteenBytes((LoadSixteen(at) | probe.firstFold) == probe.first) &
         SixteenBytes((LoadSixteen(at + probe.gap) | probe.lastFold) == probe.last);
}

// The same for a field of at least sixteen places: the loads overlap at
// the field's end, and one mask serves them all, as a place is rare.
bool ManyPlacesMayHoldText(const TextProbe& probe, const unsigned char* field, uint32_t places) {
  SixteenBytes found = PlacesOfProbe(probe, field + places - SixteenStep);
  for (uint32_t k = 0; k + SixteenStep < places; k += SixteenStep) found |= PlacesOfProbe(probe, field + k);
  return SixteenMask(found) != 0;
}

}  // namespace

int64_t FieldsWithoutTextReference(const TextProbe& probe, const unsigned char* field, int64_t most,
                                   uint32_t stride, uint32_t inside) {
  int64_t passed = 0;
  while (passed < most && !FieldMayHoldText(probe, field, inside)) {
    ++passed;
    field += stride;
  }
  return passed;
}

int64_t FieldsWithoutTextByVectors(const TextProbe& probe, const unsigned char* field, int64_t most,
                                   uint32_t stride, uint32_t inside, const unsigned char* end) {
  if (inside <= probe.gap) return most;  // too short to hold the text at all
  const uint32_t places = inside - probe.gap;
  int64_t passed = 0;
  if (places >= SixteenStep) {
    while (passed < most && !ManyPlacesMayHoldText(probe, field, places)) {
      ++passed;
      field += stride;
    }
    return passed;
  }
  // Fewer places: the loads take bytes after the field, which must lie before end.
  const unsigned kept = (1u << places) - 1;
  for (; passed < most; ++passed, field += stride) {
    if (end - field < ptrdiff_t(probe.gap + SixteenStep)) {
      if (FieldMayHoldText(probe, field, inside)) break;
    } else if ((SixteenMask(PlacesOfProbe(probe, field)) & kept) != 0) {
      break;
    }
  }
  return passed;
}
