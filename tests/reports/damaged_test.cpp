// Damaged copies of the corpus tables, made by a fixed-seed mutation of
// their header, descriptors and length, run through every report: the
// program must neither crash nor hang, and the table must stay as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "../support/harness.h"
#include "reports_support.h"

namespace {

const char* const Tables[] = {"CO45_D90.DBF", "FIELDS60.DBF", "KIRITIMA.DBF", "LUX.DBF",
                              "NATURALE.DBF", "PEOPLE.DBF",   "SIDS.DBF",     "STORMS_X.DBF"};
// Validation, the structure report, and both record reports from the browse.
const char* const Scripts[] = {"V{ENTER}", "P{ENTER}", "BSBPS",
                               "BSBPM{ENTER}{END}9999{ENTER}YC{ENTER}"};

// A small deterministic generator (xorshift).
uint32_t Next(uint32_t* state) {
  *state ^= *state << 13;
  *state ^= *state >> 17;
  *state ^= *state << 5;
  return *state;
}

// One damage of the kinds that readers trip over.
void Damage(std::string* bytes, uint32_t* state) {
  if (bytes->empty()) return;
  uint32_t kind = Next(state) % 7;
  size_t headerEnd = bytes->size() < 512 ? bytes->size() : 512;
  if (kind == 0) {
    bytes->resize(Next(state) % bytes->size());
  } else if (kind == 1 && bytes->size() >= 8) {
    const uint32_t counts[] = {0, 1, 0xFFFFFFFFu, 1500001, 70000};
    uint32_t count = counts[Next(state) % 5];
    for (int i = 0; i < 4; ++i) (*bytes)[4 + i] = char(count >> (8 * i));
  } else if (kind == 2 && bytes->size() >= 12) {
    const uint16_t lengths[] = {0, 1, 33, 63, 65535, 32801};
    uint16_t length = lengths[Next(state) % 6];
    size_t at = 8 + 2 * (Next(state) % 2);
    (*bytes)[at] = char(length & 0xFF);
    (*bytes)[at + 1] = char(length >> 8);
  } else if (kind == 3 && bytes->size() >= 64) {
    // One descriptor gets another type, length and decimal count.
    size_t fields = (bytes->size() < 512 ? bytes->size() : 512) / 32 - 1;
    size_t at = 32 * (1 + Next(state) % fields);
    (*bytes)[at] = char(0x41 + Next(state) % 0xBF);
    (*bytes)[at + 11] = "CDLMNF@\0"[Next(state) % 8];
    (*bytes)[at + 16] = char(Next(state));
    (*bytes)[at + 17] = char(Next(state));
  } else {
    for (int i = 0; i < 4; ++i) (*bytes)[Next(state) % headerEnd] = char(Next(state));
  }
}

TEST(ReportsOnDamagedTables, NoCrashNoHangNoChange) {
  uint32_t state = 0x5EED1234u;
  for (int round = 0; round < 64; ++round) {
    const char* table = Tables[round % 8];
    const char* script = Scripts[(round / 8) % 4];
    TempDir dir;
    dir.CopyFixture(table);
    std::string bytes = dir.Read(table);
    Damage(&bytes, &state);
    Damage(&bytes, &state);
    dir.Write(table, bytes);
    RunResult run = RunTalvorScript(dir.Path(), script, DevicesToFiles(dir));
    std::string what = std::string(table) + " " + script + " round " + std::to_string(round);
    EXPECT_EQ(run.exitStatus, 3) << what << "\n" << run.Describe();  // input ran out, no crash
    EXPECT_EQ(dir.Read(table), bytes) << what;
  }
}

}  // namespace
