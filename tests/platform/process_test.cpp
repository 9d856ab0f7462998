// The process services: environment, running a program with the terminal
// and signals handed over, memory, the end hooks, and the clock.
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <ctime>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform_fixture.h"

namespace {

using ProcessTest = PlatformDirTest;

TEST(Environment, VariablesAreCopiedInAndCutToTheBuffer) {
  char assignment[] = "TALVOR_TEST_VAR={TALVOR} $P$G";
  ASSERT_EQ(PutEnvironment(assignment), 0);
  // Index 16 is the opening brace, the first character after the equals sign. Had PutEnvironment
  // kept a pointer to this array, as putenv does, the value read below would begin with X.
  assignment[16] = 'X';  // the environment keeps its own copy
  char value[64];
  ASSERT_TRUE(GetEnvironment("TALVOR_TEST_VAR", value, sizeof value));
  EXPECT_STREQ(value, "{TALVOR} $P$G");
  // The size counts the terminating NUL, so 5 leaves room for four characters, and a value that is
  // cut still counts as found.
  ASSERT_TRUE(GetEnvironment("TALVOR_TEST_VAR", value, 5));
  EXPECT_STREQ(value, "{TAL");
  EXPECT_FALSE(GetEnvironment("TALVOR_TEST_UNSET_VAR", value, sizeof value));
  EXPECT_STREQ(value, "");
  EXPECT_EQ(PutEnvironment("NO_EQUALS_SIGN"), -1);
  EXPECT_EQ(PutEnvironment("=value"), -1);
}

// The mask of ignored signals of the process that wrote a status file.
unsigned long IgnoredMask(const std::string& status) {
  // A status text without the line gives all ones, so a script that never ran fails the checks for
  // clear bits instead of passing them. The 7 skips the label itself; strtoul then passes over the
  // blank space and reads the hexadecimal mask.
  size_t at = status.find("SigIgn:");
  return at == std::string::npos ? ~0ul : std::strtoul(status.c_str() + at + 7, nullptr, 16);
}

// Sets or (nullptr) removes a variable for the test, and puts it back after.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    // A variable set to an empty string and one not set at all are told apart here, since the
    // destructor must bring back exactly the state it found.
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value != nullptr) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedVariable() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }
 private:
  // Only the pointer is kept, so the name must outlive the object; the string literals passed in
  // this file do.
  const char* name_;
  bool had_ = false;
  std::string old_;
};

