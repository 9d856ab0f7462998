// Handles, positioned transfers, rename and delete, free space, write
// permission and the test hook that makes calls fail.
#include <errno.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <functional>

#include "platform/directory.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/textfile.h"
#include "platform_fixture.h"

namespace {

using FilesTest = PlatformDirTest;

// Runs the checks in a child process, where the descriptors 3 and 4 are
// closed first so that a plain open would hand them out.
void WithLowDescriptorsFree(const std::function<bool()>& checks) {
  // Closing descriptors in a child leaves those of the test runner untouched. Failed expectations
  // in the child would not reach the parent's results, so the checks return a bool that travels as
  // the exit status.
  pid_t child = fork();
  if (child == 0) {
    close(3);
    close(4);
    // _exit skips the exit handlers and stream buffers copied from the parent, which would
    // otherwise run or be flushed twice.
    _exit(checks() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(FilesTest, HandlesAreAboveFourAndNotInherited) {
  Put("a.dbf", "a");
  WithLowDescriptorsFree([] {
    int handles[] = {FileOpen("A.DBF", FileReadOnly), FileOpen("a.dbf", FileReadWrite),
                     FileCreate("B.DBF"), FileCreateEmpty("C.DBF")};
    // fcntl gives -1 for a closed descriptor, so this shows that no open left a duplicate behind
    // on 3 or 4.
    bool ok = fcntl(3, F_GETFD) == -1 && fcntl(4, F_GETFD) == -1;
    for (int handle : handles) ok = ok && handle > 4 && (fcntl(handle, F_GETFD) & FD_CLOEXEC);
    for (int handle : handles) ok = ok && FileClose(handle) == 0;
    return ok;
  });
  EXPECT_EQ(FileClose(2), -1);  // the standard devices are never closed
  EXPECT_NE(fcntl(2, F_GETFD), -1);
  EXPECT_EQ(FileOpen("A.DBF", static_cast<FileAccessMode>(4)), -1);
}

TEST_F(FilesTest, TransfersArePositionedAndShortAtTheEnd) {
  int handle = FileCreate("T.DBF");
  ASSERT_GT(handle, 4);
  EXPECT_EQ(FileWriteAt(handle, 0, "header", 6), 6);
  // The header ends at 6, so bytes 6 to 9 are the gap and the length becomes 13. Reading from 4
  // then yields 13 - 4 = 9 bytes, fewer than asked for.
  EXPECT_EQ(FileWriteAt(handle, 10, "rec", 3), 3);  // past the end: the gap reads as zeros
  char buffer[32];
  EXPECT_EQ(FileReadAt(handle, 4, buffer, sizeof buffer), 9);
  EXPECT_EQ(std::string(buffer, 9), std::string("er\0\0\0\0rec", 9));
  // Reading exactly at the end is no failure: it gives 0, not -1.
  EXPECT_EQ(FileReadAt(handle, 13, buffer, 4), 0);
  EXPECT_EQ(FileLength(handle), 13);
  // Grown, cut to 5, then grown to 8: the three bytes regained must be zeros and not what stood
  // there before the cut.
  ASSERT_EQ(FileSetLength(handle, 16), 0);
  ASSERT_EQ(FileSetLength(handle, 5), 0);
  ASSERT_EQ(FileSetLength(handle, 8), 0);
  EXPECT_EQ(FileSync(handle), 0);
  FileClose(handle);
  EXPECT_EQ(Get("T.DBF"), std::string("heade\0\0\0", 8));
  // An offset that 32 bits cannot hold; cut to 32 bits it would land at 1 GiB, and the length
  // below would show it.
  const uint64_t beyond4GiB = 5ull << 30;
  handle = FileOpen("T.DBF", FileReadWrite);
  ASSERT_EQ(FileWriteAt(handle, beyond4GiB, "z", 1), 1);
  EXPECT_EQ(FileLength(handle), static_cast<int64_t>(beyond4GiB + 1));
  EXPECT_EQ(FileReadAt(handle, beyond4GiB, buffer, 4), 1);
  FileClose(handle);
}

TEST_F(FilesTest, RenameNeverReplacesAnExistingFile) {
  Put("a.dbf", "A");
  Put("b.dbf", "B");
  // Both names are looked up without regard to case, so B.DBF collides with b.dbf even where the
  // file system itself tells them apart.
  EXPECT_EQ(FileRename("A.DBF", "B.DBF"), -1);
  EXPECT_EQ(FileRename("a.dbf", "b.dbf"), -1);
  EXPECT_EQ(FileRename("A.DBF", "a.dbf"), -1);  // itself, in another case
  EXPECT_EQ(FileRename("NONE.DBF", "C.DBF"), -1);
  EXPECT_EQ(Get("a.dbf"), "A");
  EXPECT_EQ(Get("b.dbf"), "B");
  ASSERT_EQ(FileRename("A.DBF", "C.DBF"), 0);
  EXPECT_EQ(DiskNames(), (std::vector<std::string>{"C.DBF", "b.dbf"}));
  EXPECT_EQ(FileDelete("B.DBF"), 0);
  EXPECT_EQ(FileDelete("B.DBF"), -1);
  EXPECT_EQ(DiskNames(), std::vector<std::string>{"C.DBF"});
}

TEST_F(FilesTest, TheNthCallOfEachOperationCanBeMadeToFail) {
  Put("f.dbf", "0123456789");
  int handle = FileOpen("F.DBF", FileReadWrite);
  ASSERT_GT(handle, 4);
  char byte;
  // Numbers the created files, so that each run of the create case makes a new one.
  int serial = 0;
  struct Case { FileOperation op; std::function<bool()> call; } cases[] = {
      {FileOpOpen, [] { int h = FileOpen("F.DBF", FileReadOnly); FileClose(h); return h > 4; }},
      {FileOpCreate, [&] { int h = FileCreate(("N" + std::to_string(serial++) + ".DBF").c_str()); FileClose(h); return h > 4; }},
      {FileOpRead, [&] { return FileReadAt(handle, 0, &byte, 1) == 1; }},
      {FileOpWrite, [&] { return FileWriteAt(handle, 0, "x", 1) == 1; }},
      {FileOpSetLength, [&] { return FileSetLength(handle, 10) == 0; }},
      {FileOpSync, [&] { return FileSync(handle) == 0; }},
      {FileOpRename, [] { return FileRename("F.DBF", "G.DBF") == 0 && FileRename("G.DBF", "F.DBF") == 0; }},
      {FileOpDelete, [] { Put("d.dbf", "d"); return FileDelete("D.DBF") == 0; }},
      {FileOpClose, [] { return FileClose(FileOpen("F.DBF", FileReadOnly)) == 0; }},
  };
  for (const Case& c : cases) {
    // Each case is run three times and only the second may fail. Most cases make one call of their
    // operation per run, so the 2nd call is armed. The rename case makes two, there and back, so
    // the 3rd call opens its second run; its failure skips the way back and leaves F.DBF in place
    // for the third run.
    FilesFailNth(c.op, c.op == FileOpRename ? 3 : 2);
    EXPECT_TRUE(c.call()) << "operation " << c.op << ", first call";
    EXPECT_FALSE(c.call()) << "operation " << c.op << ", the call that must fail";
    EXPECT_TRUE(c.call()) << "operation " << c.op << ", after it";
    FilesFailNth(c.op, 0);
  }
  // With 1 the very next write fails. The x in the final contents comes from the write case above.
  FilesFailNth(FileOpWrite, 1);
  EXPECT_EQ(FileWriteAt(handle, 0, "y", 1), -1);
  FileClose(handle);
  EXPECT_EQ(Get("f.dbf"), "x123456789");  // the failed write stored nothing
}

// A link that points nowhere is never a way to create a file elsewhere; a
// link to an existing file is written where it points and stays a link.
TEST_F(FilesTest, NothingIsCreatedThroughASymbolicLink) {
  // The target directory exists, so a create that followed the dangling links would succeed and
  // leave a file there.
  ASSERT_EQ(mkdir("elsewhere", 0777), 0);
  ASSERT_EQ(symlink("elsewhere/T.DBT", "T.DBT"), 0);
  ASSERT_EQ(symlink("elsewhere/R.TXT", "R.TXT"), 0);
  const std::function<int()> creates[] = {
      [] { return FileCreate("T.DBT"); }, [] { return FileCreateEmpty("T.DBT"); },
      [] { return FileCreateNew("T.DBT"); }, [] { return TextOpenWrite("R.TXT"); }};
  for (const auto& create : creates) EXPECT_EQ(create(), -1);
  EXPECT_EQ(DiskNames("elsewhere"), std::vector<std::string>{});

  Put("elsewhere/REAL.DBF", "old bytes");
  ASSERT_EQ(symlink("elsewhere/REAL.DBF", "L.DBF"), 0);
  // FileCreate keeps the contents of an existing file: writing three bytes over "old bytes" leaves
  // "new bytes".
  int handle = FileCreate("L.DBF");
  ASSERT_GT(handle, 4);
  EXPECT_EQ(FileWriteAt(handle, 0, "new", 3), 3);
  EXPECT_EQ(FileClose(handle), 0);
  EXPECT_EQ(FileCreateNew("L.DBF"), -1);
  EXPECT_EQ(errno, EEXIST);
  struct stat entry;
  // lstat looks at the link itself, where stat would follow it and report the file behind it.
  ASSERT_EQ(lstat("L.DBF", &entry), 0);
  EXPECT_TRUE(S_ISLNK(entry.st_mode));
  EXPECT_EQ(Get("elsewhere/REAL.DBF"), "new bytes");
  handle = FileCreateNew("N.DBF");
  EXPECT_GT(handle, 4);
  EXPECT_EQ(FileClose(handle), 0);
  EXPECT_EQ(FileCreateNew("n.dbf"), -1);  // the same name in another case
}

// Past the file-size limit a write fails with EFBIG instead of the signal
// ending the program.
TEST_F(FilesTest, AWritePastTheFileSizeLimitFailsAndTheProgramLives) {
  // A child, because an ordinary process cannot raise its hard limit again and the signal would
  // end the whole test run.
  pid_t child = fork();
  if (child == 0) {
    // Has to come before the writes: by default SIGXFSZ, sent for a write at the limit, ends the
    // process.
    IgnoreInterrupt();
    rlimit limit = {4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    int handle = FileCreate("BIG.DBF");
    char block[8192] = {};
    // The first write fills the file exactly to the limit and succeeds. The second starts at the
    // limit, where not one byte fits, so it fails instead of coming up short.
    bool ok = FileWriteAt(handle, 0, block, 4096) == 4096 &&
              FileWriteAt(handle, 4096, block, sizeof block) == -1 && errno == EFBIG;
    _exit(ok && FileClose(handle) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// All operations counted together: one failure, or a failure from the nth
// call on; the first failed operation is remembered.
TEST_F(FilesTest, TheNthCallOfAnyOperationCanFailOnceOrForGood) {
  Put("f.dbf", "0123456789");
  char byte;
  auto readOnce = [&] {  // three calls: open, read, close
    int handle = FileOpen("F.DBF", FileReadOnly);
    // After a failed open the read is not made and so not counted; the close below is still
    // called, whatever happened before.
    bool ok = handle > 4 && FileReadAt(handle, 0, &byte, 1) == 1;
    return FileClose(handle) == 0 && ok;
  };
  for (bool forGood : {false, true}) {
    // The first run makes calls 1 to 3, the second opens with call 4 and reads with call 5. Arming
    // again for the second round also clears the count and the remembered operation.
    FilesFailNthCall(5, forGood);
    EXPECT_TRUE(readOnce());
    // FileOpCount stands for no failure so far.
    EXPECT_EQ(FilesFirstInjectedFailure(), FileOpCount);
    EXPECT_FALSE(readOnce()) << "the read, call 5, fails";
    EXPECT_EQ(FilesFirstInjectedFailure(), FileOpRead);
    EXPECT_EQ(readOnce(), !forGood);
    EXPECT_EQ(FilesInjectedFailureCount(), forGood ? 3 : 1);  // read, close; then the open
  }
  // 0 disarms the hook and sets the failure count back to 0.
  FilesFailNthCall(0, false);
  EXPECT_TRUE(readOnce());
  EXPECT_EQ(FilesInjectedFailureCount(), 0);
}

// A system write cut short or interrupted is carried on to the last byte;
// one that fails is a failed write.
TEST_F(FilesTest, ShortAndInterruptedSystemWritesAreCarriedOn) {
  const std::string bytes = "0123456789abcdefghij";
  for (SystemWriteShape shape : {SystemWriteShort, SystemWriteInterrupted, SystemWriteFails}) {
    SCOPED_TRACE(shape);
    Put("w.dbf", "");
    int handle = FileOpen("W.DBF", FileReadWrite);
    ASSERT_GT(handle, 4);
    // Only the next system write gets the shape. Starting at offset 3 also checks that the rest of
    // a short write continues at the right place.
    FilesShapeNthSystemWrite(shape, 1);
    int64_t written = FileWriteAt(handle, 3, bytes.data(), bytes.size());
    // Disarmed before anything else is done with the file, so the shape cannot touch a later
    // write.
    FilesShapeNthSystemWrite(shape, 0);
    EXPECT_EQ(FileClose(handle), 0);
    EXPECT_EQ(written, shape == SystemWriteFails ? -1 : int64_t(bytes.size()));
    if (shape != SystemWriteFails) {
      EXPECT_EQ(Get("w.dbf"), std::string(3, '\0') + bytes);
    }
  }
}

TEST_F(FilesTest, FreeSpaceIsCountedInSixtyFourBits) {
  EXPECT_GT(DiskFreeBytes(), 0u);
  // 6 GiB does not fit 32 bits and would come out as 2 GiB in a narrower count.
  FilesSetFreeBytes(6ll << 30);
  EXPECT_EQ(DiskFreeBytes(), 6ull << 30);
  // A negative number takes the set value away, and the disk's own count is used again.
  FilesSetFreeBytes(-1);
  EXPECT_NE(DiskFreeBytes(), 6ull << 30);
}

// Runs the checks as an ordinary user (root may write anything), in a child.
void AsOrdinaryUser(const std::function<bool()>& checks) {
  pid_t child = fork();
  if (child == 0) {
    // The group goes first: once the user is no longer root, the process may not change its group.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    _exit(checks() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a check failed, 2: could not drop privileges";
}

TEST_F(FilesTest, EntriesWithoutWritePermissionAreReadOnly) {
  // Open to everyone, so the other user can reach the files and a refusal comes from a file's own
  // mode, not from the directory's.
  ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
  Put("ro.dbf", "data");
  Put("rw.dbf", "data");
  ASSERT_EQ(chmod("ro.dbf", 0444), 0);
  ASSERT_EQ(chmod("rw.dbf", 0666), 0);
  AsOrdinaryUser([] {
    FileInfo ro, rw;
    FileStatus("RO.DBF", &ro);
    FileStatus("RW.DBF", &rw);
    FindRecord record;
    // Neither expected value is 0xFF, so an entry that the search never delivers fails the check.
    unsigned char attributes[2] = {0xFF, 0xFF};
    // The second letter tells the two apart: O in RO.DBF, W in RW.DBF.
    for (int rc = FindFirst(&record, "*.DBF"); rc == 0; rc = FindNext(&record))
      attributes[record.name[1] == 'O' ? 0 : 1] = record.attribute;
    int readOnly = FileOpen("RO.DBF", FileReadOnly);
    bool ok = ro.exists && ro.readOnly && rw.exists && !rw.readOnly && attributes[0] == AttributeReadOnly &&
              attributes[1] == 0 && FileOpen("RO.DBF", FileReadWrite) == -1 && readOnly > 4 &&
              FileCreateEmpty("ro.dbf") == -1;
    FileClose(readOnly);
    return ok;
  });
  // The refused FileCreateEmpty must not have emptied the file before it failed.
  EXPECT_EQ(Get("ro.dbf"), "data");
}

}  // namespace
