// The process on POSIX: signals, environment, memory, running the command
// interpreter with the terminal handed over, and the one way out.  The end
// hooks are kept in endhooks_posix.cpp, apart from the terminal, so that a
// format core that registers one links with the platform alone.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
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

// How the child is started: its arguments, and variables set in it alone.
struct ChildStart {
  const char* arguments[6];  // argv, its first the program, ended by nullptr
  const char* variables[8];  // name and value pairs, ended by nullptr
};

// In the child: default signal handling and mask, then the program
// (looked up on PATH when search is set).
[[noreturn]] void ExecChild(const char* systemPath, bool search, const ChildStart& start, int reportFd) {
  signal(SIGINT, SIG_DFL);
  signal(SIGQUIT, SIG_DFL);
  signal(SIGPIPE, SIG_DFL);
  signal(SIGXFSZ, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int i = 0; start.variables[i] != nullptr; i += 2) setenv(start.variables[i], start.variables[i + 1], 1);
  char* const* argv = const_cast<char* const*>(start.arguments);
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
int ForkAndWait(const char* systemPath, bool search, const ChildStart& start) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) ExecChild(systemPath, search, start, report[1]);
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

namespace {

// The system path of a program name; a bare name that is not in the
// current directory is left to a search of PATH (*search).  False when
// the name cannot name a program.
bool ProgramPath(const char* path, char* systemPath, bool* search) {
  *search = false;
  if (path == nullptr || path[0] == 0) return false;
  if (ResolveName(path, NameExisting, systemPath, SystemPathSize) == 1) return true;
  if (std::strpbrk(path, "/\\:") != nullptr || std::strlen(path) >= SystemPathSize) return false;
  std::strcpy(systemPath, path);
  *search = true;
  return true;
}

// Runs the child with the terminal handed over; the interrupt keys reach
// the child and not this process while it runs.
int RunHandedOver(const char* systemPath, bool search, const ChildStart& start) {
  struct sigaction ignore = {}, oldInterrupt = {}, oldQuit = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  TerminalSuspend();
  sigaction(SIGINT, &ignore, &oldInterrupt);
  sigaction(SIGQUIT, &ignore, &oldQuit);
  int rc = ForkAndWait(systemPath, search, start);
  sigaction(SIGINT, &oldInterrupt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  TerminalResume();
  return rc;
}

}  // namespace

namespace {

// The editor's command: $VISUAL, else $EDITOR, else sensible-editor where
// there is one, else vi.  The file reaches it as "$1", never inside the
// command's text.
void EditorCommand(char* command, size_t size) {
  const char* chosen = std::getenv("VISUAL");
  if (chosen == nullptr || chosen[0] == 0) chosen = std::getenv("EDITOR");
  if (chosen != nullptr && chosen[0] != 0) {
    std::snprintf(command, size, "%s \"$@\"", chosen);
    return;
  }
  std::snprintf(command, size, "%s",
                "if command -v sensible-editor >/dev/null 2>&1; then exec sensible-editor \"$@\"; "
                "else exec vi \"$@\"; fi");
}

// A private file holding the text: mode 0600 in $TMPDIR (else /tmp).
bool WritePrivateCopy(const char* text, size_t length, char* path, size_t size) {
  const char* directory = std::getenv("TMPDIR");
  if (directory == nullptr || directory[0] == 0) directory = "/tmp";
  if (std::snprintf(path, size, "%s/talvor-memo-XXXXXX.txt", directory) >= int(size)) return false;
  int fd = mkstemps(path, 4);
  if (fd < 0) return false;
  bool whole = true;
  for (size_t done = 0; done < length && whole;) {
    ssize_t n = write(fd, text + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    whole = n > 0;
    if (whole) done += size_t(n);
  }
  if (close(fd) != 0) whole = false;
  if (!whole) unlink(path);
  return whole;
}

// The file's bytes in memory of AllocateMemory (one zero byte after them).
bool ReadPrivateCopy(const char* path, char** bytes, size_t* length) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info = {};
  bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  size_t size = regular ? size_t(info.st_size) : 0;
  char* buffer = regular ? static_cast<char*>(AllocateMemory(size + 1)) : nullptr;
  size_t done = 0;
  while (buffer != nullptr && done < size) {
    ssize_t n = read(fd, buffer + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  close(fd);
  if (buffer == nullptr) return false;
  *bytes = buffer;
  *length = done;
  return true;
}

}  // namespace

int EditTextWithEditor(const char* text, size_t length, char** edited, size_t* editedLength) {
  char path[SystemPathSize], command[SystemPathSize + 128];
  if (!WritePrivateCopy(text, length, path, sizeof path)) return -1;
  EditorCommand(command, sizeof command);
  int rc = RunHandedOver("/bin/sh", false,
                         ChildStart{{"/bin/sh", "-c", command, "sh", path, nullptr}, {nullptr}});
  int result = rc == 0 ? 0 : rc < 0 ? -1 : 1;
  if (result == 0 && !ReadPrivateCopy(path, edited, editedLength)) result = -1;
  unlink(path);
  return result;
}

// A bare name that is not in the current directory is looked up on PATH
// (COMSPEC=bash).
int RunProgram(const char* path) {
  char systemPath[SystemPathSize];
  bool search;
  if (!ProgramPath(path, systemPath, &search)) return -1;
  return RunHandedOver(systemPath, search, ChildStart{{systemPath, nullptr}, {nullptr}});
}

namespace {

// The shells whose own start-up files set the prompt over PS1.
enum ShellKind : int {
  ShellOther = 0,  // dash, sh and the rest: PS1 from the environment, expanded
  ShellBash = 1,   // reads /etc/bash.bashrc and ~/.bashrc, which set PS1
  ShellZsh = 2,    // reads the .zshrc of ZDOTDIR or HOME, with % escapes
};

// The prompts, each in its shell's own escapes: the current directory after the mark.
constexpr const char* OtherPrompt = "{TALVOR} $PWD$ ";
constexpr const char* BashPrompt = "{TALVOR} \\w\\$ ";
constexpr const char* ZshPrompt = "{TALVOR} %~%# ";

// zsh's start-up files for the run.  TALVOR_ZDOTDIR holds the user's own
// ZDOTDIR (empty for HOME); a ZDOTDIR the user's .zshenv sets is kept for
// their .zshrc, while zsh goes on to this directory's .zshrc.
constexpr const char* ZshEnvFile =
    "TALVOR_SETUP=$ZDOTDIR\n"
    "[[ -f ${TALVOR_ZDOTDIR:-$HOME}/.zshenv ]] && . ${TALVOR_ZDOTDIR:-$HOME}/.zshenv\n"
    "[[ $ZDOTDIR != $TALVOR_SETUP ]] && TALVOR_ZDOTDIR=$ZDOTDIR\n"
    "ZDOTDIR=$TALVOR_SETUP\n"
    "unset TALVOR_SETUP\n";
constexpr const char* ZshRcFile =
    "if [[ -n $TALVOR_ZDOTDIR ]]; then ZDOTDIR=$TALVOR_ZDOTDIR; else unset ZDOTDIR; fi\n"
    "unset TALVOR_ZDOTDIR\n"
    "[[ -f ${ZDOTDIR:-$HOME}/.zshrc ]] && . ${ZDOTDIR:-$HOME}/.zshrc\n"
    "PS1='{TALVOR} %~%# '\n";

// The first executable of that name on PATH; false when there is none.
bool FindOnPath(const char* name, char* out, size_t size) {
  const char* path = std::getenv("PATH");
  for (const char* part = path; part != nullptr && *part != 0;) {
    const char* end = std::strchr(part, ':');
    size_t length = end != nullptr ? static_cast<size_t>(end - part) : std::strlen(part);
    int written = std::snprintf(out, size, "%.*s/%s", static_cast<int>(length), part, name);
    if (written > 0 && static_cast<size_t>(written) < size && access(out, X_OK) == 0) return true;
    part = end != nullptr ? end + 1 : nullptr;
  }
  return false;
}

// Which shell a program is, by the name of the file it finally runs
// (/bin/sh is often a link to dash or bash).
ShellKind KindOfShell(const char* systemPath, bool search) {
  char found[SystemPathSize];
  char real[PATH_MAX];
  if (search && !FindOnPath(systemPath, found, sizeof found)) return ShellOther;
  if (realpath(search ? found : systemPath, real) == nullptr) return ShellOther;
  const char* base = std::strrchr(real, '/');
  base = base != nullptr ? base + 1 : real;
  if (std::strcmp(base, "bash") == 0) return ShellBash;
  if (std::strcmp(base, "zsh") == 0) return ShellZsh;
  return ShellOther;
}

// Writes a small file; false when it cannot be written whole.
bool WriteSetupFile(const char* directory, const char* name, const char* text, char* path, size_t size) {
  if (std::snprintf(path, size, "%s/%s", directory, name) >= static_cast<int>(size)) return false;
  int fd = open(path, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t length = std::strlen(text);
  bool whole = write(fd, text, length) == static_cast<ssize_t>(length);
  return close(fd) == 0 && whole;
}

// The start-up files that make a shell read the user's own and then set
// the prompt, in a private temporary directory.
struct ShellSetup {
  char directory[SystemPathSize];  // "" when none was made
  char files[2][SystemPathSize];   // the files written, "" for none
};

// bash: an --rcfile that reads ~/.bashrc (the system's file is read before
// either) and then sets PS1.  zsh: a ZDOTDIR whose .zshenv and .zshrc read
// the user's own and then set PS1.
bool MakeShellSetup(ShellKind kind, ShellSetup* setup) {
  *setup = ShellSetup{};
  const char* temporary = std::getenv("TMPDIR");
  std::snprintf(setup->directory, sizeof setup->directory, "%s/talvor-shell.XXXXXX",
                temporary != nullptr && temporary[0] == '/' ? temporary : "/tmp");
  if (mkdtemp(setup->directory) == nullptr) {
    setup->directory[0] = 0;
    return false;
  }
  if (kind == ShellBash)
    return WriteSetupFile(setup->directory, "bashrc",
                          "[ -f ~/.bashrc ] && . ~/.bashrc\nPS1='{TALVOR} \\w\\$ '\n",
                          setup->files[0], SystemPathSize);
  return WriteSetupFile(setup->directory, ".zshenv", ZshEnvFile, setup->files[0], SystemPathSize) &&
         WriteSetupFile(setup->directory, ".zshrc", ZshRcFile, setup->files[1], SystemPathSize);
}

// Where the user's zsh files are: ZDOTDIR, or "" for HOME.
const char* UserZdotdir() {
  const char* directory = std::getenv("ZDOTDIR");
  return directory != nullptr ? directory : "";
}

// Removes the start-up files and their directory.
void RemoveShellSetup(const ShellSetup& setup) {
  for (const char* file : setup.files)
    if (file[0] != 0) unlink(file);
  if (setup.directory[0] != 0) rmdir(setup.directory);
}

}  // namespace

// The shell starts with PS1 in its own escapes; bash and zsh, whose
// start-up files set the prompt again, read the user's files first and
// then the prompt, from files made for the run.
int RunCommandInterpreter(const char* path) {
  char systemPath[SystemPathSize];
  bool search;
  if (!ProgramPath(path, systemPath, &search)) return -1;
  const ShellKind kind = KindOfShell(systemPath, search);
  const char* prompt = kind == ShellBash ? BashPrompt : kind == ShellZsh ? ZshPrompt : OtherPrompt;
  ChildStart start = {{systemPath, nullptr}, {"PS1", prompt, nullptr}};
  ShellSetup setup = {};
  if (kind != ShellOther && MakeShellSetup(kind, &setup)) {
    if (kind == ShellBash) start = {{systemPath, "--rcfile", setup.files[0], nullptr}, {"PS1", prompt, nullptr}};
    else
      start = {{systemPath, nullptr},
               {"PS1", prompt, "TALVOR_ZDOTDIR", UserZdotdir(), "ZDOTDIR", setup.directory, nullptr}};
  }
  int rc = RunHandedOver(systemPath, search, start);
  RemoveShellSetup(setup);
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


// Runs the hooks, gives the terminal back and exits.
void EndProgram(int status) {
  RunEndHooks();
  TerminalStop();
  std::fflush(nullptr);
  std::exit(status);
}

bool StandardErrorIsTerminal() { return isatty(2) != 0; }
