// Binary files by handle, and file names as a FAT disk shows them.
// Every file operation of the program reaches the system through these
// functions, so that a test can make one of them fail.
//
// Names: "C:\" at the start means the root ("C:" before a relative path,
// as on DOS, the current directory), "\" and "/" separate directories,
// and each part of a path resolves to the existing entry that matches it
// without regard to case (an exact match first, then a short
// alias NAME~N.EXT of a name that is not in 8.3 form).  A file created
// under a name that was just renamed or deleted takes back its old exact
// name; a new file named after an existing one (same stem) follows its case.
#pragma once
#include <cstdint>

enum FileAccessMode : int {
  FileReadOnly = 1,
  FileWriteOnly = 2,
  FileReadWrite = 3,
};

struct FileInfo {
  bool exists;         // the name resolves to an entry
  bool isDirectory;    // the entry is a directory
  bool readOnly;       // the user may not write it
  uint64_t size;       // bytes
  bool isSpecial;      // neither a file nor a directory: a FIFO, a device, a socket
};

// Opens an existing file; -1 when it cannot be opened. Handles are above 4.
[[nodiscard]] int FileOpen(const char* path, FileAccessMode mode);
// Creates the file when it does not exist (never truncates) and opens it
// for reading and writing; -1 on failure.  Nothing is ever created through
// a symbolic link: a link to an existing file opens that file, a link to
// nothing fails.
[[nodiscard]] int FileCreate(const char* path);
// Creates a file that must not exist yet (no entry, no link), for reading
// and writing; -1 (EEXIST) when the name is taken.
[[nodiscard]] int FileCreateNew(const char* path);
// Creates the file, or empties an existing one, and opens it for writing;
// links as for FileCreate.
[[nodiscard]] int FileCreateEmpty(const char* path);
// 0, or -1 when closing reported an error.
int FileClose(int handle);
// Bytes transferred (fewer at the end of the file), or -1 on an error.
[[nodiscard]] int64_t FileReadAt(int handle, uint64_t offset, void* buffer, uint64_t count);
[[nodiscard]] int64_t FileWriteAt(int handle, uint64_t offset, const void* buffer, uint64_t count);
// Sets the length; a longer file is filled with zero bytes. 0 or -1.
[[nodiscard]] int FileSetLength(int handle, uint64_t length);
// Flushes the file to the disk (fsync). 0 or -1.
[[nodiscard]] int FileSync(int handle);
// Starts writing count bytes from offset to the disk without waiting, so a
// later FileSync of a long copy has little left to do.  Only a hint: the
// FileSync after it reports what failed.
void FileStartWriteBack(int handle, uint64_t offset, uint64_t count);
// The current length of an open file, or -1.
[[nodiscard]] int64_t FileLength(int handle);

// Status of a name: fills info (exists false when there is no such entry).
void FileStatus(const char* path, FileInfo* info);
// Renames; fails (-1) when the target exists, as on DOS. 0 on success.
[[nodiscard]] int FileRename(const char* from, const char* to);
// Renames over a file that holds the target name, in one step: until then
// that file stays whole under its name. 0 or -1.
[[nodiscard]] int FileReplace(const char* from, const char* to);
// Deletes a file. 0 or -1.
[[nodiscard]] int FileDelete(const char* path);
// The file a name that is a symbolic link points to (through every link),
// relative to the current directory when it lies below it: 1 with the
// path in target, 0 when the name is no link, -1 when it is a link to
// nothing or the path does not fit.
[[nodiscard]] int FileLinkTarget(const char* path, char* target, int size);
// The whole real path of a name that is a symbolic link (through every
// link) to a file outside the directory holding the link: 1 with the path
// in real; 0 when the name is no link or its file lies in that directory
// or below it; -1 when it is a link to nothing or the path does not fit.
[[nodiscard]] int FileLinkLeadsOut(const char* path, char* real, int size);
// Free bytes available to the user on the disk of the current directory.
[[nodiscard]] uint64_t DiskFreeBytes();
// The same figure into *bytes: 0, or -1 (and 0 bytes) when the system
// cannot tell the free space.
[[nodiscard]] int QueryDiskFreeBytes(uint64_t* bytes);
// The name of an entry as it stands on the disk, for a name the program
// uses (an alias or a name in another case); the resolved path relative to
// the current directory. False when the name does not resolve.
bool ResolveFileName(const char* path, char* resolved, int size);

// The operations a test can make fail (see FilesFailNth).
enum FileOperation : int {
  FileOpOpen, FileOpCreate, FileOpRead, FileOpWrite, FileOpSetLength,
  FileOpSync, FileOpRename, FileOpDelete, FileOpClose, FileOpCount
};
#ifdef TALVOR_FAULT_HOOKS
// Test hooks, in the test builds only.  The text streams of textfile.h
// count too: their opens as FileOpOpen ("rt") or FileOpCreate ("wt"), each
// transfer of their buffer as FileOpRead or FileOpWrite, their close as
// FileOpClose; the report streams' writes and closes as well.
// The nth call (from 1) of the operation from now on fails; 0 clears.
void FilesFailNth(FileOperation operation, int nth);
// The nth call (from 1) of any operation from now on fails, all of them
// counted together; with forGood every later call fails as well, as on a
// disk that has gone; alsoNth (above nth) fails as well.  0 clears.  Also
// restarts the two figures below.
void FilesFailNthCall(int nth, bool forGood, int alsoNth = 0);
// The operation the first injected failure hit since FilesFailNthCall, or
// FileOpCount; and the number of failures injected since then.
FileOperation FilesFirstInjectedFailure();
int FilesInjectedFailureCount();
// Calls hook once, with the system path the call freed, right after the
// next rename (FileOpRename) or delete (FileOpDelete) that succeeds, so a
// test can put something under a name the moment the program gives it up.
// nullptr clears.
void FilesAfterNextFreeing(FileOperation operation, void (*hook)(const char* freedPath));
// Makes DiskFreeBytes report this figure; a negative value clears it.
void FilesSetFreeBytes(int64_t bytes);
// Makes QueryDiskFreeBytes fail while fail is true.
void FilesFailFreeBytes(bool fail);
// What the system does to one write call: it writes half the bytes asked
// for (of two or more), is interrupted by a signal before it writes any,
// or fails as on a full disk.
enum SystemWriteShape : int { SystemWriteShort = 1, SystemWriteInterrupted, SystemWriteFails };
// The nth system write from now on (every pwrite and write the files, the
// report streams and the write-behind helper make, in whichever thread)
// meets shape; 0 clears.  These count in FilesInjectedFailureCount, as a
// FileOpWrite, from the next FilesFailNthCall on.
void FilesShapeNthSystemWrite(SystemWriteShape shape, int nth);
#endif
