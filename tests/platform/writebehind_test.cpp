// Blocks written behind the caller: every byte lands where it was handed
// over for, and a failed write is told once, for the owner it was made for.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/files.h"
#include "platform/writebehind.h"
#include "platform_fixture.h"

namespace {

using WriteBehindTest = PlatformDirTest;

// count bytes that differ from place to place.
std::string Pattern(size_t count) {
  std::string bytes(count, '\0');
  for (size_t i = 0; i < count; ++i) bytes[i] = char('a' + i * 7 % 23);
  return bytes;
}

TEST_F(WriteBehindTest, BlocksLandWhereTheyWereHandedOver) {
  const std::string bytes = Pattern(WriteBehindBlockBytes * 3 / 2 + 5);
  const size_t rest = bytes.size() - WriteBehindBlockBytes;
  int fd = open("OUT", O_CREAT | O_TRUNC | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(FinishWriteBehind(), -1);
  // The end first, so that nothing but the offsets puts the bytes in order.
  LendWriteBehind(7, fd, WriteBehindBlockBytes, bytes.data() + WriteBehindBlockBytes, rest);
  EXPECT_EQ(FinishWriteBehind(), -1);
  LendWriteBehind(7, fd, 0, bytes.data(), WriteBehindBlockBytes);
  EXPECT_EQ(FinishWriteBehind(), -1);
  EXPECT_EQ(FinishWriteBehind(), -1);  // nothing out: no wait, nothing to tell
  close(fd);
  EXPECT_EQ(Get("OUT"), bytes);
}

TEST_F(WriteBehindTest, AFailedWriteIsToldOnceForItsOwner) {
  Put("RO", "");
  int readOnly = open("RO", O_RDONLY);
  ASSERT_GE(readOnly, 0);
  const std::string bytes = Pattern(1000);
  ASSERT_EQ(FinishWriteBehind(), -1);
  LendWriteBehind(3, readOnly, 0, bytes.data(), bytes.size());
  EXPECT_EQ(FinishWriteBehind(), 3);
  EXPECT_EQ(FinishWriteBehind(), -1);
  int fd = open("OUT", O_CREAT | O_TRUNC | O_WRONLY, 0644);
  LendWriteBehind(2, fd, 0, bytes.data(), bytes.size());  // a later write of another owner
  EXPECT_EQ(FinishWriteBehind(), -1);
  close(fd);
  close(readOnly);
  EXPECT_EQ(Get("OUT"), bytes);
}

// The helper's own system write: one cut short or interrupted is carried
// on to the last byte; one that fails is told for its owner.
TEST_F(WriteBehindTest, TheHelpersShortAndInterruptedWritesFinishAndAFailureIsTold) {
  const std::string bytes = Pattern(5000);
  for (SystemWriteShape shape : {SystemWriteShort, SystemWriteInterrupted, SystemWriteFails}) {
    SCOPED_TRACE(shape);
    int fd = open("OUT", O_CREAT | O_TRUNC | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(FinishWriteBehind(), -1);
    FilesFailNthCall(0, false);
    FilesShapeNthSystemWrite(shape, 1);
    LendWriteBehind(4, fd, 0, bytes.data(), bytes.size());
    EXPECT_EQ(FinishWriteBehind(), shape == SystemWriteFails ? 4 : -1);
    FilesShapeNthSystemWrite(shape, 0);
    EXPECT_EQ(FilesInjectedFailureCount(), 1);
    close(fd);
    if (shape != SystemWriteFails) {
      EXPECT_EQ(Get("OUT"), bytes);
    }
  }
}

}  // namespace
