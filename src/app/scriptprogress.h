// The progress line of a long subcommand: records done, percent and rate
// on standard error, redrawn at most ten times a second, and only when
// standard error is a terminal (a script's log gets nothing).
#pragma once
#include <cstdint>

#include "tables/progress.h"

// Starts the line for an operation over total records.
void BeginScriptProgress(uint32_t total);
// The progress to hand the operation; it never asks to stop.
const TableProgress* ScriptProgress();
// Clears the line, when one was shown.
void EndScriptProgress();
