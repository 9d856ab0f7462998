// The program's entry: the command line, then a terminal is required, then
// TALVOR runs.
#include <cstdio>

#include "app/commandline.h"
#include "app/state.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  int status = ApplyCommandLine(argc, argv);
  if (status >= 0) return status;
  if (!TerminalAvailable()) {
    fputs("talvor: standard input and output must be a terminal\n", stderr);
    return 2;
  }
  return RunTalvor();
}
