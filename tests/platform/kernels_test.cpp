// The byte kernels: each reference against the rule written out here, and
// each fast form against its reference, for every byte value at every
// place of the texts and, for the forms that take several records at
// once, in every lane.
#include "platform/kernels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/byterules.h"

namespace {

const unsigned char* Bytes(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// Every text with each byte value at each place in turn.
std::vector<std::string> EveryByteAtEveryPlace(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  for (const std::string& text : texts)
    for (int byte = 0; byte < 256; ++byte)
      for (size_t at = 0; at < text.size(); ++at) {
        out.push_back(text);
        out.back()[at] = char(byte);
      }
  return out;
}

// Every month and day of a common year, a leap year and year 0.
std::vector<std::string> EveryMonthAndDay() {
  std::vector<std::string> out;
  for (const char* year : {"2026", "2000", "1900", "0000"})
    for (int monthDay = 0; monthDay < 10000; ++monthDay) {
      char text[9];
      std::snprintf(text, sizeof text, "%s%04d", year, monthDay);
      out.push_back(text);
    }
  return out;
}

// Both ways of gathering the mask agree with a byte-by-byte rule, for every
// byte value at every place and for mixed patterns.
TEST(SixteenBytes, MasksAgreeWithTheBytes) {
  unsigned char bytes[16];
  uint32_t seed = 12345;
  for (int round = 0; round < 4096 + 256 * 16; ++round) {
    if (round < 256 * 16) {
      std::memset(bytes, 'A', sizeof bytes);
      bytes[round % 16] = static_cast<unsigned char>(round / 16);
    } else {
      for (unsigned char& b : bytes) b = static_cast<unsigned char>((seed = seed * 1103515245u + 12345u) >> 24);
    }
    for (unsigned char c : {static_cast<unsigned char>(0), static_cast<unsigned char>('A'), bytes[3]}) {
      SixteenBytes marks = SixteenBytes(LoadSixteen(bytes) == SixteenOf(c));
      unsigned expected = 0;
      for (int i = 0; i < 16; ++i)
        if (bytes[i] == c) expected |= 1u << i;
      ASSERT_EQ(SixteenMask(marks), expected) << "round " << round;
      ASSERT_EQ(SixteenMaskByWords(marks), expected) << "round " << round;
    }
  }
}

TEST(DateKernel, Cases) {
  struct Case { const char* text; bool valid; };
  const Case dates[] = {{"        ", true},  {"19891225", true},  {"00000000", true},
                        {"20231399", false}, {"20991345", false}, {"20260431", false},
                        {"20260430", true},  {"20270229", false}, {"20280229", true},
                        {"19000229", false}, {"20000229", true},  {"20261200", false},
                        {"00001225", false}, {"1989-1-2", false}, {"1989122 ", false},
                        {" 1989122", false}};
  for (const Case& c : dates) {
    EXPECT_EQ(CheckDateReference(reinterpret_cast<const unsigned char*>(c.text)), c.valid) << c.text;
    EXPECT_EQ(CheckDate(reinterpret_cast<const unsigned char*>(c.text)), c.valid) << c.text;
  }
  const unsigned char zeros[8] = {};
  EXPECT_FALSE(CheckDate(zeros));
  EXPECT_EQ(DaysInMonth(2000, 2), 29u);
  EXPECT_EQ(DaysInMonth(1900, 2), 28u);
  EXPECT_EQ(DaysInMonth(2026, 12), 31u);
}

// The reference against the rule, and the test without the calendar never
// calls a date valid that the reference does not.
TEST(DateKernel, EveryByteAtEveryPlaceAndEveryDayAgreeWithTheRule) {
  std::vector<std::string> texts = EveryByteAtEveryPlace({"20000229", "19991231", "        ", "00000000", "20261130"});
  for (const std::string& t : EveryMonthAndDay()) texts.push_back(t);
  for (const std::string& t : texts) {
    const bool expected = DateRule(Bytes(t));
    ASSERT_EQ(CheckDateReference(Bytes(t)), expected) << "[" << t << "]";
    ASSERT_TRUE(!DateSurelyValid(Bytes(t)) || expected) << "[" << t << "]";
    ASSERT_EQ(CheckDate(Bytes(t)), expected) << "[" << t << "]";
  }
}

TEST(NumberKernel, Cases) {
  struct Case { const char* text; bool valid; };
  const Case cases[] = {
      {"    ", true},   {"  12", true},   {" 12.50", true}, {"-3", true},     {"1-2.3.", true},
      {"12  ", false},  {"1 2", false},   {"1,234", false}, {"+12", false},   {"1e5", false},
      {" \x80" "1", false}, {"", true},
  };
  for (const Case& c : cases) {
    const auto text = reinterpret_cast<const unsigned char*>(c.text);
    EXPECT_EQ(CheckNumberReference(text, std::strlen(c.text)), c.valid) << "[" << c.text << "]";
    EXPECT_EQ(CheckNumberByVectors(text, std::strlen(c.text)), c.valid) << "[" << c.text << "]";
  }
}

// Every byte value at every place of numbers of every way of reading them
// (bytes, two words, masks of sixteen, words), and mixed texts of every
// length up to 34.
TEST(NumberKernel, EveryByteAtEveryPlaceAgreesWithTheRule) {
  std::vector<std::string> texts = EveryByteAtEveryPlace(
      {"7", "   -1.5", "12345678", "  123456", "       123.45", "-1234567890123456", "                 0",
       std::string(60, ' ') + "1234", std::string(66, ' ') + "-1.5"});
  const unsigned char alphabet[] = {' ', '0', '9', '.', '-', '/', ':', '+', 0, 0xB0, 0xA0, 0xAD};
  unsigned seed = 12345;
  for (int round = 0; round < 100000; ++round) {
    size_t count = round % 34;
    size_t blanks = count == 0 ? 0 : (seed >> 8) % (count + 1);
    std::string text(count, ' ');
    for (size_t i = 0; i < count; ++i) {
      seed = seed * 1103515245 + 12345;
      text[i] = char(i < blanks ? ' ' : alphabet[1 + (seed >> 16) % 4]);
      if ((seed >> 24) % 7 == 0) text[i] = char(alphabet[(seed >> 4) % sizeof alphabet]);
    }
    texts.push_back(text);
  }
  int valid = 0;
  for (const std::string& t : texts) {
    const bool expected = NumberRule(Bytes(t), t.size());
    valid += expected;
    ASSERT_EQ(CheckNumberReference(Bytes(t), t.size()), expected) << "[" << t << "]";
    ASSERT_EQ(CheckNumberByVectors(Bytes(t), t.size()), expected) << "[" << t << "]";
    if (t.size() >= 8 && t.size() <= 16) {
      ASSERT_EQ(NumberPairValid(Bytes(t), t.size()), expected) << "[" << t << "]";
    }
  }
  EXPECT_GT(valid, 10000);
}

typedef void (*MarkDatesForm)(const unsigned char*, int64_t, uint32_t, unsigned char, unsigned char*);
typedef void (*MarkNumberEndsForm)(const unsigned char*, unsigned, int64_t, uint32_t, unsigned char,
                                   unsigned char*);

// Records of stride bytes, each holding one text at place; every group of
// four texts comes four times, each text once in every lane of a group.
std::string RecordsInEveryLane(std::vector<std::string> texts, size_t stride, size_t place, size_t* count) {
  while (texts.size() % 4 != 0) texts.push_back(texts[0]);
  std::string records;
  for (size_t block = 0; block < texts.size(); block += 4)
    for (size_t row = 0; row < 4; ++row)
      for (size_t lane = 0; lane < 4; ++lane) {
        std::string record(stride, '9');
        record.replace(place, texts[block + (lane + row) % 4].size(), texts[block + (lane + row) % 4]);
        records += record;
      }
  records += std::string(stride, ' ');  // a last record past the whole groups
  *count = records.size() / stride;
  return records + std::string(32, '9');  // loads may pass the last record
}

// Marks already set stay, and the form's bit is set where the reference sets it.
TEST(DateKernel, EveryFormMarksAsTheReferenceInEveryLane) {
  std::vector<std::string> texts = EveryByteAtEveryPlace({"19991231", "        ", "20000229", "20261115"});
  for (const std::string& t : EveryMonthAndDay()) texts.push_back(t);
  const MarkDatesForm forms[] = {MarkDatesByWords, MarkDatesSse2, MarkDatesAvx2, MarkDates};
  const bool wide = (UseKernelWidth(KernelsWidest), KernelWidthInUse() == KernelsWidest);
  for (size_t stride : {9u, 14u, 70u}) {
    size_t count = 0;
    const std::string records = RecordsInEveryLane(texts, stride, stride - 9, &count);
    std::vector<unsigned char> expected(count), marks(count);
    for (size_t i = 0; i < count; ++i) expected[i] = marks[i] = (i % 3 == 0) ? 0x40 : 0;
    MarkDatesReference(Bytes(records) + stride - 9, int64_t(count), uint32_t(stride), 2, expected.data());
    for (size_t i = 0; i < count; ++i)
      ASSERT_EQ((expected[i] & 2) != 0, !DateRule(Bytes(records) + i * stride + stride - 9)) << i;
    for (size_t f = 0; f < std::size(forms); ++f) {
      if (forms[f] == MarkDatesAvx2 && !wide) continue;
      std::vector<unsigned char> got = marks;
      forms[f](Bytes(records) + stride - 9, int64_t(count), uint32_t(stride), 2, got.data());
      ASSERT_EQ(got, expected) << "form " << f << ", stride " << stride;
    }
  }
}

TEST(NumberKernel, EveryFormMarksTheEndsAsTheReferenceInEveryLane) {
  const MarkNumberEndsForm forms[] = {MarkNumberEndsSse2, MarkNumberEndsAvx2, MarkNumberEnds};
  const bool wide = (UseKernelWidth(KernelsWidest), KernelWidthInUse() == KernelsWidest);
  for (unsigned skipped : {0u, 1u, 6u, 11u, 15u}) {
    const size_t length = 16 - skipped;
    const std::string valid = std::string(length / 2, ' ') + std::string(length - length / 2, '7');
    std::vector<std::string> texts = EveryByteAtEveryPlace({valid, std::string(length, '1')});
    const size_t stride = 20;
    size_t count = 0;
    const std::string records = RecordsInEveryLane(texts, stride, 3 + skipped, &count);
    std::vector<unsigned char> expected(count, 0);
    MarkNumberEndsReference(Bytes(records) + 3, skipped, int64_t(count), uint32_t(stride), 4, expected.data());
    for (size_t i = 0; i + 1 < count; ++i)
      ASSERT_EQ(expected[i] != 0, !NumberRule(Bytes(records) + i * stride + 3 + skipped, length)) << i;
    for (size_t f = 0; f < std::size(forms); ++f) {
      if (forms[f] == MarkNumberEndsAvx2 && !wide) continue;
      std::vector<unsigned char> got(count, 0);
      forms[f](Bytes(records) + 3, skipped, int64_t(count), uint32_t(stride), 4, got.data());
      ASSERT_EQ(got, expected) << "form " << f << ", skipped " << skipped;
    }
  }
}

TEST(KernelWidth, TheChoiceKeepsToWhatTheMachineRuns) {
  UseKernelWidth(KernelsPlain);
  EXPECT_EQ(KernelWidthInUse(), KernelsPlain);
  UseKernelWidth(KernelsWidest);
#if defined(TALVOR_SCALAR)
  EXPECT_EQ(KernelWidthInUse(), KernelsPlain);
#else
  EXPECT_NE(KernelWidthInUse(), KernelsPlain);
#endif
}

// Every byte value at every place of texts of several lengths.
TEST(SearchKernels, ZeroOrLineFeedAndNonZeroFoundWhereverTheyAre) {
  for (size_t length : {1u, 7u, 15u, 16u, 17u, 31u, 32u, 70u}) {
    for (size_t at = 0; at < length; ++at) {
      for (int byte = 0; byte < 256; ++byte) {
        std::string text(length, 'a');
        text[at] = char(byte);
        const bool expected = byte == 0 || byte == '\n';
        ASSERT_EQ(HoldsZeroOrLineFeedReference(Bytes(text), length), expected) << length << " " << at;
        ASSERT_EQ(HoldsZeroOrLineFeed(Bytes(text), length), expected) << length << " " << at << " " << byte;
        std::string zeros(length + 16, '\0');
        zeros[at] = char(byte);
        for (int64_t from : {int64_t(0), int64_t(at), int64_t(at + 1)}) {
          const int64_t nonZero = byte != 0 && from <= int64_t(at) ? int64_t(at) : int64_t(length);
          ASSERT_EQ(FindNonZeroReference(Bytes(zeros), from, int64_t(length)), nonZero);
          ASSERT_EQ(FindNonZero(Bytes(zeros), from, int64_t(length)), nonZero) << length << " " << at;
        }
      }
    }
  }
  const unsigned char after[] = {'a', 'b', 0, '\n'};
  EXPECT_FALSE(HoldsZeroOrLineFeed(after, 2)) << "only the bytes counted are looked at";
}

// The first zero byte or the byte in either case, from every start, for
// every byte value at every place.
TEST(SearchKernels, ZeroOrFirstFoundWhereverItIs) {
  for (unsigned char first : {static_cast<unsigned char>('N'), static_cast<unsigned char>('5'),
                              static_cast<unsigned char>(0xC4)}) {
    for (size_t length : {1u, 5u, 8u, 12u, 16u, 17u, 30u, 40u}) {
      for (size_t at = 0; at < length; ++at) {
        for (int byte = 0; byte < 256; ++byte) {
          std::string text(length, 'a');
          text[at] = char(byte);
          for (size_t from : {size_t(0), at, length - 1}) {
            const unsigned char* start = Bytes(text) + from;
            const unsigned char* end = Bytes(text) + length;
            const bool stops = byte == 0 || CapitalOf(static_cast<unsigned char>(byte)) == first;
            const unsigned char* expected = stops && from <= at ? Bytes(text) + at : end;
            ASSERT_EQ(FindZeroOrFirstReference(start, end, first), expected);
            ASSERT_EQ(FindZeroOrFirstByVectors(start, end, first), expected)
                << int(first) << " " << length << " " << at << " " << byte << " from " << from;
          }
        }
      }
    }
  }
}

// Fields that may hold a text by its first and last bytes: every byte value
// at every place of fields around one place of the text, for texts of
// one byte to longer than the field, in fields shorter and longer than
// sixteen bytes, as the first record of a run and as its last (whose loads
// may not pass the run's end).
TEST(SearchKernels, FieldsWithoutTextAsTheReferenceForEveryByteAtEveryPlace) {
  const std::string needles[] = {"N", "NA", "NAME0999995", "ZZ-THE-LAST-ONE", std::string(20, 'Q'), "5%"};
  for (const std::string& needle : needles) {
    const TextProbe probe = ProbeOfText(Bytes(needle), needle.size());
    for (uint32_t inside : {1u, 5u, 11u, 16u, 20u, 30u, 40u}) {
      const uint32_t stride = inside + 3;
      for (size_t at = 0; at < inside; ++at) {
        for (int byte = 0; byte < 256; ++byte) {
          std::string field(inside, 'x');
          if (needle.size() <= inside) field.replace(inside - needle.size(), needle.size(), std::string(needle.size(), 'y'));
          field[at] = char(byte);
          // Three records: two plain, then the one with the byte; the run ends after it.
          std::string run = std::string(stride, 'x') + std::string(stride, 'x') + field + "xxx";
          const int64_t expected = FieldsWithoutTextReference(probe, Bytes(run), 3, stride, inside);
          const unsigned char* end = Bytes(run) + run.size();
          ASSERT_EQ(FieldsWithoutTextByVectors(probe, Bytes(run), 3, stride, inside, end), expected)
              << needle << " " << inside << " " << at << " " << byte;
          // The reference against the rule: a place with both bytes, in either case.
          bool holds = false;
          for (size_t p = 0; p + needle.size() <= inside; ++p)
            holds = holds || (CapitalOf(Bytes(field)[p]) == CapitalOf(Bytes(needle)[0]) &&
                              CapitalOf(Bytes(field)[p + needle.size() - 1]) == CapitalOf(Bytes(needle)[needle.size() - 1]));
          ASSERT_EQ(expected, holds ? 2 : 3);
        }
      }
    }
  }
}

TEST(CopyKernels, ShortCopiesAndBlanksWriteExactlyTheirBytes) {
  for (uint32_t count = 0; count <= 200; ++count) {
    std::string from(count, 'a'), to(count + 32, '.');
    for (uint32_t i = 0; i < count; ++i) from[i] = char('A' + i % 26);
    std::string blanks = to;
    CopyShort(reinterpret_cast<unsigned char*>(to.data()) + 16, Bytes(from), count);
    FillBlanks(reinterpret_cast<unsigned char*>(blanks.data()) + 16, count);
    ASSERT_EQ(to, std::string(16, '.') + from + std::string(16, '.')) << count;
    ASSERT_EQ(blanks, std::string(16, '.') + std::string(count, ' ') + std::string(16, '.')) << count;
  }
}

}  // namespace
