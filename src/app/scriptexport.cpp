// talvor export: every record of a table as CSV, JSON lines or SQL.
#include "app/scriptcommands.h"

int RunExportCommand(const ScriptArguments&) { return ScriptRefused; }
