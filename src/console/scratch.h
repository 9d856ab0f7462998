// The shared scratch text: screen texts are formatted into it and short
// entries typed into it; nobody keeps data in it across calls.
#pragma once
#include <cstdint>

#include "platform/decimal.h"

constexpr int ScratchTextSize = 86;

/* console/scratch.cpp */
extern char ScratchText[ScratchTextSize];  // formatted or typed text, NUL-terminated

// snprintf into ScratchText; returns ScratchText.
const char* FormatScratch(const char* format, ...) __attribute__((format(printf, 1, 2)));

// As FormatScratch("%-*lu", width, value) for a width of 0 to 20, without
// printf: a counter redrawn thousands of times a second.
const char* FormatScratchCount(uint32_t value, int width);

// A counter's text kept from one redraw to the next, its digits counted
// up from the last number's.  Zero-initialise it before the first use.
struct CountText {
  DecimalCounter counter;      // the number shown and its digits
  int width;                   // the width text was padded to
  char text[ScratchTextSize];  // digits, blanks up to the width, NUL
};

// The text FormatScratchCount(value, width) gives, made in count->text.
const char* FormatCountText(CountText* count, uint32_t value, int width);
