// What the platform's files share below their public headers: the fault
// plan's questions, the end hooks and the one way a handle is opened.
// Only the platform's own files include this header.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/files.h"

#ifdef TALVOR_FAULT_HOOKS
// faults.cpp, in the test builds' platform only.
// Counts a call of the operation; true when the test hook makes it fail
// (errno is then set as a failing system call would set it).
bool FailThisCall(FileOperation operation);
// True when the test hook makes this allocation fail.
bool FailThisAllocation();
// True, with the figure in *bytes, when a test has fixed the free space.
bool FixedFreeBytes(uint64_t* bytes);
// True while a test makes the free-space query fail.
bool FailFreeBytesQuery();
// Runs a test's hook once, after the rename or delete it waits for.
void AfterFreeing(FileOperation operation, const char* freedPath);
// The bytes a system write of count bytes is to pass on as the test hook
// shapes it (count, or fewer for a short write), or -1 with errno set for
// a write that is interrupted or fails.  Safe in any thread.
int64_t ShapeSystemWrite(size_t count);
#else
// The program's own build: nothing is made to fail, nothing is fixed.
constexpr bool FailThisCall(FileOperation) { return false; }
constexpr bool FailThisAllocation() { return false; }
constexpr bool FixedFreeBytes(uint64_t*) { return false; }
constexpr bool FailFreeBytesQuery() { return false; }
constexpr void AfterFreeing(FileOperation, const char*) {}
constexpr int64_t ShapeSystemWrite(size_t count) { return int64_t(count); }
#endif

// Calls every hook of AtProgramEnd once, whichever road ends the program.
void RunEndHooks();
// Opens a system path with open(2) flags (O_CLOEXEC added) and mode bits
// for a new file, moves the handle above 4 and refuses what is not a
// regular file (character devices too, unless allowDevice).  -1 on failure.
[[nodiscard]] int OpenSystemFile(const char* systemPath, int flags, bool allowDevice);
// As OpenSystemFile with O_CREAT in flags, but a symbolic link of the name
// is followed only to a file that exists: nothing is created through one.
[[nodiscard]] int OpenOrCreateSystemFile(const char* systemPath, int flags, bool allowDevice);
