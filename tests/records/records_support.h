// Helpers for the record tests: fixtures, key scripts and the places on the
// browse screen that the tests read.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "support/harness.h"

// Browse rows are screen rows 8-16; the delete mark is in column 1.
constexpr int FirstBrowseRow = 8;
constexpr int LastBrowseRow = 16;

// A table of count records with NAME C 6 holding "R0001", "R0002", ...
inline std::string NumberedTable(int count) {
  std::vector<std::vector<std::string>> records;
  for (int i = 1; i <= count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "R%04d", i);
    records.push_back({name});
  }
  return MakeTable({"NAME,C,6"}, records);
}

// The record number a browse row shows for a NumberedTable, 0 for a blank row.
inline int RowRecord(const ScreenShot& shot, int row) {
  std::string text = shot.Text(3, row, 5);
  if (text[0] != 'R') return 0;
  return std::atoi(text.c_str() + 1);
}

// The browse row drawn in the highlighted colour (the cursor), or 0.
inline int CursorRow(const ScreenShot& shot, unsigned highlight) {
  for (int row = FirstBrowseRow; row <= LastBrowseRow; ++row) {
    if (shot.Attribute(1, row) == highlight) return row;
  }
  return 0;
}

// The number shown after "Current Record Number :".
inline int ShownRecordNumber(const ScreenShot& shot) {
  return std::atoi(shot.Text(26, 23, 7).c_str());
}

// Keys repeated.
inline std::string Repeat(const std::string& keys, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += keys;
  return out;
}

// The bytes of a file that differ from another, as offsets.
inline std::vector<size_t> ChangedOffsets(const std::string& before, const std::string& after) {
  std::vector<size_t> changed;
  for (size_t i = 0; i < before.size() || i < after.size(); ++i) {
    if (i >= before.size() || i >= after.size() || before[i] != after[i]) changed.push_back(i);
  }
  return changed;
}

// The default scheme's browse colours on a colour terminal.
constexpr unsigned BrowseAttribute = 79;           // white on red
constexpr unsigned BrowseHighlightAttribute = 49;  // blue on cyan

// Enters field-select mode on the only table, selects the fields of the
// given slots (0-based, in that order) and opens the browse window.
inline std::string OpenBrowse(const std::vector<int>& slots) {
  std::string keys = "B";
  int at = 0;
  for (int slot : slots) {
    while (at < slot) {
      keys += "{DOWN}";
      ++at;
    }
    while (at > slot) {
      keys += "{UP}";
      --at;
    }
    keys += "S";
  }
  return keys + "B";
}
