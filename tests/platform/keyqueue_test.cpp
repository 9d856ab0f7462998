// Keys queued with a waited-for key follow a change of the code page that
// typed characters are in: a burst that opens an editor of table data and
// goes on typing into it stores the table's bytes.
#include <gtest/gtest.h>

#include <vector>

#include "platform/keyqueue.h"

namespace {

std::vector<KeyPress> Burst;  // the fake terminal's keys, all readable at once
size_t NextOfBurst = 0;

int WaitForBurst(KeyPress* key) {
  if (NextOfBurst >= Burst.size()) return -1;
  *key = Burst[NextOfBurst++];
  return 0;
}
bool TakeFromBurst(KeyPress* key, KeyMoment) { return WaitForBurst(key) == 0; }
constexpr KeySource BurstSource = {WaitForBurst, TakeFromBurst};

TEST(KeyQueueCodePages, QueuedCharactersFollowTheTypingCodePage) {
  ClearKeyQueue();
  // E, then é and ╬ as code page 437 bytes, then the ASCII x and Left.
  Burst = {{'E', 18}, {0x82, 0}, {0xCE, 0}, {'x', 45}, {0, 75}};
  NextOfBurst = 0;
  KeyPress key = {0, 0};
  ASSERT_EQ(ReadQueuedKey(BurstSource, &key), 0);
  EXPECT_EQ(key.character, 'E');
  RecodeQueuedCharacters(CodePage437, CodePage1252);
  std::vector<int> rest;
  while (ReadQueuedKey(BurstSource, &key) == 0) rest.push_back(key.character * 256 + key.scan);
  EXPECT_EQ(rest, (std::vector<int>{0xE9 * 256, 'x' * 256 + 45, 75})) << "╬ has no byte in 1252";

  ClearKeyQueue();
  Burst = {{'a', 30}, {0xE9, 0}, {0x80, 0}};
  NextOfBurst = 0;
  ASSERT_EQ(ReadQueuedKey(BurstSource, &key), 0);
  RecodeQueuedCharacters(CodePage1252, CodePage437);
  ASSERT_EQ(ReadQueuedKey(BurstSource, &key), 0);
  EXPECT_EQ(key.character, 0x82) << "é back in code page 437";
  EXPECT_NE(ReadQueuedKey(BurstSource, &key), 0) << "the euro sign has no byte in 437";
  ClearKeyQueue();
}

}  // namespace
