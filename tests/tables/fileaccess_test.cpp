// Positioned block and record access: result codes, offsets, short reads,
// and the read-ahead / write-behind buffering staying coherent.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "platform/files.h"
#include "platform/process.h"
#include "tables/dbf.h"
#include "support/harness.h"

namespace {

// A temporary directory made current for the test.
class FileAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path());
    Structure.FieldCount = 0;
  }
  void TearDown() override {
    for (int op = 0; op < FileOpCount; ++op) FilesFailNth(FileOperation(op), 0);
    std::filesystem::current_path(saved_);
  }
  // A file of count bytes, byte i = i * 7 + 3 (mod 256).
  std::string Pattern(size_t count) {
    std::string bytes(count, 0);
    for (size_t i = 0; i < count; ++i) bytes[i] = char(i * 7 + 3);
    return bytes;
  }
  TempDir dir_;
  std::filesystem::path saved_;
};

constexpr int RecordLength = 20;
constexpr uint64_t HeaderLength = 97;

// Record n of a table whose bytes are Pattern().
std::string RecordOf(const std::string& file, int n) {
  return file.substr(HeaderLength + RecordLength * (n - 1), RecordLength);
}

TEST_F(FileAccessTest, OpenModes) {
  dir_.Write("DATA.BIN", "abcdef");
  struct Case { int mode; bool opens; };
  const Case cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, true}, {5, false}, {-1, false}};
  for (const Case& c : cases) {
    int handle = OpenFile("DATA.BIN", c.mode);
    EXPECT_EQ(handle >= 0, c.opens) << "mode " << c.mode;
    if (handle >= 0) {
      EXPECT_GT(handle, 4);
      EXPECT_EQ(CloseFile(handle), 0);
    }
  }
  EXPECT_EQ(dir_.Read("DATA.BIN"), "abcdef") << "mode 4 must not truncate";
  EXPECT_EQ(OpenFile("MISSING.BIN", OpenReadWrite), -1);
  int created = OpenFile("MISSING.BIN", OpenCreate);
  ASSERT_GE(created, 0);
  EXPECT_EQ(CloseFile(created), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_.File("MISSING.BIN")));
  EXPECT_EQ(std::filesystem::file_size(dir_.File("MISSING.BIN")), 0u);
  EXPECT_EQ(OpenFile("MISSING.BIN", OpenReadWrite) > 4, true);
}

TEST_F(FileAccessTest, BlockResultCodesAndOffsets) {
  std::string file = Pattern(100);
  dir_.Write("BLOCKS.BIN", file);
  int handle = OpenFile("BLOCKS.BIN", OpenReadOnly);
  ASSERT_GE(handle, 0);
  struct Case { int64_t size, n, result; uint64_t offset; };
  const Case cases[] = {
      {32, 1, 32, 0},  {32, 2, 32, 32},  {32, 4, 4, 96},   {32, 5, 0, 128},
      {0, 1, -2, 0},   {-3, 1, -2, 0},   {32, 0, -3, 0},   {32, -7, -3, 0},
      {65536 + 10, 1, 10, 0},  // only the low 16 bits are moved
      {INT64_MAX, 3, -4, 0},   // an offset beyond any file
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> buffer(70000, 0xAA);
    int64_t got = ReadBlock(handle, c.size, c.n, buffer.data());
    EXPECT_EQ(got, c.result) << "size " << c.size << " n " << c.n;
    for (int64_t i = 0; i < got; ++i)
      ASSERT_EQ(buffer[i], (unsigned char)file[c.offset + i]) << "byte " << i;
    if (c.result >= 0) {  // the unread rest of the moved size is zero, nothing beyond is touched
      uint64_t moved = uint64_t(c.size) & 0xFFFF;
      for (uint64_t i = uint64_t(got); i < moved; ++i) ASSERT_EQ(buffer[i], 0) << "byte " << i;
      EXPECT_EQ(buffer[moved], 0xAA);
    }
  }
  unsigned char block[32];
  EXPECT_EQ(ReadBlock(-1, 32, 1, block), -4);
  EXPECT_EQ(WriteBlock(-1, 32, 1, block), -4);
  EXPECT_EQ(WriteBlock(handle, 0, 1, block), -2);
  EXPECT_EQ(WriteBlock(handle, 32, 0, block), -3);
  for (int n = 1; n <= 3; ++n)  // a run of writes too: none is held back to fail later
    EXPECT_EQ(WriteBlock(handle, 32, n, block), -1) << "a read-only handle cannot write";
  EXPECT_EQ(CloseFile(handle), 0);
}

