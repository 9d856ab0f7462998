// Whole 80x25 screens compared with files of tests/data/screens: every
// cell's character and attribute.  A screen file holds 25 rows of the
// characters (as UTF-8), a line "--", then 25 rows of the attributes as two
// hex digits a cell.  With TALVOR_UPDATE_SCREENS=1 in the environment the
// file is written from the screen instead, to be read over before it is
// committed.  The directory on the main screen's directory line (columns
// 22-76 of row 19) is a temporary one that differs from run to run: it is
// written as "<directory>".
#pragma once
#include <string>

#include "support/harness.h"

// The screen in the file's form.
std::string ScreenFileText(const ScreenShot& shot);
// "" when the screen equals the named file, else which rows differ.
std::string CompareWithScreenFile(const ScreenShot& shot, const std::string& name);
