// The report streams and printer readiness on Linux: device destinations
// from the environment, report commands through a pipe, and the write
// failures of full disks and commands that stop reading.
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../support/harness.h"
#include "reports_support.h"
#include "platform/devices.h"
#include "platform/files.h"

namespace {

const char* const Sample = "line one\nline two\n\f";
const char* const SampleBytes = "line one\r\nline two\r\n\f";

// Puts text with CR LF line ends straight into the stream's pending block,
// in pieces as long as the room past a block allows; the result of the
// last put.
char* PutFinished(int handle, const std::string& bytes) {
  char* blockEnd = nullptr;
  char* out = ReportPending(handle, &blockEnd);
  for (size_t at = 0; out != nullptr && at < bytes.size();) {
    const size_t n = std::min(bytes.size() - at, ReportRoomBytes);
    std::memcpy(out, bytes.data() + at, n);
    out = ReportPutEnd(handle, out + n, &blockEnd);
    at += n;
  }
  return out;
}

int PutText(int handle, const std::string& text) { return ReportPutText(handle, text.data(), text.size()); }

class DevicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(oldDirectory_, sizeof oldDirectory_), nullptr);
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
  }
  void TearDown() override {
    for (const char* name : {"TALVOR_LPT1", "TALVOR_LPT2", "TALVOR_LPT3", "TALVOR_COM1", "TALVOR_COM2"})
      unsetenv(name);
    FilesFailNth(FileOpWrite, 0);
    ASSERT_EQ(chdir(oldDirectory_), 0);
  }
  // Writes the sample report to a device or file; the result of the close.
  int WriteSample(const char* name) {
    int handle = ReportOpen(name);
    EXPECT_GE(handle, 0) << name;
    if (handle < 0) return -2;
    (void)PutText(handle, Sample);
    return ReportClose(handle);
  }
  TempDir dir_;
  char oldDirectory_[4096];
};

TEST_F(DevicesTest, EveryDeviceWritesCrLfTextToItsDestination) {
  const char* devices[] = {"LPT1", "LPT2", "LPT3", "COM1", "com2"};
  const char* variables[] = {"TALVOR_LPT1", "TALVOR_LPT2", "TALVOR_LPT3", "TALVOR_COM1", "TALVOR_COM2"};
  for (int i = 0; i < 5; ++i) {
    std::string path = dir_.File(std::string("dest") + char('0' + i));
    dir_.Write(std::string("dest") + char('0' + i), "stale bytes that must go");
    setenv(variables[i], path.c_str(), 1);
    EXPECT_EQ(WriteSample(devices[i]), 0);
    EXPECT_EQ(dir_.Read(std::string("dest") + char('0' + i)), SampleBytes) << devices[i];
  }
}

TEST_F(DevicesTest, DiskFileNamesResolveAsFilesDo) {
  dir_.Write("report.txt", "old");
  EXPECT_EQ(WriteSample("REPORT.TXT"), 0);  // the existing file, whatever its case
  EXPECT_EQ(dir_.Read("report.txt"), SampleBytes);
  EXPECT_FALSE(IsDeviceName("LPT1.TXT"));
  EXPECT_FALSE(IsDeviceName("LPT4"));
  EXPECT_TRUE(IsDeviceName("lpt1"));
  EXPECT_EQ(ReportOpen("A*.TXT"), -1);  // wildcards name no file
  EXPECT_EQ(ReportOpen("A\nB.TXT"), -1);  // nor do control characters
  EXPECT_EQ(ReportOpen("A\x7F.TXT"), -1);
  EXPECT_EQ(ReportOpen("NODIR/X.TXT"), -1);
  mkdir("SUB", 0755);
  EXPECT_EQ(ReportOpen("SUB"), -1);
}

TEST_F(DevicesTest, ReportCommandReceivesTheSameBytes) {
  std::string command = "|cat > " + dir_.File("piped.out");
  setenv("TALVOR_COM1", command.c_str(), 1);
  EXPECT_EQ(WriteSample("COM1"), 0);
  EXPECT_EQ(dir_.Read("piped.out"), SampleBytes);
}