TEST_F(FileAccessTest, RecordResultCodesAndRefusals) {
  std::string file = Pattern(HeaderLength + 5 * RecordLength + 7);
  dir_.Write("T.DBF", file);
  int handle = OpenFile("T.DBF", OpenReadWrite);
  ASSERT_GE(handle, 0);
  struct Case { int64_t length, n; int fieldCount; int64_t result; };
  const Case cases[] = {
      {RecordLength, 1, 2, RecordLength}, {RecordLength, 5, 2, RecordLength},
      {RecordLength, 6, 2, 7},            {RecordLength, 7, 2, 0},
      {RecordLength, 1, 256, RecordLength},   // many fields are no reason to refuse
      {RecordLength, 1, 1024, RecordLength},
      {0, 1, 2, 0}, {-1, 1, 2, 0}, {RecordLength, 0, 2, 0}, {RecordLength, -1, 2, 0},
      {INT64_MAX, 2, 2, 0},
  };
  for (const Case& c : cases) {
    Structure.FieldCount = uint16_t(c.fieldCount);
    unsigned char buffer[RecordLength + 1];
    std::memset(buffer, 0xAA, sizeof buffer);
    EXPECT_EQ(ReadRecord(handle, c.length, c.n, buffer, HeaderLength), c.result)
        << "length " << c.length << " n " << c.n << " fields " << c.fieldCount;
    if (c.result > 0) {
      std::string expected = file.substr(HeaderLength + RecordLength * (c.n - 1), c.result);
      EXPECT_EQ(std::string((char*)buffer, c.result), expected);
    }
    if (c.length == RecordLength && c.n >= 1) {
      for (int i = int(c.result); i < RecordLength; ++i) ASSERT_EQ(buffer[i], 0) << "byte " << i;
    }
  }
  unsigned char record[RecordLength];
  std::memset(record, 'W', sizeof record);
  Structure.FieldCount = 300;
  EXPECT_EQ(WriteRecord(handle, RecordLength, 2, record, HeaderLength), RecordLength);
  EXPECT_EQ(WriteRecord(handle, 0, 2, record, HeaderLength), 0);
  EXPECT_EQ(WriteRecord(handle, RecordLength, 0, record, HeaderLength), 0);
  EXPECT_EQ(CloseFile(handle), 0);
  std::string after = dir_.Read("T.DBF");
  EXPECT_EQ(after.substr(HeaderLength + RecordLength, RecordLength), std::string(RecordLength, 'W'));
  EXPECT_EQ(after.substr(0, HeaderLength + RecordLength), file.substr(0, HeaderLength + RecordLength));
  EXPECT_EQ(after.substr(HeaderLength + 2 * RecordLength), file.substr(HeaderLength + 2 * RecordLength));
}

TEST_F(FileAccessTest, RecordsBeyondFourGibibytes) {
  int handle = OpenFile("BIG.DBF", OpenCreate);
  ASSERT_GE(handle, 0);
  const int64_t length = 4000;
  const int64_t n = 1100000;  // offset 97 + 4000 * 1099999, above 2^32
  std::vector<unsigned char> record(length, 'R'), back(length, 0);
  record[0] = ' ';
  ASSERT_EQ(WriteRecord(handle, length, n, record.data(), HeaderLength), length);
  ASSERT_EQ(CloseFile(handle), 0);
  uint64_t offset = HeaderLength + uint64_t(length) * (n - 1);
  ASSERT_GT(offset, uint64_t(1) << 32);
  EXPECT_EQ(std::filesystem::file_size(dir_.File("BIG.DBF")), offset + length);
  handle = OpenFile("BIG.DBF", OpenReadOnly);
  EXPECT_EQ(ReadRecord(handle, length, n, back.data(), HeaderLength), length);
  EXPECT_EQ(back, record);
  EXPECT_EQ(ReadRecord(handle, length, 1, back.data(), HeaderLength), length);
  EXPECT_EQ(back, std::vector<unsigned char>(length, 0)) << "the hole reads as zeros";
  EXPECT_EQ(CloseFile(handle), 0);
}

