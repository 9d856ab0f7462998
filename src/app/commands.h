// The dispatch table of the command loop.  Each row names a key, the state
// in which it applies, and the action; the first matching row runs.
#pragma once

enum KeyMatch : int {
  MatchLetter,     // the character, either case
  MatchCharacter,  // the character exactly
  MatchScan,       // the scan code of a key without a character
  MatchAnyKey,     // every key
  MatchVerticalKeys,  // Up or Down, by scan code
  MatchMovementKeys,  // Up, Down, PgUp or PgDn, by scan code
  MatchTagKeys,       // T, U (either case), Ctrl+T or Ctrl+U
};

// Conditions; a row applies when all the bits it names hold.
enum Condition : unsigned {
  CondAny = 0,
  CondMenu1 = 1u << 0,
  CondMenu2 = 1u << 1,
  CondTables = 1u << 2,
  CondMemFiles = 1u << 3,
  CondListFocus = 1u << 4,
  CondLeftFocus = 1u << 5,
  CondMemVars = 1u << 6,  // MemVariableCount is not 0
};

struct CommandRow {
  KeyMatch match;      // how key is compared
  unsigned char key;   // character or scan code
  unsigned condition;  // Condition bits
  void (*action)();    // nullptr: the key does nothing
};

// Runs the first row that matches LastKey in the current state.
void DispatchKey();
