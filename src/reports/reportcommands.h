// The report commands of the first menu: P prints the structure of the
// current or every tagged table, V validates them.
#pragma once

// Dispatch row P of the first menu.
void PrintStructureCommand();
// Dispatch row V of the first menu (table mode).
void ValidateCommand();