TEST_F(DevicesTest, CommandThatStopsReadingOrFailsIsAWriteError) {
  setenv("TALVOR_LPT1", "|true", 1);
  int handle = ReportOpen("LPT1");
  ASSERT_GE(handle, 0);
  std::string block(64 * 1024, 'x');
  int rc = 0;
  for (int i = 0; i < 64 && rc == 0; ++i) {
    rc = PutText(handle, block);
    if (rc == 0) rc = ReportFlush(handle);
  }
  EXPECT_EQ(rc, -1);  // and the test process is still alive: no SIGPIPE
  EXPECT_EQ(ReportClose(handle), -1);
  struct sigaction action = {};
  ASSERT_EQ(sigaction(SIGPIPE, nullptr, &action), 0);
  EXPECT_EQ(action.sa_handler, SIG_DFL);  // later programs get the usual handler
  setenv("TALVOR_LPT1", "|exit 3", 1);
  EXPECT_EQ(WriteSample("LPT1"), -1);
  setenv("TALVOR_LPT1", "|no-such-command-for-talvor", 1);
  EXPECT_EQ(WriteSample("LPT1"), -1);
}

TEST_F(DevicesTest, FullDiskIsReportedByTheStream) {
  setenv("TALVOR_LPT2", "/dev/full", 1);
  EXPECT_EQ(WriteSample("LPT2"), -1);
  int handle = ReportOpen("FULL.TXT");
  ASSERT_GE(handle, 0);
  FilesFailNth(FileOpWrite, 1);
  EXPECT_EQ(PutText(handle, Sample), 0);  // still buffered
  EXPECT_EQ(ReportClose(handle), -1);
}

// Whole blocks of a disk report are written behind the caller from where
// they lie: text put through the stream and text put straight into its
// pending block land in order, whatever the block boundaries cut, and a
// failure is told.
TEST_F(DevicesTest, LongDiskReportsLandInOrderAndTheirFailuresAreTold) {
  std::string expected;
  int handle = ReportOpen("LONG.TXT");
  ASSERT_GE(handle, 0);
  for (int i = 0; i < 40; ++i) {
    std::string line = "line " + std::to_string(i) + "\n";
    std::string block(size_t(1 + i % 3) * 100000 + size_t(i), char('A' + i % 26));
    EXPECT_EQ(PutText(handle, line), 0);
    EXPECT_NE(PutFinished(handle, block), nullptr);
    expected += "line " + std::to_string(i) + "\r\n" + block;
  }
  // A piece that ends a block exactly, and one that passes it by the most.
  char* blockEnd = nullptr;
  char* out = ReportPending(handle, &blockEnd);
  const size_t toEnd = size_t(blockEnd - out);
  std::string exact(toEnd, 'e'), past(toEnd + ReportRoomBytes, 'p');
  EXPECT_NE(PutFinished(handle, exact), nullptr);
  out = ReportPending(handle, &blockEnd);
  std::memset(out, 'p', past.size());
  EXPECT_NE(ReportPutEnd(handle, out + past.size(), &blockEnd), nullptr);
  expected += exact + past;
  EXPECT_EQ(ReportClose(handle), 0);
  EXPECT_EQ(dir_.Read("LONG.TXT"), expected);
  EXPECT_EQ(ReportPending(handle, &blockEnd), nullptr);  // closed
  EXPECT_EQ(blockEnd, nullptr);

  // The hook fails the first whole block's write at once; nothing after it lands.
  handle = ReportOpen("HOOKED.TXT");
  ASSERT_GE(handle, 0);
  const std::string block(300000, 'b');
  EXPECT_EQ(PutText(handle, "head\n"), 0);
  FilesFailNth(FileOpWrite, 1);
  EXPECT_EQ(PutText(handle, block), -1);
  (void)PutFinished(handle, block);
  EXPECT_EQ(PutText(handle, "tail\n"), -1);
  EXPECT_EQ(ReportClose(handle), -1);
  EXPECT_EQ(dir_.Read("HOOKED.TXT"), "");

  // A write the system refuses (the file size limit) is told by the flush
  // and the close; the child starts its own writer.
  pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit = {1 << 20, 1 << 20};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    int limited = ReportOpen("LIMITED.TXT");
    bool ok = limited >= 0;
    for (int i = 0; ok && i < 3; ++i) ok = PutText(limited, block) == 0;
    (void)PutText(limited, block);  // past the limit: told now or at the flush
    ok = ok && ReportFlush(limited) == -1 && ReportClose(limited) == -1;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_LE(dir_.Read("LIMITED.TXT").size(), size_t(1 << 20));
}

