// Binary files by handle on POSIX: every name goes through ResolveName, every
// handle is a descriptor above 4, and every call can be made to fail by the
// test hook.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/names.h"
#include "platform/system.h"

namespace {

constexpr int LowestHandle = 5;     // handles 0-4 are the standard devices
constexpr mode_t NewFileMode = 0666;  // the umask decides the rest

// Moves a descriptor above 4; the original is closed.  -1 on failure.
int RaiseHandle(int fd) {
  if (fd < 0 || fd >= LowestHandle) return fd;
  int raised = fcntl(fd, F_DUPFD_CLOEXEC, LowestHandle);
  int saved = errno;
  close(fd);
  errno = saved;
  return raised;
}

// True for what a file handle may stand on: a regular file (or a
// character device where the caller allows one).
bool IsOpenable(int fd, bool allowDevice) {
  struct stat status;
  if (fstat(fd, &status) != 0) return false;
  if (S_ISREG(status.st_mode) || (allowDevice && S_ISCHR(status.st_mode))) return true;
  errno = S_ISDIR(status.st_mode) ? EISDIR : EACCES;
  return false;
}

}  // namespace

// Opens without blocking (a FIFO named like a table must not hang the
// program), checks what was opened, then clears the non-blocking flag.
int OpenSystemFile(const char* systemPath, int flags, bool allowDevice) {
  int fd;
  do fd = open(systemPath, flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, NewFileMode);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  if (!IsOpenable(fd, allowDevice) || fcntl(fd, F_SETFL, flags & O_APPEND) != 0) {
    int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  return RaiseHandle(fd);
}

// Opens with O_CREAT but never creates through a symbolic link: a link to
// an existing file opens that file (a table that is a link is written
// where it points), a link to nothing is refused (ELOOP).
int OpenOrCreateSystemFile(const char* systemPath, int flags, bool allowDevice) {
  int fd = OpenSystemFile(systemPath, flags | O_NOFOLLOW, allowDevice);
  if (fd >= 0 || errno != ELOOP) return fd;
  struct stat target;
  if (stat(systemPath, &target) != 0) {
    errno = ELOOP;
    return -1;
  }
  return OpenSystemFile(systemPath, flags & ~(O_CREAT | O_EXCL), allowDevice);
}

// Opens an existing file in one of the three access modes.
int FileOpen(const char* path, FileAccessMode mode) {
  int flags = mode == FileReadOnly ? O_RDONLY : mode == FileWriteOnly ? O_WRONLY
            : mode == FileReadWrite ? O_RDWR : -1;
  char systemPath[SystemPathSize];
  if (FailThisCall(FileOpOpen) || flags < 0) return -1;
  if (ResolveName(path, NameExisting, systemPath, sizeof systemPath) != 1) {
    errno = ENOENT;
    return -1;
  }
  return OpenSystemFile(systemPath, flags, false);
}

// Brings a file into existence (an existing one is opened, never
// truncated) under the name the naming rules choose.
int FileCreate(const char* path) {
  char systemPath[SystemPathSize];
  if (FailThisCall(FileOpCreate)) return -1;
  if (ResolveName(path, NameNew, systemPath, sizeof systemPath) < 0) return -1;
  return OpenOrCreateSystemFile(systemPath, O_RDWR | O_CREAT, false);
}

// Creates a file that must be new: an existing entry of the name (a
// symbolic link too) makes it fail with EEXIST.
int FileCreateNew(const char* path) {
  char systemPath[SystemPathSize];
  if (FailThisCall(FileOpCreate)) return -1;
  if (ResolveName(path, NameNew, systemPath, sizeof systemPath) < 0) return -1;
  return OpenSystemFile(systemPath, O_RDWR | O_CREAT | O_EXCL, false);
}

// Creates the file or empties an existing one, for writing.
int FileCreateEmpty(const char* path) {
  char systemPath[SystemPathSize];
  if (FailThisCall(FileOpCreate)) return -1;
  if (ResolveName(path, NameNew, systemPath, sizeof systemPath) < 0) return -1;
  return OpenOrCreateSystemFile(systemPath, O_WRONLY | O_CREAT | O_TRUNC, false);
}

// Closes a handle the program opened; the standard devices stay open.
int FileClose(int handle) {
  if (handle < LowestHandle) return -1;
  if (FailThisCall(FileOpClose)) {
    close(handle);
    return -1;
  }
  return close(handle) == 0 || errno == EINTR ? 0 : -1;
}

// Reads until count bytes or the end of the file; EINTR is retried.
int64_t FileReadAt(int handle, uint64_t offset, void* buffer, uint64_t count) {
  if (FailThisCall(FileOpRead) || offset > static_cast<uint64_t>(INT64_MAX)) return -1;
  if (count > static_cast<uint64_t>(INT64_MAX) - offset) count = static_cast<uint64_t>(INT64_MAX) - offset;
  uint64_t done = 0;
  while (done < count) {
    ssize_t n = pread(handle, static_cast<char*>(buffer) + done, count - done,
                      static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<uint64_t>(n);
  }
  return static_cast<int64_t>(done);
}

// Writes all count bytes; a write that stores nothing (a full disk) or
// fails is an error.
int64_t FileWriteAt(int handle, uint64_t offset, const void* buffer, uint64_t count) {
  if (FailThisCall(FileOpWrite) || offset > static_cast<uint64_t>(INT64_MAX) ||
      count > static_cast<uint64_t>(INT64_MAX) - offset)
    return -1;
  uint64_t done = 0;
  while (done < count) {
    int64_t passed = ShapeSystemWrite(size_t(count - done));
    ssize_t n = passed < 0 ? -1
                           : pwrite(handle, static_cast<const char*>(buffer) + done, size_t(passed),
                                    static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return -1;
    }
    done += static_cast<uint64_t>(n);
  }
  return static_cast<int64_t>(done);
}

// Sets the length; the system fills a longer file with zero bytes.
int FileSetLength(int handle, uint64_t length) {
  if (FailThisCall(FileOpSetLength) || length > static_cast<uint64_t>(INT64_MAX)) return -1;
  int rc;
  do rc = ftruncate(handle, static_cast<off_t>(length));
  while (rc != 0 && errno == EINTR);
  return rc == 0 ? 0 : -1;
}

// Flushes the file's data to the disk.
int FileSync(int handle) {
  if (FailThisCall(FileOpSync)) return -1;
  return fsync(handle) == 0 ? 0 : -1;
}

void FileStartWriteBack(int handle, uint64_t offset, uint64_t count) {
  (void)sync_file_range(handle, static_cast<off_t>(offset), static_cast<off_t>(count),
                        SYNC_FILE_RANGE_WRITE);
}

// The length of an open file.
int64_t FileLength(int handle) {
  struct stat status;
  if (fstat(handle, &status) != 0) return -1;
  return static_cast<int64_t>(status.st_size);
}

// Existence, kind, write permission and size of a name.
void FileStatus(const char* path, FileInfo* info) {
  *info = FileInfo{};
  char systemPath[SystemPathSize];
  struct stat status;
  if (ResolveName(path, NameExisting, systemPath, sizeof systemPath) != 1) return;
  if (stat(systemPath, &status) != 0) return;
  info->exists = true;
  info->isDirectory = S_ISDIR(status.st_mode);
  info->isSpecial = !info->isDirectory && !S_ISREG(status.st_mode);
  info->readOnly = access(systemPath, W_OK) != 0;
  info->size = info->isDirectory ? 0 : static_cast<uint64_t>(status.st_size);
}

namespace {

// Renames without ever replacing an existing target: the system's own
// refusal where the file system has one, else a check just before.
int RenameNoReplace(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  struct stat status;
  if (lstat(to, &status) == 0) {
    errno = EEXIST;
    return -1;
  }
  return rename(from, to) == 0 ? 0 : -1;
}

}  // namespace

// Renames an existing entry to a name that does not exist; the new name
// follows the naming rules for new files.
int FileRename(const char* from, const char* to) {
  char source[SystemPathSize], target[SystemPathSize];
  if (FailThisCall(FileOpRename)) return -1;
  if (ResolveName(from, NameExisting, source, sizeof source) != 1) {
    errno = ENOENT;
    return -1;
  }
  int rc = ResolveName(to, NameNew, target, sizeof target);
  if (rc != 0) {
    if (rc == 1) errno = EEXIST;
    return -1;
  }
  if (RenameNoReplace(source, target) != 0) return -1;
  RememberGoneName(from, source);
  AfterFreeing(FileOpRename, source);
  return 0;
}

int FileReplace(const char* from, const char* to) {
  char source[SystemPathSize], target[SystemPathSize];
  if (FailThisCall(FileOpRename)) return -1;
  if (ResolveName(from, NameExisting, source, sizeof source) != 1) {
    errno = ENOENT;
    return -1;
  }
  if (ResolveName(to, NameNew, target, sizeof target) < 0) return -1;
  if (rename(source, target) != 0) return -1;
  RememberGoneName(from, source);
  return 0;
}

// Deletes a file (never a directory).
int FileDelete(const char* path) {
  char systemPath[SystemPathSize];
  if (FailThisCall(FileOpDelete)) return -1;
  if (ResolveName(path, NameExisting, systemPath, sizeof systemPath) != 1) {
    errno = ENOENT;
    return -1;
  }
  if (unlink(systemPath) != 0) return -1;
  RememberGoneName(path, systemPath);
  AfterFreeing(FileOpDelete, systemPath);
  return 0;
}

// Through every link to the real file; a path below the current directory
// is given relative to it, as the program's names are.
int FileLinkTarget(const char* path, char* target, int size) {
  char systemPath[SystemPathSize], real[PATH_MAX], here[PATH_MAX];
  struct stat status;
  if (size < 1 || ResolveName(path, NameExisting, systemPath, sizeof systemPath) != 1) return 0;
  if (lstat(systemPath, &status) != 0 || !S_ISLNK(status.st_mode)) return 0;
  if (realpath(systemPath, real) == nullptr || getcwd(here, sizeof here) == nullptr) return -1;
  size_t length = std::strlen(here);
  const char* shown = real;
  if (std::strncmp(real, here, length) == 0 && real[length] == '/') shown = real + length + 1;
  if (std::strlen(shown) >= static_cast<size_t>(size)) return -1;
  std::memcpy(target, shown, std::strlen(shown) + 1);
  return 1;
}

namespace {

// The directory a link lies in, resolved like its target.
bool RealDirectoryOf(const char* systemPath, char* directory) {
  char parent[PATH_MAX];
  if (std::snprintf(parent, sizeof parent, "%s", systemPath) >= int(sizeof parent)) return false;
  char* slash = std::strrchr(parent, '/');
  if (slash == nullptr) std::strcpy(parent, ".");
  else if (slash == parent) parent[1] = 0;
  else *slash = 0;
  return realpath(parent, directory) != nullptr;
}

}  // namespace

int FileLinkLeadsOut(const char* path, char* real, int size) {
  char systemPath[SystemPathSize], target[PATH_MAX], directory[PATH_MAX];
  struct stat status;
  if (size < 1 || ResolveName(path, NameExisting, systemPath, sizeof systemPath) != 1) return 0;
  if (lstat(systemPath, &status) != 0 || !S_ISLNK(status.st_mode)) return 0;
  if (realpath(systemPath, target) == nullptr || !RealDirectoryOf(systemPath, directory)) return -1;
  size_t length = std::strlen(directory);
  bool below = length == 1 || (std::strncmp(target, directory, length) == 0 && target[length] == '/');
  if (below) return 0;
  if (std::strlen(target) >= static_cast<size_t>(size)) return -1;
  std::memcpy(real, target, std::strlen(target) + 1);
  return 1;
}

// Free space for the user on the disk of the current directory, 64 bits.
uint64_t DiskFreeBytes() {
  uint64_t fixed;
  if (FixedFreeBytes(&fixed)) return fixed;
  struct statvfs disk;
  if (statvfs(".", &disk) != 0) return 0;
  return static_cast<uint64_t>(disk.f_bavail) * static_cast<uint64_t>(disk.f_frsize);
}

// As DiskFreeBytes, but a failed statvfs is told apart from a full disk.
int QueryDiskFreeBytes(uint64_t* bytes) {
  *bytes = 0;
  if (FailFreeBytesQuery()) return -1;
  if (FixedFreeBytes(bytes)) return 0;
  struct statvfs disk;
  if (statvfs(".", &disk) != 0) return -1;
  *bytes = static_cast<uint64_t>(disk.f_bavail) * static_cast<uint64_t>(disk.f_frsize);
  return 0;
}

// The name on disk, relative to the current directory as the program's
// name was.
bool ResolveFileName(const char* path, char* resolved, int size) {
  if (size < 1) return false;
  resolved[0] = 0;
  char systemPath[SystemPathSize];
  if (ResolveName(path, NameExisting, systemPath, sizeof systemPath) != 1) return false;
  size_t length = std::strlen(systemPath);
  if (length >= static_cast<size_t>(size)) return false;
  std::memcpy(resolved, systemPath, length + 1);
  return true;
}
