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