// A collector is handed its text, in order, a whole block at a time and
// the rest at the flush: text with CR LF made, bytes as they are, and text
// put straight into the pending block.
TEST_F(DevicesTest, ACollectorIsHandedTheTextInOrder) {
  static std::string taken;
  static int calls = 0;
  taken.clear();
  calls = 0;
  int handle = ReportOpenCollector([](const char* text, size_t count) {
    taken.append(text, count);
    ++calls;
  });
  ASSERT_GE(handle, 0);
  std::string expected;
  for (int i = 0; i < 30; ++i) {
    std::string text = "line " + std::to_string(i) + "\n" + std::string(size_t(i) * 1000, 't');
    std::string bytes(size_t(i) * 3000, char('a' + i % 26));
    EXPECT_EQ(PutText(handle, text), 0);
    EXPECT_EQ(ReportPutBytes(handle, bytes.data(), bytes.size()), 0);
    EXPECT_NE(PutFinished(handle, "x\r\n"), nullptr);
    expected += "line " + std::to_string(i) + "\r\n" + std::string(size_t(i) * 1000, 't') + bytes + "x\r\n";
  }
  const int wholeBlocks = calls;
  EXPECT_EQ(wholeBlocks, int(expected.size() / ReportBlockBytes));
  EXPECT_EQ(ReportFlush(handle), 0);
  EXPECT_EQ(taken, expected);
  EXPECT_EQ(ReportClose(handle), 0);
  EXPECT_EQ(calls, wholeBlocks + 1);
}

TEST_F(DevicesTest, PrinterReadiness) {
  struct Case { const char* destination; bool ready; };
  std::string existing = dir_.File("printer.out");
  dir_.Write("printer.out", "");
  std::string missingInWritable = dir_.File("new.out");
  std::string missingDirectory = dir_.File("nodir/printer.out");
  const Case cases[] = {
      {existing.c_str(), true},       {missingInWritable.c_str(), true},
      {missingDirectory.c_str(), false}, {"|sh -c 'cat > /dev/null'", true},
      {"|/bin/sh", true},             {"|no-such-command-for-talvor -x", false},
      {"|", false},
  };
  for (const Case& c : cases) {
    setenv("TALVOR_LPT3", c.destination, 1);
    EXPECT_EQ(PrinterStatus(2), c.ready ? PrinterReadyStatus : PrinterErrorStatus) << c.destination;
  }
  EXPECT_FALSE(Exists(missingInWritable));  // testing creates nothing
  EXPECT_NE(PrinterStatus(3), PrinterReadyStatus);
}

TEST_F(DevicesTest, MissingDefaultDeviceIsNoPrinterAndIsNeverCreated) {
  struct stat info;
  if (stat("/dev/lp2", &info) == 0) GTEST_SKIP() << "this machine has /dev/lp2";
  unsetenv("TALVOR_LPT3");
  EXPECT_EQ(PrinterStatus(2), PrinterErrorStatus);
  EXPECT_EQ(ReportOpen("LPT3"), -1);
  EXPECT_NE(stat("/dev/lp2", &info), 0);
}

}  // namespace
