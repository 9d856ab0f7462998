// Handles, positioned transfers, rename and delete, free space, write
// permission and the test hook that makes calls fail.
#include <errno.h>
#include <sys/wait.h>

#include <functional>

#include "platform/directory.h"
#include "platform/files.h"
#include "platform_fixture.h"

namespace {

using FilesTest = PlatformDirTest;

// Runs the checks in a child process, where the descriptors 3 and 4 are
// closed first so that a plain open would hand them out.
void WithLowDescriptorsFree(const std::function<bool()>& checks) {
  pid_t child = fork();
  if (child == 0) {
    close(3);
    close(4);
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
  EXPECT_EQ(FileWriteAt(handle, 10, "rec", 3), 3);  // past the end: the gap reads as zeros
  char buffer[32];
  EXPECT_EQ(FileReadAt(handle, 4, buffer, sizeof buffer), 9);
  EXPECT_EQ(std::string(buffer, 9), std::string("er\0\0\0\0rec", 9));
  EXPECT_EQ(FileReadAt(handle, 13, buffer, 4), 0);
  EXPECT_EQ(FileLength(handle), 13);
  ASSERT_EQ(FileSetLength(handle, 16), 0);
  ASSERT_EQ(FileSetLength(handle, 5), 0);
  ASSERT_EQ(FileSetLength(handle, 8), 0);
  EXPECT_EQ(FileSync(handle), 0);
  FileClose(handle);
  EXPECT_EQ(Get("T.DBF"), std::string("heade\0\0\0", 8));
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
    FilesFailNth(c.op, c.op == FileOpRename ? 3 : 2);
    EXPECT_TRUE(c.call()) << "operation " << c.op << ", first call";
    EXPECT_FALSE(c.call()) << "operation " << c.op << ", the call that must fail";
    EXPECT_TRUE(c.call()) << "operation " << c.op << ", after it";
    FilesFailNth(c.op, 0);
  }
  FilesFailNth(FileOpWrite, 1);
  EXPECT_EQ(FileWriteAt(handle, 0, "y", 1), -1);
  FileClose(handle);
  EXPECT_EQ(Get("f.dbf"), "x123456789");  // the failed write stored nothing
}

TEST_F(FilesTest, FreeSpaceIsCountedInSixtyFourBits) {
  EXPECT_GT(DiskFreeBytes(), 0u);
  FilesSetFreeBytes(6ll << 30);
  EXPECT_EQ(DiskFreeBytes(), 6ull << 30);
  FilesSetFreeBytes(-1);
  EXPECT_NE(DiskFreeBytes(), 6ull << 30);
}

// Runs the checks as an ordinary user (root may write anything), in a child.
void AsOrdinaryUser(const std::function<bool()>& checks) {
  pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    _exit(checks() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a check failed, 2: could not drop privileges";
}

TEST_F(FilesTest, EntriesWithoutWritePermissionAreReadOnly) {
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
    unsigned char attributes[2] = {0xFF, 0xFF};
    for (int rc = FindFirst(&record, "*.DBF"); rc == 0; rc = FindNext(&record))
      attributes[record.name[1] == 'O' ? 0 : 1] = record.attribute;
    int readOnly = FileOpen("RO.DBF", FileReadOnly);
    bool ok = ro.exists && ro.readOnly && rw.exists && !rw.readOnly && attributes[0] == AttributeReadOnly &&
              attributes[1] == 0 && FileOpen("RO.DBF", FileReadWrite) == -1 && readOnly > 4 &&
              FileCreateEmpty("ro.dbf") == -1;
    FileClose(readOnly);
    return ok;
  });
  EXPECT_EQ(Get("ro.dbf"), "data");
}

}  // namespace
