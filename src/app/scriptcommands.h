// The subcommands for scripts: talvor validate, structure, export,
// import, pack, zap, append and repair.  Each works on the tables its arguments name, needs no
// terminal, writes its data to standard output (or -o FILE) and its
// messages to standard error, one line each.
#pragma once
#include <cstdint>

// Exit statuses of a subcommand.
enum ScriptStatus : int {
  ScriptDone = 0,         // success
  ScriptFindings = 1,     // validate found damage
  ScriptRefused = 2,      // a usage error, or a file that cannot be read
  ScriptWriteFailed = 3,  // a write failed; the table is left as it was
};

// The options a subcommand may take, as bits of ScriptCommand::options.
enum ScriptOption : unsigned {
  OptionFormat = 1,   // --format=NAME
  OptionOutput = 2,   // -o FILE, --output=FILE
  OptionDeleted = 4,  // --deleted
  OptionYes = 8,      // --yes
  OptionFrom = 16,    // --from FILE, --from=FILE
  OptionDryRun = 32,  // --dry-run
};

constexpr int ScriptOperandsMax = 256;  // tables one command line may name

struct ScriptArguments {
  int format;              // the index of --format's value in the command's formats, 0 by default
  const char* output;      // -o's file, or nullptr for standard output
  bool deleted;            // --deleted
  bool yes;                // --yes
  const char* from;        // --from's file, or nullptr
  bool dryRun;             // --dry-run
  int operandCount;        // 0-ScriptOperandsMax
  const char* operands[ScriptOperandsMax];  // the tables and counts, in order
};

struct ScriptCommand {
  const char* name;        // as typed after talvor
  int (*run)(const ScriptArguments& arguments);  // a ScriptStatus
  unsigned options;        // ScriptOption bits it takes
  int leastOperands;       // 1 or more
  int mostOperands;        // up to ScriptOperandsMax
  const char* formats;     // its --format names, "|"-separated, the first the default
  const char* usage;       // its synopsis line
  const char* help;        // the lines after it
};

/* app/scriptcommands.cpp */
// Runs the subcommand argv[1] names: the exit status, or -1 when argv[1]
// names none (the full screen is to start).
[[nodiscard]] int RunScriptCommand(int argc, const char* const* argv);
// The synopsis lines of every subcommand, for talvor --help.
void PrintScriptSynopsis(char* text, int size);

// One line on standard error: "talvor: NAME: message".
void ScriptMessage(const char* name, const char* message);
// The worse of two statuses (a failed write over a refusal over findings).
int WorseStatus(int a, int b);

// A table made current for a subcommand: its directory entered, its name
// in the StructureTable and its structure loaded.
struct ScriptTable {
  char returnDirectory[4096];  // the directory to go back to
  bool entered;                // the table's directory was made current
};
// Makes the table a path names current and loads it; ScriptDone, or
// ScriptRefused with its line on standard error (missing, a directory,
// not a file, unreadable).  EndScriptTable goes back in either case.
[[nodiscard]] int BeginScriptTable(const char* path, ScriptTable* table);
void EndScriptTable(ScriptTable* table);

// The report stream of a subcommand's data: -o's file or standard output
// in ReportStream.  ScriptDone, or ScriptWriteFailed with its line.
[[nodiscard]] int OpenScriptOutput(const ScriptArguments& arguments);
// Closes it; ScriptDone, or ScriptWriteFailed with its line when anything
// written did not get there.
[[nodiscard]] int CloseScriptOutput(const ScriptArguments& arguments);

/* app/scriptreports.cpp, scriptexport.cpp, scriptimport.cpp, scriptmaintenance.cpp,
   scriptrepair.cpp */
int RunValidateCommand(const ScriptArguments& arguments);
int RunStructureCommand(const ScriptArguments& arguments);
int RunExportCommand(const ScriptArguments& arguments);
int RunPackCommand(const ScriptArguments& arguments);
int RunZapCommand(const ScriptArguments& arguments);
int RunAppendCommand(const ScriptArguments& arguments);
int RunImportCommand(const ScriptArguments& arguments);
int RunRepairCommand(const ScriptArguments& arguments);
/* app/scriptcompact.cpp */
int RunCompactCommand(const ScriptArguments& arguments);