// Sequential reads interleaved with writes ahead of and behind the reader,
// then random reads and a second handle: every read shows the latest bytes.
TEST_F(FileAccessTest, BufferedReadsSeeEveryWrite) {
  const int count = 3000;
  std::string file = Pattern(HeaderLength + count * RecordLength);
  dir_.Write("T.DBF", file);
  int handle = OpenFile("T.DBF", OpenReadWrite);
  ASSERT_GE(handle, 0);
  unsigned char buffer[RecordLength];
  for (int n = 1; n <= count; ++n) {
    ASSERT_EQ(ReadRecord(handle, RecordLength, n, buffer, HeaderLength), RecordLength);
    ASSERT_EQ(std::string((char*)buffer, RecordLength), RecordOf(file, n)) << "record " << n;
    int target = n % 3 == 0 ? n + 5 : n % 3 == 1 ? n - 1 : n;  // ahead, behind, here
    if (target < 1 || target > count) continue;
    std::string changed(RecordLength, char('a' + n % 26));
    ASSERT_EQ(WriteRecord(handle, RecordLength, target, changed.data(), HeaderLength), RecordLength);
    file.replace(HeaderLength + RecordLength * (target - 1), RecordLength, changed);
  }
  for (int i = 0; i < 500; ++i) {
    int n = 1 + (i * 7919) % count;
    ASSERT_EQ(ReadRecord(handle, RecordLength, n, buffer, HeaderLength), RecordLength);
    ASSERT_EQ(std::string((char*)buffer, RecordLength), RecordOf(file, n)) << "random record " << n;
  }
  int second = OpenFile("T.DBF", OpenReadOnly);
  ASSERT_GE(second, 0);
  for (int n : {1, 2, 3, count / 2, count}) {
    ASSERT_EQ(ReadRecord(second, RecordLength, n, buffer, HeaderLength), RecordLength);
    EXPECT_EQ(std::string((char*)buffer, RecordLength), RecordOf(file, n)) << "second handle " << n;
  }
  EXPECT_EQ(CloseFile(second), 0);
  EXPECT_EQ(CloseFile(handle), 0);
  EXPECT_EQ(dir_.Read("T.DBF"), file);
}

// A run of writes read back before the close, then read through a second
// handle opened while the first still holds bytes back.
TEST_F(FileAccessTest, HeldBackWritesAreVisible) {
  int handle = OpenFile("NEW.DBF", OpenCreate);
  ASSERT_GE(handle, 0);
  std::string expected(HeaderLength, 0);
  for (int n = 1; n <= 2000; ++n) {
    std::string record(RecordLength, char('A' + n % 26));
    std::memcpy(&record[1], &n, sizeof n);
    ASSERT_EQ(WriteRecord(handle, RecordLength, n, record.data(), HeaderLength), RecordLength);
    expected += record;
  }
  unsigned char buffer[RecordLength];
  for (int n : {2000, 1, 1999, 1000}) {
    ASSERT_EQ(ReadRecord(handle, RecordLength, n, buffer, HeaderLength), RecordLength);
    EXPECT_EQ(std::string((char*)buffer, RecordLength), RecordOf(expected, n)) << "record " << n;
  }
  ASSERT_EQ(WriteRecord(handle, RecordLength, 2001, expected.data(), HeaderLength), RecordLength);
  expected += expected.substr(0, RecordLength);
  int second = OpenFile("NEW.DBF", OpenReadOnly);
  ASSERT_GE(second, 0);
  EXPECT_EQ(ReadRecord(second, RecordLength, 2001, buffer, HeaderLength), RecordLength);
  EXPECT_EQ(std::string((char*)buffer, RecordLength), RecordOf(expected, 2001));
  EXPECT_EQ(CloseFile(second), 0);
  EXPECT_EQ(CloseFile(handle), 0);
  EXPECT_EQ(dir_.Read("NEW.DBF"), expected);
}

