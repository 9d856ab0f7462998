// The program's entry: refuses to run without a terminal, then runs TALVOR.
#include <cstdio>

#include "app/state.h"
#include "platform/terminal.h"

int main() {
  if (!TerminalAvailable()) {
    fputs("talvor: standard input and output must be a terminal\n", stderr);
    return 2;
  }
  return RunTalvor();
}
