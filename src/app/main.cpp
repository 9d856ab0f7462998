// The program's entry: the command line, then a terminal is required, then
// TALVOR runs.
#include <cstdio>

#include "app/commandline.h"
#include "app/state.h"
#include "app/tablecodepage.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  int status = ApplyCommandLine(argc, argv);
  if (status >= 0) return status;
  if (ReadCodePageSetting() != 0) {
    fprintf(stderr, "talvor: TALVOR_CODEPAGE names no code page (%s)\n", CodePageSettingNames());
    return 2;
  }
  if (!TerminalAvailable()) {
    fputs("talvor: standard input and output must be a terminal\n", stderr);
    return 2;
  }
  return RunTalvor();
}
