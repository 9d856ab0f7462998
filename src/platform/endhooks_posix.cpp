// The hooks run once when the program ends, through EndProgram or exit.
#include <cstdlib>

#include "platform/process.h"
#include "platform/system.h"

namespace {

constexpr int EndHookCount = 8;  // hooks AtProgramEnd keeps

// What happens when the program ends.
struct EndPlan {
  void (*hooks[EndHookCount])();  // called in the order given
  int hookCount;                  // 0-8
  bool hooksRun;                  // the hooks have been called
  bool exitHandlerSet;            // RunEndHooks is registered with atexit
};

// endhooks_posix.cpp: the end hooks.
constinit EndPlan Ending = {};

}  // namespace

// Calls every hook once, whichever road ends the program.
void RunEndHooks() {
  if (Ending.hooksRun) return;
  Ending.hooksRun = true;
  for (int i = 0; i < Ending.hookCount; ++i) Ending.hooks[i]();
}

// Keeps a hook for the end; also registered with atexit, so that an exit
// by another road runs it too.
void AtProgramEnd(void (*hook)()) {
  if (hook == nullptr || Ending.hookCount == EndHookCount) return;
  Ending.hooks[Ending.hookCount++] = hook;
  if (!Ending.exitHandlerSet) Ending.exitHandlerSet = std::atexit(RunEndHooks) == 0;
}
