// The shared scratch text: screen texts are formatted into it and short
// entries typed into it; nobody keeps data in it across calls.
#pragma once

constexpr int ScratchTextSize = 86;

/* console/scratch.cpp */
extern char ScratchText[ScratchTextSize];  // formatted or typed text, NUL-terminated

// snprintf into ScratchText; returns ScratchText.
const char* FormatScratch(const char* format, ...) __attribute__((format(printf, 1, 2)));
