// The shared scratch text that screen texts are formatted into.
#include "console/scratch.h"

#include <cstdarg>
#include <cstdio>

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
}  // namespace

const char* FormatCountText(CountText* count, uint32_t value, int width) {
  if (count->digits > 0 && count->width == width && value >= count->value &&
      value - count->value <= CountUpReach &&
      AddToDigits(count->text, count->digits, value - count->value)) {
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
