// The command line: --help, --version, or the directory to start in.
#pragma once

constexpr const char* VersionNumber = "1.10";  // the project's version, as CMake names it
constexpr const char* VersionDate = "11/06/89";
constexpr int CommandLineErrorStatus = 2;      // a wrong argument or directory

// Acts on the arguments before start-up: prints the usage text or the
// version on standard output, or one line on standard error for a wrong
// argument, or makes the named directory current.  -1 when the program is
// to start, else the exit status to end with.
[[nodiscard]] int ApplyCommandLine(int argc, const char* const* argv);