// The record commands' shared handle holds nothing back: each record the
// user changes is in the file before the next key, even in a run of
// consecutive records, and a failing write says so at once.
TEST_F(FileAccessTest, SharedOpenWritesEveryRecordAtOnce) {
  std::string file = Pattern(HeaderLength + RecordLength * 4);
  dir_.Write("T.DBF", file);
  int handle = OpenShared("T.DBF", 1);
  ASSERT_GE(handle, 0);
  for (int n = 1; n <= 3; ++n) {
    std::string record(RecordLength, char('a' + n));
    ASSERT_EQ(WriteRecord(handle, RecordLength, n, record.data(), HeaderLength), RecordLength);
    file.replace(HeaderLength + RecordLength * (n - 1), RecordLength, record);
    EXPECT_EQ(dir_.Read("T.DBF"), file) << "after record " << n;
  }
  FilesFailNth(FileOpWrite, 1);
  std::string record(RecordLength, 'z');
  EXPECT_EQ(WriteRecord(handle, RecordLength, 4, record.data(), HeaderLength), -1);
  EXPECT_EQ(CloseFile(handle), 0);
  EXPECT_EQ(dir_.Read("T.DBF"), file);
}

// Two handles on one file: reads through either see writes through the
// other; a write past the end of a window read to the end is seen too.
TEST_F(FileAccessTest, TwoHandlesAndGrowingFilesStayCoherent) {
  std::string file = Pattern(HeaderLength + 50 * RecordLength);
  dir_.Write("T.DBF", file);
  int reader = OpenFile("T.DBF", OpenReadWrite);
  std::filesystem::create_directory(dir_.File("SUB"));
  int writer = OpenFile("./sub/../t.dbf", OpenReadWrite);  // the same file spelled another way
  ASSERT_GE(reader, 0);
  ASSERT_GE(writer, 0);
  unsigned char buffer[RecordLength];
  for (int n = 1; n <= 50; ++n)
    ASSERT_EQ(ReadRecord(reader, RecordLength, n, buffer, HeaderLength), RecordLength);
  std::string changed(RecordLength, '#');
  for (int n : {10, 11, 12, 49})
    ASSERT_EQ(WriteRecord(writer, RecordLength, n, changed.data(), HeaderLength), RecordLength);
  for (int n = 8; n <= 13; ++n) {
    ASSERT_EQ(ReadRecord(reader, RecordLength, n, buffer, HeaderLength), RecordLength);
    EXPECT_EQ(std::string((char*)buffer, RecordLength), n >= 10 && n <= 12 ? changed : RecordOf(file, n))
        << "record " << n;
  }
  EXPECT_EQ(CloseFile(writer), 0);
  EXPECT_EQ(CloseFile(reader), 0);
  int alone = OpenFile("T.DBF", OpenReadWrite);
  for (int n = 45; n <= 51; ++n)  // to the end of the file and one past
    (void)ReadRecord(alone, RecordLength, n, buffer, HeaderLength);
  ASSERT_EQ(WriteRecord(alone, RecordLength, 51, changed.data(), HeaderLength), RecordLength);
  ASSERT_EQ(ReadRecord(alone, RecordLength, 51, buffer, HeaderLength), RecordLength);
  EXPECT_EQ(std::string((char*)buffer, RecordLength), changed);
  EXPECT_EQ(CloseFile(alone), 0);
}

// A handle closed behind the file access's back must not pass what it held
// back to the next file that gets the same handle number.
TEST_F(FileAccessTest, HandleClosedElsewhereLeavesNoBytesBehind) {
  int first = OpenFile("A.DBF", OpenCreate);
  ASSERT_GE(first, 0);
  unsigned char record[RecordLength];
  std::memset(record, 'a', sizeof record);
  for (int n = 1; n <= 5; ++n)
    ASSERT_EQ(WriteRecord(first, RecordLength, n, record, HeaderLength), RecordLength);
  ASSERT_EQ(FileClose(first), 0);
  dir_.Write("B.DBF", "bbbb");
  int second = OpenFile("B.DBF", OpenReadWrite);
  ASSERT_EQ(second, first) << "the system hands the number out again";
  EXPECT_EQ(CloseFile(second), 0);
  EXPECT_EQ(dir_.Read("B.DBF"), "bbbb");
}

