// talvor pack, zap and append.
#include "app/scriptcommands.h"

int RunPackCommand(const ScriptArguments&) { return ScriptRefused; }
int RunZapCommand(const ScriptArguments&) { return ScriptRefused; }
int RunAppendCommand(const ScriptArguments&) { return ScriptRefused; }
