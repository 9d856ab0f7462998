// The shared scratch text that screen texts are formatted into.
#include "console/scratch.h"

#include <cstdarg>
#include <cstdio>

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
  char digits[10];
  int n = 0;
  do {
    digits[sizeof digits - 1 - n++] = char('0' + value % 10);
    value /= 10;
  } while (value != 0);
  int used = 0;
  for (; used < n; ++used) ScratchText[used] = digits[sizeof digits - n + used];
  for (; used < width && used < ScratchTextSize - 1; ++used) ScratchText[used] = ' ';
  ScratchText[used] = '\0';
  return ScratchText;
}