// Reads that continue each other are served from memory: with the next
// system read made to fail, the following records still arrive, while a
// random read always reaches the disk (and so sees other programs' changes).
TEST_F(FileAccessTest, SequentialReadsAreServedAhead) {
  std::string file = Pattern(HeaderLength + 1000 * RecordLength);
  dir_.Write("T.DBF", file);
  int handle = OpenFile("T.DBF", OpenReadOnly);
  unsigned char buffer[RecordLength];
  ASSERT_EQ(ReadRecord(handle, RecordLength, 1, buffer, HeaderLength), RecordLength);
  ASSERT_EQ(ReadRecord(handle, RecordLength, 2, buffer, HeaderLength), RecordLength);
  FilesFailNth(FileOpRead, 1);
  for (int n = 3; n <= 20; ++n) {
    ASSERT_EQ(ReadRecord(handle, RecordLength, n, buffer, HeaderLength), RecordLength);
    ASSERT_EQ(std::string((char*)buffer, RecordLength), RecordOf(file, n));
  }
  EXPECT_EQ(ReadRecord(handle, RecordLength, 900, buffer, HeaderLength), -1);
  EXPECT_EQ(ReadRecord(handle, RecordLength, 900, buffer, HeaderLength), RecordLength);
  FilesFailNth(FileOpRead, 1);  // a random read inside the old window goes to the disk too
  EXPECT_EQ(ReadRecord(handle, RecordLength, 5, buffer, HeaderLength), -1);
  EXPECT_EQ(CloseFile(handle), 0);
}

// Records in place: every record of the run is the file's bytes, whatever
// record length makes the window end inside a record, a write through the
// handle shows in the records read after it, the record the file ends
// inside is left to ReadRecord (which zero-fills it), and a handle that
// buffers nothing gives no records in place.
TEST_F(FileAccessTest, RecordsInPlaceAreTheFileBytes) {
  for (int length : {2, 20, 4097, 65535}) {
    SCOPED_TRACE(length);
    const int whole = std::max(40, 1000000 / length);
    std::string file = Pattern(HeaderLength + size_t(whole) * length + size_t(length) / 2);
    dir_.Write("T.DBF", file);
    int handle = OpenFile("T.DBF", OpenReadWrite);
    ASSERT_GE(handle, 0);
    std::string changed(size_t(length), 'w');
    int n = 1, runs = 0;
    while (n <= whole) {
      const unsigned char* records = nullptr;
      int64_t count = ReadRecordsInPlace(handle, length, n, HeaderLength, uint32_t(whole + 5), &records);
      ASSERT_GT(count, 0) << n;
      ASSERT_LE(n + count - 1, whole);
      for (int64_t i = 0; i < count; ++i, ++n)
        ASSERT_EQ(std::string((const char*)records + i * length, size_t(length)),
                  file.substr(HeaderLength + size_t(n - 1) * length, size_t(length))) << n;
      if (++runs == 3 && n + 1 <= whole) {
        // The next record changes on the disk through the handle.
        ASSERT_EQ(WriteRecord(handle, length, n + 1, changed.data(), HeaderLength), length);
        file.replace(HeaderLength + size_t(n) * length, size_t(length), changed);
      }
    }
    EXPECT_GT(runs, 3);
    const unsigned char* records = nullptr;
    EXPECT_EQ(ReadRecordsInPlace(handle, length, n, HeaderLength, 10, &records), 0);
    std::vector<unsigned char> last(size_t(length), 0xEE);
    EXPECT_EQ(ReadRecord(handle, length, n, last.data(), HeaderLength), length / 2);
    EXPECT_EQ(std::string((const char*)last.data(), size_t(length / 2)), file.substr(file.size() - length / 2));
    EXPECT_EQ(std::count(last.begin() + length / 2, last.end(), 0), length - length / 2);
    int other = OpenFile("T.DBF", OpenReadOnly);
    EXPECT_EQ(ReadRecordsInPlace(handle, length, 1, HeaderLength, 10, &records), 0);
    EXPECT_EQ(CloseFile(other), 0);
    EXPECT_EQ(CloseFile(handle), 0);
  }
}

// A run that starts anywhere but where the last read ended reads the disk:
// a change another program made meanwhile is seen, and a failed read says so.
TEST_F(FileAccessTest, RecordsInPlaceRereadOutsideTheRun) {
  std::string file = Pattern(HeaderLength + 1000 * RecordLength);
  dir_.Write("T.DBF", file);
  int handle = OpenFile("T.DBF", OpenReadOnly);
  const unsigned char* records = nullptr;
  ASSERT_GT(ReadRecordsInPlace(handle, RecordLength, 1, HeaderLength, 100, &records), 2);
  int outside = open("T.DBF", O_WRONLY);
  ASSERT_EQ(pwrite(outside, "CHANGED", 7, HeaderLength), 7);
  close(outside);
  ASSERT_GT(ReadRecordsInPlace(handle, RecordLength, 1, HeaderLength, 100, &records), 0);
  EXPECT_EQ(std::string((const char*)records, 7), "CHANGED");
  FilesFailNth(FileOpRead, 1);
  EXPECT_EQ(ReadRecordsInPlace(handle, RecordLength, 500, HeaderLength, 100, &records), -1);
  EXPECT_EQ(ReadRecordsInPlace(handle, RecordLength, 0, HeaderLength, 100, &records), 0);
  EXPECT_EQ(ReadRecordsInPlace(handle, 0, 1, HeaderLength, 100, &records), 0);
  EXPECT_EQ(CloseFile(handle), 0);
}

