// The process on POSIX: signals, environment, memory, running the command
// interpreter with the terminal handed over, and the one way out.  The end
// hooks are kept in endhooks_posix.cpp, apart from the terminal, so that a
// format core that registers one links with the platform alone.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/names.h"
#include "platform/process.h"
#include "platform/system.h"
#include "platform/terminal.h"

namespace {

constexpr const char* FallbackShell = "/bin/sh";  // the interpreter every POSIX system has

// process_posix.cpp: the answers tests put in place of the system's.
constinit const char* ProgramDirectoryOverride = nullptr;  // set by tests only
constinit const char* FallbackShellOverride = nullptr;     // set by tests only

// In the child: default signal handling and mask, then the program
// (looked up on PATH when search is set).
[[noreturn]] void ExecChild(const char* systemPath, bool search, int reportFd) {
  signal(SIGINT, SIG_DFL);
  signal(SIGQUIT, SIG_DFL);
  signal(SIGPIPE, SIG_DFL);
  signal(SIGXFSZ, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  char* const argv[] = {const_cast<char*>(systemPath), nullptr};
  if (search) execvp(systemPath, argv);
  else execv(systemPath, argv);
  int error = errno;
  ssize_t written = write(reportFd, &error, sizeof error);
  (void)written;
  _exit(127);
}

// Waits for the child; its status, or -1 when it never started (the
// child reports a failed exec through the pipe, which closes on success).
int WaitChild(pid_t child, int reportFd) {
  int error = 0;
  ssize_t n;
  do n = read(reportFd, &error, sizeof error);
  while (n < 0 && errno == EINTR);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
  if (n == static_cast<ssize_t>(sizeof error)) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Forks and runs the program; -1 when it cannot be started.
int ForkAndWait(const char* systemPath, bool search) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) ExecChild(systemPath, search, report[1]);
  close(report[1]);
  int rc = child < 0 ? -1 : WaitChild(child, report[0]);
  close(report[0]);
  return rc;
}

}  // namespace

// Ctrl+C and the quit key do not end the program; nor does the file-size
// limit (ulimit -f): a write past it fails with EFBIG and is reported.
void IgnoreInterrupt() {
  signal(SIGINT, SIG_IGN);
  signal(SIGQUIT, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

// Copies a variable's value, cut to the buffer.
bool GetEnvironment(const char* name, char* buffer, int size) {
  const char* value = std::getenv(name);
  if (size > 0) buffer[0] = 0;
  if (value == nullptr) return false;
  if (size < 1) return true;
  size_t length = std::strlen(value);
  if (length > static_cast<size_t>(size - 1)) length = static_cast<size_t>(size - 1);
  std::memcpy(buffer, value, length);
  buffer[length] = 0;
  return true;
}

// Sets NAME=value (copied; the assignment need not outlive the call).
int PutEnvironment(const char* assignment) {
  const char* equals = std::strchr(assignment, '=');
  if (equals == nullptr || equals == assignment) return -1;
  char name[256];
  size_t length = static_cast<size_t>(equals - assignment);
  if (length >= sizeof name) return -1;
  std::memcpy(name, assignment, length);
  name[length] = 0;
  return setenv(name, equals + 1, 1) == 0 ? 0 : -1;
}

// COMSPEC, SHELL or /bin/sh, the first that is there.
int FindCommandInterpreter(char* buffer, int size) {
  if (size < 1) return -1;
  if (GetEnvironment("COMSPEC", buffer, size) && buffer[0] != 0) return 0;
  if (GetEnvironment("SHELL", buffer, size) && buffer[0] != 0) return 0;
  buffer[0] = 0;
  const char* fallback = FallbackShellOverride != nullptr ? FallbackShellOverride : FallbackShell;
  if (std::strlen(fallback) >= static_cast<size_t>(size) || access(fallback, X_OK) != 0) return -1;
  std::strcpy(buffer, fallback);
  return 0;
}

void ProcessSetFallbackShell(const char* path) { FallbackShellOverride = path; }

// Runs a program with the terminal handed over; the interrupt keys reach
// the child and not this process while it runs.  A bare name that is not
// in the current directory is looked up on PATH (COMSPEC=bash).
int RunProgram(const char* path) {
  char systemPath[SystemPathSize];
  if (path == nullptr || path[0] == 0) return -1;
  bool search = false;
  if (ResolveName(path, NameExisting, systemPath, sizeof systemPath) != 1) {
    if (std::strpbrk(path, "/\\:") != nullptr || std::strlen(path) >= sizeof systemPath) return -1;
    std::strcpy(systemPath, path);
    search = true;
  }
  struct sigaction ignore = {}, oldInterrupt = {}, oldQuit = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  TerminalSuspend();
  sigaction(SIGINT, &ignore, &oldInterrupt);
  sigaction(SIGQUIT, &ignore, &oldQuit);
  int rc = ForkAndWait(systemPath, search);
  sigaction(SIGINT, &oldInterrupt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  TerminalResume();
  return rc;
}

// The program's directory: the link /proc/self/exe without its last part.
int GetProgramDirectory(char* buffer, int size) {
  if (size < 2) return -1;
  if (ProgramDirectoryOverride != nullptr) {
    size_t length = std::strlen(ProgramDirectoryOverride);
    if (length >= static_cast<size_t>(size)) return -1;
    std::memcpy(buffer, ProgramDirectoryOverride, length + 1);
    return 0;
  }
  ssize_t length = readlink("/proc/self/exe", buffer, static_cast<size_t>(size));
  if (length <= 0 || length >= size) return -1;
  buffer[length] = 0;
  char* slash = std::strrchr(buffer, '/');
  if (slash == nullptr) return -1;
  slash[slash == buffer ? 1 : 0] = 0;
  return 0;
}

void ProcessSetProgramDirectory(const char* directory) { ProgramDirectoryOverride = directory; }

// Zero-filled memory; the test hook can make one call fail.
void* AllocateMemory(size_t bytes) {
  if (FailThisAllocation()) return nullptr;
  return std::calloc(bytes ? bytes : 1, 1);
}

// Gives back a block of AllocateMemory (nullptr is allowed).
void ReleaseMemory(void* block) { std::free(block); }

// Runs the hooks, gives the terminal back and exits.
void EndProgram(int status) {
  RunEndHooks();
  TerminalStop();
  std::fflush(nullptr);
  std::exit(status);
}

bool StandardErrorIsTerminal() { return isatty(2) != 0; }
