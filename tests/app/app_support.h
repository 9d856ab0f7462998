// Shared helpers of the program-level tests: a colour file whose slots all
// differ, file dates, and directories of many small tables.
#pragma once
#include <ctime>
#include <cstdio>
#include <cstring>
#include <string>
#include <utime.h>

#include "colours/colours.h"
#include "support/harness.h"

// The attribute every slot has under DistinctColourFile: green background,
// foreground = slot number, so each slot can be told from the others.
inline unsigned SlotColour(ColourSlot slot) { return 0x20u + static_cast<unsigned>(slot); }

// A TALVOR.CLR giving slot i the attribute SlotColour(i).
inline std::string DistinctColourFile() {
  std::string text;
  char line[16];
  for (int i = 0; i < ColourSlotCount; i++) {
    snprintf(line, sizeof line, "%3u\r\n", SlotColour(static_cast<ColourSlot>(i)));
    text += line;
  }
  return text + " 80\r\n";
}

// True when two screens show the same characters in the same attributes
// (a hidden cursor may stand anywhere).
inline bool SameCells(const ScreenShot& a, const ScreenShot& b) {
  return std::memcmp(a.cells, b.cells, sizeof a.cells) == 0;
}

// Sets a file's modification time to noon local time of a day.
inline void SetFileDate(const std::string& path, int year, int month, int day) {
  std::tm when = {};
  when.tm_year = year - 1900;
  when.tm_mon = month - 1;
  when.tm_mday = day;
  when.tm_hour = 12;
  when.tm_isdst = -1;
  utimbuf times = {mktime(&when), mktime(&when)};
  utime(path.c_str(), &times);
}

// A one-field table, small enough to make by the dozen.
inline std::string SmallTable() { return MakeTable({"NAME,C,8"}, {{"X"}}); }

// Tables F00.DBF, F01.DBF, ... and the distinct colour file.
inline void MakeNumberedTables(TempDir& dir, int count) {
  char name[16];
  for (int i = 0; i < count; i++) {
    snprintf(name, sizeof name, "F%02d.DBF", i);
    dir.Write(name, SmallTable());
  }
  dir.Write("TALVOR.CLR", DistinctColourFile());
}

// The name shown on a file-list pane row (columns 47-58), blanks trimmed.
inline std::string PaneName(const ScreenShot& shot, int paneRow) {
  std::string name = shot.Text(47, 7 + paneRow, 12);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// The pane row (0-10) drawn in the highlighted colour, or -1 (-2 for several).
inline int HighlightedPaneRow(const ScreenShot& shot) {
  int found = -1;
  for (int row = 0; row < 11; row++) {
    if (shot.Attribute(47, 7 + row) != SlotColour(DbfFilesHighlighted)) continue;
    found = found == -1 ? row : -2;
  }
  return found;
}
