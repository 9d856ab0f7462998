// Helpers of the report tests: colour files with report settings, the
// expected report texts, and the places the device window draws.
#pragma once
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "../support/harness.h"
#include "colours/colours.h"

// Every slot gets its own attribute (green background, foreground = slot),
// and the report line width and page length are the given ones.
inline std::string ReportColourFile(unsigned width = 80, unsigned pageLength = 58) {
  std::string text;
  char line[16];
  for (int i = 0; i < ColourSlotCount; i++) {
    std::snprintf(line, sizeof line, "%3u\r\n", 0x20u + unsigned(i));
    text += line;
  }
  std::snprintf(line, sizeof line, "%3u\r\n%3u\r\n", width, pageLength);
  return text + line;
}

inline unsigned DistinctSlot(ColourSlot slot) { return 0x20u + unsigned(slot); }

// A file of tests/data/expected.
inline std::string Expected(const std::string& name) {
  std::ifstream in(std::string(TALVOR_TEST_DATA) + "/expected/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Number of times a text occurs.
inline int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// True when any row of the screen holds the text.
inline bool ScreenShows(const ScreenShot& shot, const std::string& text) {
  for (int row = 0; row < 25; ++row)
    if (shot.Row(row).find(text) != std::string::npos) return true;
  return false;
}

// The five devices sent to files of the test directory.
inline RunOptions DevicesToFiles(const TempDir& dir) {
  RunOptions options;
  options.environment = {{"TALVOR_LPT1", dir.File("lpt1.out")}, {"TALVOR_LPT2", dir.File("lpt2.out")},
                         {"TALVOR_LPT3", dir.File("lpt3.out")}, {"TALVOR_COM1", dir.File("com1.out")},
                         {"TALVOR_COM2", dir.File("com2.out")}};
  return options;
}

inline bool Exists(const std::string& path) { return std::ifstream(path).good(); }
