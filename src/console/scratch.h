// The shared scratch text: screen texts are formatted into it and short
// entries typed into it; nobody keeps data in it across calls.
#pragma once
#include <cstdint>

constexpr int ScratchTextSize = 86;

/* console/scratch.cpp */
extern char ScratchText[ScratchTextSize];  // formatted or typed text, NUL-terminated

// snprintf into ScratchText; returns ScratchText.
const char* FormatScratch(const char* format, ...) __attribute__((format(printf, 1, 2)));

// As FormatScratch("%-*lu", width, value) for a width of 0 to 20, without
// printf: a counter redrawn thousands of times a second.
const char* FormatScratchCount(uint32_t value, int width);

// A counter's text kept from one redraw to the next: a number a little
// above the last one is added to the digits already there instead of being
// divided out digit by digit.  Zero-initialise it before the first use.
struct CountText {
  uint32_t value;              // the number the text shows
  int digits;                  // its digit count; 0 while no text is made
  int width;                   // the width it was padded to
  char text[ScratchTextSize];  // digits, blanks up to the width, NUL
};

// The text FormatScratchCount(value, width) gives, made in count->text.
const char* FormatCountText(CountText* count, uint32_t value, int width);
