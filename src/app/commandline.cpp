// The command line: a usage text and the version for anyone who asks, the
// subcommands for scripts, and the directory the first screen shows.
// Everything it prints goes out before the terminal is touched, so it
// works without one.
#include "app/commandline.h"

#include <cstdio>
#include <cstring>

#include "app/scriptcommands.h"
#include "platform/directory.h"

namespace {

constexpr const char* UsageHead =
    "Usage: talvor [DIRECTORY]\n"
    "       talvor --help | --version\n";

constexpr const char* UsageText =
    "\n"
    "A full-screen manager for dBASE-format tables (.DBF, .DBT), memory files\n"
    "(.MEM) and index files (.NTX, .NDX, .IDX) on an 80x25 terminal.  It starts\n"
    "in DIRECTORY, or in the current directory; the keys of each screen are\n"
    "shown on its bottom lines.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "The subcommands work on the tables they name without a terminal, for\n"
    "scripts; talvor SUBCOMMAND --help describes one.\n"
    "\n"
    "The manual page talvor(1) describes the keys, the environment settings\n"
    "and the colour file.\n";

// Writes the text to the stream; 0, or the error status when it fails
// (a full disk or a closed pipe must not pass for success).
int PrintAll(FILE* stream, const char* text) {
  bool written = fputs(text, stream) >= 0;
  return fflush(stream) == 0 && written ? 0 : 1;
}

// The usage text with the subcommands' synopsis lines.
int PrintUsage() {
  char text[4096];
  std::snprintf(text, sizeof text, "%s", UsageHead);
  size_t used = std::strlen(text);
  PrintScriptSynopsis(text + used, int(sizeof text - used));
  used = std::strlen(text);
  std::snprintf(text + used, sizeof text - used, "%s", UsageText);
  return PrintAll(stdout, text);
}

// One line on standard error and the status of a refused command line.
int Refuse(const char* what, const char* argument) {
  fprintf(stderr, "talvor: %s: %s\n", what, argument);
  return CommandLineErrorStatus;
}

}  // namespace

// The arguments, one at most: --help, --version or a directory.
int ApplyCommandLine(int argc, const char* const* argv) {
  if (argc <= 1) return -1;
  int status = RunScriptCommand(argc, argv);
  if (status >= 0) return status;
  if (argc > 2) return Refuse("too many arguments", argv[2]);
  const char* argument = argv[1];
  if (std::strcmp(argument, "--help") == 0) return PrintUsage();
  if (std::strcmp(argument, "--version") == 0) {
    char line[64];
    std::snprintf(line, sizeof line, "talvor %s (%s)\n", VersionNumber, VersionDate);
    return PrintAll(stdout, line);
  }
  if (argument[0] == '-') return Refuse("unknown option (try --help)", argument);
  if (argument[0] == '\0' || ChangeDirectory(argument) != 0)
    return Refuse("not a directory", argument);
  return -1;
}
