// What the platform's files share below their public headers: the test
// hook's count of calls and the one way a handle is opened.
// Only the platform's own files include this header.
#pragma once
#include "platform/files.h"

// Counts a call of the operation; true when the test hook makes it fail
// (errno is then set as a failing system call would set it).
bool FailThisCall(FileOperation operation);
// Opens a system path with open(2) flags (O_CLOEXEC added) and mode bits
// for a new file, moves the handle above 4 and refuses what is not a
// regular file (character devices too, unless allowDevice).  -1 on failure.
[[nodiscard]] int OpenSystemFile(const char* systemPath, int flags, bool allowDevice);
// As OpenSystemFile with O_CREAT in flags, but a symbolic link of the name
// is followed only to a file that exists: nothing is created through one.
[[nodiscard]] int OpenOrCreateSystemFile(const char* systemPath, int flags, bool allowDevice);
