// The main screen's fixed layout and the operations that draw its parts.
#pragma once
#include "console/panels.h"

void DrawMainScreen();
void DrawFieldPaneHeading(unsigned colour);
void DrawFileListHeading(unsigned colour);
void ShowFirstMenu();
void ShowSecondMenu();
void ShowEditHelp();
void ShowValidationHelp();
void ShowIndexHelp();
// Row 19: the last 55 characters of CurrentDirectoryText.
void DrawDirectoryLine();
void BlankHelpRows();
