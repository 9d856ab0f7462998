// Scripted keys and screen reading for the console tests, which call the
// console operations in-process on the headless terminal.
#pragma once
#include <string>
#include <vector>

#include "console/screen.h"
#include "console/windows.h"
#include "platform/headless.h"

namespace console_test {

inline KeyPress Char(unsigned char character) { return {character, 0}; }
inline KeyPress Scan(unsigned char scan) { return {0, scan}; }
inline const KeyPress Enter = {KeyEnter, 28};
inline const KeyPress Escape = {KeyEscape, 1};
inline const KeyPress Backspace = {KeyBackspace, 14};

// Keys of a script: plain characters, with '\r' as Enter.
inline std::vector<KeyPress> Typed(const std::string& text) {
  std::vector<KeyPress> keys;
  for (unsigned char c : text) keys.push_back(c == '\r' ? Enter : Char(c));
  return keys;
}

// Queues the keys and a few spare ones, so that a test that reads one key
// too many fails on its checks rather than ending the test program.
inline void SetKeys(std::vector<KeyPress> keys) {
  for (int i = 0; i < 4; i++) keys.push_back(Char('~'));
  HeadlessSetKeys(keys.data(), keys.size());
}

inline std::vector<KeyPress> operator+(std::vector<KeyPress> a, const std::vector<KeyPress>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline const ScreenCell& Cell(int column, int row) { return ScreenBuffer[row * ScreenColumns + column]; }

// The characters of count cells from (column, row).
inline std::string TextAt(int column, int row, int count) {
  std::string text;
  for (int i = 0; i < count; i++) text += static_cast<char>(Cell(column + i, row).character);
  return text;
}

inline std::vector<ScreenCell> Snapshot() {
  return std::vector<ScreenCell>(ScreenBuffer, ScreenBuffer + ScreenCellCount);
}

// True when the two screens hold the same characters and attributes.
inline bool SameCells(const std::vector<ScreenCell>& a, const std::vector<ScreenCell>& b) {
  for (int i = 0; i < ScreenCellCount; i++)
    if (a[i].character != b[i].character || a[i].attribute != b[i].attribute) return false;
  return true;
}

// A screen of varied characters and attributes, so that a save or restore
// that mixes up cells cannot go unnoticed.
inline void FillPattern() {
  for (int i = 0; i < ScreenCellCount; i++)
    ScreenBuffer[i] = {static_cast<unsigned char>('!' + i % 90), static_cast<unsigned char>(i * 7 % 256), 0};
  MoveCursor(0, 0);
}

// Closes whatever a failing test left open, innermost first.
inline void CloseAllWindows() {
  for (int n = WindowTableSize - 1; n >= 1; n--) CloseWindow(n);
}

}  // namespace console_test
