// The main screen's fixed layout and the operations that draw its parts.
#pragma once

void DrawMainScreen();
void DrawTableLabels();
void DrawMemLabels();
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
void ShowHeaderValues();
void ShowFieldCount();
void DrawFieldPane(int firstSlot);
void DrawFieldRow(int slot, int paneRow, unsigned colour);
// Writes one of the 78-character help lines at column 1 of a row 21-23.
void WriteHelpLine(int row, unsigned colour, const char* text);
