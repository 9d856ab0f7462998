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