TEST(Environment, InterpreterIsComspecThenShellThenBinSh) {
  struct Case { const char* label; const char* comspec; const char* shell; const char* expected; };
  const Case cases[] = {
      {"COMSPEC first", "/usr/bin/bash", "/bin/dash", "/usr/bin/bash"},
      {"SHELL without COMSPEC", nullptr, "/bin/dash", "/bin/dash"},
      {"an empty COMSPEC counts as unset", "", "/bin/dash", "/bin/dash"},
      {"/bin/sh without either", nullptr, "", "/bin/sh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Both go out of scope at the end of each round, so every case starts from the surrounding
    // environment and not from the case before.
    ScopedVariable comspec("COMSPEC", c.comspec), shell("SHELL", c.shell);
    char found[64] = "unchanged";
    ASSERT_EQ(FindCommandInterpreter(found, sizeof found), 0);
    EXPECT_STREQ(found, c.expected);
  }
  ScopedVariable comspec("COMSPEC", nullptr), shell("SHELL", nullptr);
  // The fallback /bin/sh needs 8 bytes with its NUL. A path that does not fit is refused and the
  // buffer emptied, never cut to a different path.
  char tooSmall[4] = "xyz";
  EXPECT_EQ(FindCommandInterpreter(tooSmall, sizeof tooSmall), -1);
  EXPECT_STREQ(tooSmall, "");
  // Without either and without the fallback there is none.
  ProcessSetFallbackShell("/nonexistent/talvor-sh");
  char none[64] = "unchanged";
  EXPECT_EQ(FindCommandInterpreter(none, sizeof none), -1);
  EXPECT_STREQ(none, "");
  ProcessSetFallbackShell(nullptr);
}

TEST_F(ProcessTest, AProgramRunsWithDefaultSignalsAndItsNameAsArgument) {
  // The double dollar is the process ID of the script's own shell, so the status copied is that of
  // the program RunProgram started, not that of cat.
  Put("shell.sh", "#!/bin/sh\necho \"$0 $#\" > ran.txt\ncat /proc/$$/status > status.txt\nexit 3\n");
  ASSERT_EQ(chmod("shell.sh", 0755), 0);
  // Ignored signals stay ignored across an exec, so the script would inherit this unless
  // RunProgram resets them for the child.
  IgnoreInterrupt();
  EXPECT_EQ(RunProgram("SHELL.SH"), 3);
  EXPECT_EQ(Get("ran.txt"), "shell.sh 0\n");
  unsigned long ignored = IgnoredMask(Get("status.txt"));
  // Signal n is bit n - 1 of the mask: SIGINT, number 2, is 0x2 and SIGQUIT, number 3, is 0x4.
  EXPECT_EQ(ignored & (1ul << (SIGINT - 1)), 0u);
  EXPECT_EQ(ignored & (1ul << (SIGQUIT - 1)), 0u);
  struct sigaction now;
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);  // still ignored here afterwards
  Put("plain.txt", "not a program");
  EXPECT_EQ(RunProgram("PLAIN.TXT"), -1);
  EXPECT_EQ(RunProgram("NONE.SH"), -1);
  EXPECT_EQ(RunProgram("false"), 1);  // a bare name is looked up on PATH
  EXPECT_EQ(RunProgram("talvor-no-such-program"), -1);
  // Signal handling belongs to the whole process, so later tests would otherwise run with both
  // signals ignored.
  signal(SIGINT, SIG_DFL);
  signal(SIGQUIT, SIG_DFL);
}

TEST(Memory, AllocationsAreZeroedAndTheNthCanFail) {
  unsigned char* block = static_cast<unsigned char*>(AllocateMemory(4000));
  ASSERT_NE(block, nullptr);
  bool zero = true;
  for (int i = 0; i < 4000; ++i) zero &= block[i] == 0;
  EXPECT_TRUE(zero);
  ReleaseMemory(block);
  // The count starts at this call and the failure happens once: the second request gets null, the
  // third succeeds again.
  AllocationFailNth(2);
  void* first = AllocateMemory(16);
  void* second = AllocateMemory(16);
  void* third = AllocateMemory(16);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  ReleaseMemory(first);
  ReleaseMemory(third);
}

void FirstHook() { std::fputs("first ", stderr); }
void SecondHook() { std::fputs("second.", stderr); }

TEST(Ending, HooksRunOnceWhicheverRoadEndsTheProgram) {
  // Each statement runs in a child process, so hooks registered there do not reach the next check.
  // The anchored pattern demands that each hook ran exactly once, in the order registered, which
  // is the reverse of what atexit does.
  EXPECT_EXIT(
      {
        AtProgramEnd(FirstHook);
        AtProgramEnd(SecondHook);
        EndProgram(7);
      },
      ::testing::ExitedWithCode(7), "^first second\\.$");
  EXPECT_EXIT(
      {
        AtProgramEnd(FirstHook);
        std::exit(4);
      },
      ::testing::ExitedWithCode(4), "^first $");
}

TEST(Clock, AFixedClockHoldsUntilReleased) {
  LocalTime fixed = {1999, 12, 31, 23, 59, 58, 5};
  SetFixedClock(&fixed);
  LocalTime now;
  GetLocalTime(&now);
  EXPECT_EQ(std::memcmp(&now, &fixed, sizeof now), 0);
  SetFixedClock(nullptr);
  GetLocalTime(&now);
  time_t seconds = time(nullptr);
  struct tm local;
  localtime_r(&seconds, &local);
  // The tm structure counts years from 1900 and months from 0, while weekdays run from Sunday as 0
  // in both, so only the first two need adjusting.
  EXPECT_EQ(now.year, local.tm_year + 1900);
  EXPECT_EQ(now.month, local.tm_mon + 1);
  EXPECT_EQ(now.weekday, local.tm_wday);
}

}  // namespace
