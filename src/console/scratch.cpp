// The shared scratch text that screen texts are formatted into.
#include "console/scratch.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/decimal.h"

constinit char ScratchText[ScratchTextSize] = {};

// Formats into ScratchText, cut to fit and always terminated.
const char* FormatScratch(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int written = vsnprintf(ScratchText, sizeof ScratchText, format, arguments);
  va_end(arguments);
  if (written < 0) ScratchText[0] = '\0';
  return ScratchText;
}

const char* FormatScratchCount(uint32_t value, int width) {
  int used = PutDecimal(value, ScratchText);
  for (; used < width && used < ScratchTextSize - 1; ++used) ScratchText[used] = ' ';
  ScratchText[used] = '\0';
  return ScratchText;
}

namespace {
// How far above the last number a new one is still counted up: a carry
// through every digit costs no more than dividing the number out.
constexpr uint32_t CountUpReach = 1000;

// The three digits of each number below 1000.
struct DigitTriples {
  char digits[1000][3];
};
constexpr DigitTriples MakeDigitTriples() {
  DigitTriples triples = {};
  for (int i = 0; i < 1000; ++i) {
    triples.digits[i][0] = char('0' + i / 100);
    triples.digits[i][1] = char('0' + i / 10 % 10);
    triples.digits[i][2] = char('0' + i % 10);
  }
  return triples;
}
constexpr DigitTriples Triples = MakeDigitTriples();

// Adds step to the digits; false when the sum needs one digit more.
bool AddToDigits(char* digits, int count, uint32_t step) {
  for (int i = count - 1; step != 0; --i) {
    if (i < 0) return false;
    uint32_t digit = uint32_t(digits[i] - '0') + step % 10;
    step /= 10;
    if (digit >= 10) {
      digit -= 10;
      ++step;
    }
    digits[i] = char('0' + digit);
  }
  return true;
}

// Adds step (up to CountUpReach) to the number the text shows: its last
// three digits are put whole, and only a carry out of them goes further.
bool CountUp(CountText* count, uint32_t step) {
  if (count->digits < 3) return AddToDigits(count->text, count->digits, step);
  char* last = count->text + count->digits - 3;
  const uint32_t low = count->value % 1000 + step;
  std::memcpy(last, Triples.digits[low % 1000], 3);
  return low < 1000 || AddToDigits(count->text, count->digits - 3, 1);
}
}  // namespace

const char* FormatCountText(CountText* count, uint32_t value, int width) {
  if (count->digits > 0 && count->width == width && value >= count->value &&
      value - count->value <= CountUpReach && CountUp(count, value - count->value)) {
    count->value = value;
    return count->text;
  }
  int used = PutDecimal(value, count->text);
  count->digits = used;
  for (; used < width && used < ScratchTextSize - 1; ++used) count->text[used] = ' ';
  count->text[used] = '\0';
  count->value = value;
  count->width = width;
  return count->text;
}
