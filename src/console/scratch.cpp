// The shared scratch text that screen texts are formatted into.
#include "console/scratch.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/decimal.h"

// Turns values into screen text in two ways: two formatters overwrite one shared buffer, so a
// returned pointer holds its text only until the next such call, while the third keeps its text in
// the caller's struct.
constinit char ScratchText[ScratchTextSize] = {};

// Formats into ScratchText, cut to fit and always terminated.
const char* FormatScratch(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // No argument may point into ScratchText, which is overwritten while the arguments are read.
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

const char* FormatCountText(CountText* count, uint32_t value, int width) {
  const int before = count->counter.digits;
  const int digits = CountDecimalTo(&count->counter, value, nullptr);
  std::memcpy(count->text, count->counter.text, size_t(digits));
  // The old blanks and terminator still fit: at width 6, 100 to 101 returns here, but 99 to 100
  // pads again.
  if (digits == before && width == count->width) return count->text;
  int used = digits;
  for (; used < width && used < ScratchTextSize - 1; ++used) count->text[used] = ' ';
  count->text[used] = '\0';
  count->width = width;
  return count->text;
}