// A held-back write that fails is reported by the next flush or close,
// once, and never lost silently.
TEST_F(FileAccessTest, FailedWriteBehindIsReported) {
  enum Report { ByFlush, ByClose };
  for (Report report : {ByFlush, ByClose}) {
    int handle = OpenFile("W.DBF", OpenCreate);
    ASSERT_GE(handle, 0);
    unsigned char record[RecordLength] = {' '};
    ASSERT_EQ(WriteRecord(handle, RecordLength, 1, record, HeaderLength), RecordLength);
    FilesFailNth(FileOpWrite, 1);  // the first write that reaches the system from now on
    for (int n = 2; n <= 10; ++n)
      ASSERT_EQ(WriteRecord(handle, RecordLength, n, record, HeaderLength), RecordLength);
    if (report == ByFlush) {
      EXPECT_EQ(FlushFile(handle), -1);
      EXPECT_EQ(FlushFile(handle), 0) << "reported once";
      EXPECT_EQ(CloseFile(handle), 0);
    } else {
      EXPECT_EQ(CloseFile(handle), -1);
    }
    FilesFailNth(FileOpWrite, 0);
    ASSERT_EQ(std::filesystem::remove(dir_.File("W.DBF")), true);
  }
}

TEST_F(FileAccessTest, FlushAndLengthChangeWriteHeldBackBytesFirst) {
  int handle = OpenFile("Z.DBF", OpenCreate);
  ASSERT_GE(handle, 0);
  unsigned char record[RecordLength];
  std::memset(record, 'x', sizeof record);
  for (int n = 1; n <= 50; ++n)
    ASSERT_EQ(WriteRecord(handle, RecordLength, n, record, HeaderLength), RecordLength);
  ASSERT_EQ(FlushFile(handle), 0);
  EXPECT_EQ(std::filesystem::file_size(dir_.File("Z.DBF")), HeaderLength + 50 * RecordLength);
  for (int n = 51; n <= 60; ++n)
    ASSERT_EQ(WriteRecord(handle, RecordLength, n, record, HeaderLength), RecordLength);
  ASSERT_EQ(SetFileLength(handle, HeaderLength), 0);  // as a zap does
  EXPECT_EQ(CloseFile(handle), 0);
  EXPECT_EQ(std::filesystem::file_size(dir_.File("Z.DBF")), HeaderLength)
      << "held-back records must not land after the length change";
}

// The program-end hook writes what is held back when the program ends
// without closing the file.
TEST_F(FileAccessTest, ProgramEndWritesHeldBackBytes) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int handle = OpenFile("END.DBF", OpenCreate);
    unsigned char record[RecordLength];
    std::memset(record, 'e', sizeof record);
    for (int n = 1; n <= 30; ++n)
      if (WriteRecord(handle, RecordLength, n, record, HeaderLength) != RecordLength) _exit(3);
    EndProgram(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string bytes = dir_.Read("END.DBF");
  ASSERT_EQ(bytes.size(), HeaderLength + 30 * RecordLength);
  EXPECT_EQ(bytes.substr(HeaderLength), std::string(30 * RecordLength, 'e'));
}

TEST_F(FileAccessTest, StandardHandlesAreNeverClosed) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  int saved = dup(4);  // whatever the test runner had there
  ASSERT_EQ(dup2(pipeEnds[1], 4), 4);
  for (int handle = 0; handle <= 4; ++handle) EXPECT_EQ(CloseFile(handle), 0);
  EXPECT_NE(fcntl(4, F_GETFD), -1) << "handle 4 was closed";
  EXPECT_EQ(write(4, "k", 1), 1);
  if (saved >= 0) { dup2(saved, 4); close(saved); } else { close(4); }
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

}  // namespace
