// Whole screens, characters and attributes, compared with the screens
// recorded in tests/data/screens.  A deliberate change is recorded again
// with TALVOR_RECORD_SCREENS=1 and reviewed in the diff of the files.
#pragma once
#include <string>

#include "support/harness.h"

// The screen as text: 25 rows of glyphs, the attribute legend, 25 rows of
// attribute letters, and the cursor.  The test directory's random part is
// written as XXXXXX so the directory line compares on every run.
std::string RenderScreen(const ScreenShot& shot, const std::string& directory);
// Compares a screen with its recording, or records it when asked to.
void ExpectRecordedScreen(const std::string& name, const ScreenShot& shot, const TempDir& dir);
