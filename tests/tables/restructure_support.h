// Shared set-up for the structure write and restructure tests: a table
// directory made current, a layout put into the StructureTable by field
// texts, the records of a file split out, and an independent reader.
#pragma once
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "colours/colours.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "support/harness.h"
#include "tables/dbf.h"
#include "tables/restructure.h"
#include "tables/writestructure.h"
#include "app/writecommand.h"

namespace structures_test {

// A table file split into its parts.
struct TableBytes {
  std::string header;                 // the first 32 bytes
  uint32_t recordCount = 0;           // from the header
  unsigned headerLength = 0;          // from the header
  unsigned recordLength = 0;          // from the header
  std::vector<std::string> records;   // recordCount records as stored (fewer when short)
};

inline unsigned Little(const std::string& bytes, size_t at, int count) {
  unsigned value = 0;
  for (int i = count - 1; i >= 0; --i) value = value * 256 + static_cast<unsigned char>(bytes[at + i]);
  return value;
}

inline TableBytes SplitTable(const std::string& bytes) {
  TableBytes table;
  if (bytes.size() < 32) return table;
  table.header = bytes.substr(0, 32);
  table.recordCount = Little(bytes, 4, 4);
  table.headerLength = Little(bytes, 8, 2);
  table.recordLength = Little(bytes, 10, 2);
  for (uint32_t r = 0; r < table.recordCount; ++r) {
    size_t at = table.headerLength + size_t{r} * table.recordLength;
    if (table.recordLength == 0 || at + table.recordLength > bytes.size()) break;
    table.records.push_back(bytes.substr(at, table.recordLength));
  }
  return table;
}

// Fills a descriptor from "NAME,T,LENGTH[,DECIMALS]"; a C length above 255
// keeps its high byte in the decimals.
inline FieldDescriptor MakeDescriptor(const std::string& text) {
  FieldDescriptor field{};
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
    parts.push_back(text.substr(start, comma - start));
  parts.push_back(text.substr(start));
  std::snprintf(field.name, sizeof field.name, "%s", parts[0].c_str());
  field.type = parts[1][0];
  unsigned length = static_cast<unsigned>(std::stoul(parts[2]));
  field.length = static_cast<unsigned char>(length & 0xFF);
  field.decimals = static_cast<unsigned char>(parts.size() > 3 ? std::stoul(parts[3]) : length >> 8);
  return field;
}

// Replaces the StructureTable's fields by the given layout, typed anew:
// its fields pair with the stored ones by name.
inline void SetLayout(const std::vector<std::string>& fields) {
  std::memset(Structure.Descriptors, 0, sizeof Structure.Descriptors);
  ForgetLoadedSlots();
  for (size_t i = 0; i < fields.size(); ++i) Structure.Descriptors[i] = MakeDescriptor(fields[i]);
  Structure.FieldCount = static_cast<uint16_t>(fields.size());
}

// Queues keys for message boxes, with spares so one read too many cannot end the test.
inline void QueueKeys(const std::string& characters) {
  std::vector<KeyPress> keys;
  for (unsigned char c : characters) keys.push_back({c, 0});
  for (int i = 0; i < 4; ++i) keys.push_back({'~', 0});
  HeadlessSetKeys(keys.data(), keys.size());
}

// The text the terminal last showed on a row (a message box stays shown
// until the next key is awaited).
inline std::string ShownRow(int row) {
  const ScreenCell* cells = HeadlessShownCells();
  std::string text;
  for (int column = 0; column < ScreenColumns; ++column)
    text += static_cast<char>(cells[row * ScreenColumns + column].character);
  return text;
}

// True when the terminal showed text at (column, row).
inline ::testing::AssertionResult ShowsText(int column, int row, const std::string& text) {
  std::string shown = ShownRow(row).substr(column, text.size());
  if (shown == text) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "row " << row << " shows \"" << ShownRow(row) << "\"";
}

// What the independent reader makes of a table: its fields, then one line
// per record, "live" or "deleted" and the values.  Fields this program
// leaves empty hold zero bytes, which the reader's stock parser refuses for
// N, L and D; its parser is taught that zeros mean empty, nothing else.
// With needMemo the reader refuses a table whose memo file is missing.
inline std::string ReadWithDbfread(const std::string& path, bool needMemo = false) {
  std::string script =
      "import dbfread\n"
      "class Parser(dbfread.FieldParser):\n"
      "    def parse(self, field, data):\n"
      "        if data.strip(b'\\0') == b'': return None\n"
      "        return super().parse(field, data)\n"
      "t = dbfread.DBF('" + path + "', parserclass=Parser, ignore_missing_memofile=" +
      (needMemo ? "False" : "True") + ")\n"
      "print('fields', [(f.name, f.type, f.length, f.decimal_count) for f in t.fields])\n"
      "for r in t: print('live', list(r.values()))\n"
      "for r in t.deleted: print('deleted', list(r.values()))\n";
  int status = -1;
  std::string out = RunPython(script, &status);
  if (status != 0) return "reader failed: " + out;
  return out;
}

// Makes a file unwritable even for root (immutable), or reports that it cannot.
inline bool MakeUnwritable(const std::string& path) {
  chmod(path.c_str(), 0444);
  if (access(path.c_str(), W_OK) != 0) return true;
  std::string command = "chattr +i '" + path + "' 2>/dev/null";
  return std::system(command.c_str()) == 0 && access(path.c_str(), W_OK) != 0;
}

inline void MakeWritable(const std::string& path) {
  std::string command = "chattr -i '" + path + "' 2>/dev/null";
  (void)std::system(command.c_str());
  chmod(path.c_str(), 0644);
}

// A directory of the test's own, current while the test runs, with the
// clock fixed at 22 December 2026.
class TableDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path());
    ListKind = TableMode;
    SetDefaultScheme();
    LocalTime fixed = {2026, 12, 22, 14, 30, 5, 2};
    SetFixedClock(&fixed);
    std::memset(&Structure, 0, sizeof Structure);
    std::memset(&StoredStructure, 0, sizeof StoredStructure);
  }
  void TearDown() override {
    for (int op = 0; op < FileOpCount; ++op) FilesFailNth(FileOperation(op), 0);
    FilesSetFreeBytes(-1);
    FilesFailFreeBytes(false);
    SetFixedClock(nullptr);
    std::filesystem::current_path(saved_);
  }
  // Makes the file current and loaded, and reads it as the stored layout,
  // as the W command does before it compares.
  void LoadAsStored(const char* name) {
    std::snprintf(Structure.CurrentTableName, TableNameSize, "%s", name);
    ASSERT_TRUE(LoadStructure()) << name;
    int handle = OpenFile(name, OpenReadWrite);
    ASSERT_GE(handle, 0);
    ASSERT_TRUE(ReadStoredStructure(handle));
    ASSERT_EQ(CloseFile(handle), 0);
  }
  // Restructures the current table into the layout.
  int RestructureInto(const std::vector<std::string>& layout) {
    SetLayout(layout);
    BuildFieldMap();
    return RestructureTable();
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_.File(name)); }
  TempDir dir_;
  std::filesystem::path saved_;
};

}  // namespace structures_test
