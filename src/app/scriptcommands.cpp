// The subcommands' table, their arguments and help, and what they share:
// a table made current by its path, the data stream on standard output or
// a file, and the one-line messages on standard error.
#include "app/scriptcommands.h"
#include "app/scripttext.h"
#include "app/tablecodepage.h"

#include <cstdio>
#include <cstring>

#include "platform/devices.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "reports/output.h"
#include "tables/dbf.h"

namespace {

// DbfHeader::rest begins at header byte 12, so header byte 29 is rest[17]. The subtraction must
// follow any change to the fields that stand before rest.
constexpr int LanguageDriverOffset = 29 - 12;  // header byte 29 within DbfHeader::rest

// Every subcommand, in the order --help lists them.
constexpr ScriptCommand Commands[] = {
    {"validate", RunValidateCommand, OptionFormat | OptionOutput, 1, ScriptOperandsMax,
     "text|jsonl", "talvor validate [--format=text|jsonl] [-o FILE] TABLE...",
     "Checks each table's header and records and writes the validation report,\n"
     "the same as the full screen writes to a disk file; with --format=jsonl one\n"
     "JSON object a finding (table, record, type, field, data, message).\n"
     "Exit status 1 when any table has a finding.\n"},
    {"structure", RunStructureCommand, OptionFormat | OptionOutput, 1, ScriptOperandsMax,
     "text|json", "talvor structure [--format=text|json] [-o FILE] TABLE...",
     "Writes the structure report of each table: name, record count, record\n"
     "length, last update and the fields; with --format=json the header values\n"
     "and the fields as one JSON object a table.\n"},
    {"export", RunExportCommand, OptionFormat | OptionOutput | OptionDeleted, 1, 1,
     "csv|jsonl|sql", "talvor export [--format=csv|jsonl|sql] [--deleted] [-o FILE] TABLE",
     "Writes every record in UTF-8, through the table's code page: CSV with a\n"
     "header row and CR LF line ends, one JSON object a line, or SQL (a CREATE\n"
     "TABLE and one INSERT a record, for SQLite and PostgreSQL).  Numbers come\n"
     "without padding, dates as YYYY-MM-DD, logicals as true or false, blanks\n"
     "empty (JSON and SQL null).  Deleted records are left out; --deleted keeps\n"
     "them and adds a _deleted column.\n"},
    {"import", RunImportCommand, OptionFrom | OptionDryRun | OptionYes, 1, 1, "",
     "talvor import [--dry-run] [--yes] TABLE --from FILE.csv",
     "Appends the rows of a CSV file whose header row names the fields, in any\n"
     "case and order; fields it does not name are blank, and a _deleted column\n"
     "of true marks a record deleted.  Each value is checked and stored by its\n"
     "field's type; the first that does not fit stops the import with its line,\n"
     "field and reason, and nothing is appended.  The rows go into a copy that\n"
     "replaces the table when all are written; the old table is kept as .OLD\n"
     "(an .OLD already there only with --yes).  --dry-run checks every row and\n"
     "writes nothing.\n"},
    {"pack", RunPackCommand, OptionYes, 1, ScriptOperandsMax, "", "talvor pack [--yes] TABLE...",
     "Removes the records marked deleted; the old table is kept as .OLD.  An\n"
     ".OLD file already there is kept, and the table left alone, unless --yes\n"
     "says it may be replaced.\n"},
    {"zap", RunZapCommand, OptionYes, 1, ScriptOperandsMax, "", "talvor zap --yes TABLE...",
     "Empties each table, keeping its fields; no backup is made, so it needs\n"
     "--yes.\n"},
    {"append", RunAppendCommand, 0, 2, 2, "", "talvor append TABLE N",
     "Adds N blank records (1-999999) at the end of the table.\n"},
    {"repair", RunRepairCommand, OptionYes, 1, 1, "", "talvor repair [--yes] TABLE",
     "Mends what a header and the file's end can carry when the field\n"
     "descriptors are whole: a record count that disagrees with the whole\n"
     "records the file holds (set from the file size), a partial last record\n"
     "(cut), a missing 0Dh after the descriptors, a missing or doubled\n"
     "end-of-file byte, and says on standard output what it changed.  The\n"
     "mended table replaces the old one, which is kept as .OLD (an .OLD already\n"
     "there only with --yes).  Damaged descriptors are refused, nothing changed.\n"},
    {"compact", RunCompactCommand, OptionYes, 1, ScriptOperandsMax, "",
     "talvor compact [--yes] TABLE...",
     "Rewrites each table's memo file with only the memos its records point\n"
     "at, each once, in record order, and points the records at them.  The old\n"
     "table and memo file are kept as .OLD and .OLT; a backup already there is\n"
     "replaced only with --yes.  A record whose memo cannot be read stops it\n"
     "with nothing changed.\n"},
};

// The command a name stands for, or nullptr.
const ScriptCommand* FindCommand(const char* name) {
  // The comparison is exact and case-sensitive, so "Pack" finds nothing. The pointer returned
  // leads into the constant table and stays valid for the whole run.
  for (const ScriptCommand& command : Commands)
    if (std::strcmp(command.name, name) == 0) return &command;
  return nullptr;
}

// A usage error: one line naming the command, status 2.
int RefuseUsage(const ScriptCommand& command, const char* what, const char* argument) {
  // An empty argument drops the colon as well, so callers with nothing to quote pass "" and not
  // nullptr, which argument[0] would dereference. With "unknown format" and "xml" the line reads:
  // talvor export: unknown format: xml (try talvor export --help).
  std::fprintf(stderr, "talvor %s: %s%s%s (try talvor %s --help)\n", command.name, what,
               argument[0] != '\0' ? ": " : "", argument, command.name);
  return ScriptRefused;
}

// The index of name among the command's "|"-separated formats, or -1.
int FormatIndex(const ScriptCommand& command, const char* name) {
  size_t length = std::strlen(name);
  // Walks the list in place, one name a turn. The index counts names from 0 and is what the
  // command later finds in arguments.format, so reordering a formats string changes what each
  // number means. For "csv|jsonl|sql" the name "sql" gives 2.
  const char* at = command.formats;
  for (int index = 0; *at != '\0'; ++index) {
    const char* end = std::strchr(at, '|');
    size_t n = end != nullptr ? size_t(end - at) : std::strlen(at);
    // The lengths must agree before the characters are compared; without that test "json" would
    // match the start of "jsonl". An empty name matches nothing, since the listed names all have
    // at least one character.
    if (n == length && std::strncmp(at, name, n) == 0) return index;
    // The last name has no bar after it, so there is nothing to step over.
    if (end == nullptr) break;
    at = end + 1;
  }
  return -1;
}

// The value of an option given as --name=value or --name value (or -o
// value): *value set and the arguments it took, or 0 when the option is
// not this one, -1 when its value is missing.
int OptionValue(const char* const* argv, int i, int argc, const char* longName,
                const char* shortName, const char** value) {
  const char* argument = argv[i];
  size_t n = std::strlen(longName);
  // The '=' must follow the long name directly, so "--formats=csv" is not taken for "--format".
  // The value may be empty here, as in "--output="; the caller decides whether that is allowed.
  if (std::strncmp(argument, longName, n) == 0 && argument[n] == '=') {
    *value = argument + n + 1;
    return 1;
  }
  bool named = std::strcmp(argument, longName) == 0 ||
               (shortName != nullptr && std::strcmp(argument, shortName) == 0);
  if (!named) return 0;
  // A separate value has to be the next argument, whatever it looks like: in "--from --yes" the
  // file name is "--yes". Only the end of the argument list counts as a missing value.
  if (i + 1 >= argc) return -1;
  *value = argv[i + 1];
  return 2;
}

// Reads one option at argv[i] into the arguments: the number of arguments
// it took, or ScriptRefused (negated) after its message.
int ReadOption(const ScriptCommand& command, const char* const* argv, int i, int argc,
               ScriptArguments* arguments) {
  const char* argument = argv[i];
  const char* value = nullptr;
  int taken;
  // The mask is tested first, so an option the command does not accept is not parsed at all and
  // falls through to the refusal at the end: pack with --format=csv reports an unknown option. A
  // result of 0 from OptionValue passes the argument on to the next test.
  if ((command.options & OptionFormat) != 0 &&
      (taken = OptionValue(argv, i, argc, "--format", nullptr, &value)) != 0) {
    // RefuseUsage returns a positive status, and the minus sign keeps it apart from the count of
    // arguments taken, which is 1 or 2. ReadArguments turns the sign back.
    if (taken < 0) return -RefuseUsage(command, "--format needs a value", "");
    arguments->format = FormatIndex(command, value);
    if (arguments->format < 0) return -RefuseUsage(command, "unknown format", value);
    return taken;
  }
  if ((command.options & OptionOutput) != 0 &&
      (taken = OptionValue(argv, i, argc, "--output", "-o", &value)) != 0) {
    // The test for a missing value comes first because value is still nullptr when OptionValue
    // returns -1.
    if (taken < 0 || value[0] == '\0') return -RefuseUsage(command, "-o needs a file name", "");
    arguments->output = value;
    return taken;
  }
  if ((command.options & OptionFrom) != 0 &&
      (taken = OptionValue(argv, i, argc, "--from", nullptr, &value)) != 0) {
    if (taken < 0 || value[0] == '\0') return -RefuseUsage(command, "--from needs a file name", "");
    arguments->from = value;
    return taken;
  }
  if ((command.options & OptionDryRun) != 0 && std::strcmp(argument, "--dry-run") == 0) {
    arguments->dryRun = true;
    return 1;
  }
  if ((command.options & OptionDeleted) != 0 && std::strcmp(argument, "--deleted") == 0) {
    arguments->deleted = true;
    return 1;
  }
  if ((command.options & OptionYes) != 0 && std::strcmp(argument, "--yes") == 0) {
    arguments->yes = true;
    return 1;
  }
  // Reached for misspelled options and for real ones this command does not accept. A short option
  // joined to its value, such as -oFILE, also ends here.
  return -RefuseUsage(command, "unknown option", argument);
}

// Fills the arguments from argv[2...]: ScriptDone, or ScriptRefused after
// its message.  "--" ends the options; "-" alone is an operand.
int ReadArguments(const ScriptCommand& command, int argc, const char* const* argv,
                  ScriptArguments* arguments) {
  bool options = true;
  // The loop has no step of its own, because an option may use up one argument or two; each branch
  // moves i by what it took. Options and operands may therefore stand in any order.
  for (int i = 2; i < argc;) {
    const char* argument = argv[i];
    if (options && std::strcmp(argument, "--") == 0) {
      options = false;
      ++i;
      continue;
    }
    // A leading '-' makes an argument an option until "--" is met, so a table whose name begins
    // with '-' has to come after "--". A negative number given to append is likewise refused as an
    // unknown option.
    if (options && argument[0] == '-' && argument[1] != '\0') {
      int taken = ReadOption(command, argv, i, argc, arguments);
      if (taken < 0) return -taken;
      i += taken;
      continue;
    }
    // Checked before the store, so the operand array is not written past the command's limit. The
    // limits in the command table must stay within ScriptOperandsMax for this to hold.
    if (arguments->operandCount == command.mostOperands)
      return RefuseUsage(command, "too many arguments", argument);
    arguments->operands[arguments->operandCount++] = argument;
    ++i;
  }
  // The counts can be judged only after the last argument is read. append needs two operands, so a
  // table without a number gives "missing arguments".
  if (arguments->operandCount < command.leastOperands)
    return RefuseUsage(command, command.leastOperands > 1 ? "missing arguments" : "no table named", "");
  if ((command.options & OptionFrom) != 0 && arguments->from == nullptr)
    return RefuseUsage(command, "--from names no CSV file", "");
  return ScriptDone;
}

// Writes the text to standard output: 0, or ScriptWriteFailed.
int PrintText(const char* text) {
  // fputs may only fill the buffer, so an error such as a full disk can first appear at the flush.
  // Both results are needed for the status.
  bool written = std::fputs(text, stdout) >= 0;
  return std::fflush(stdout) == 0 && written ? ScriptDone : ScriptWriteFailed;
}

// talvor COMMAND --help.
int PrintCommandHelp(const ScriptCommand& command) {
  char text[2048];
  std::snprintf(text, sizeof text, "Usage: %s\n\n%s\nStandard output gets the data, standard error "
                "the messages.  Exit status: 0\ndone, 1 damage found (validate), 2 a usage error or a "
                "file that cannot be\nread, 3 a failed write (the table left as it was).\n",
                command.usage, command.help);
  return PrintText(text);
}

// True when --help is among the arguments before "--".
bool AsksForHelp(int argc, const char* const* argv) {
  // This scan runs before the arguments are read, so --help wins over usage errors elsewhere on
  // the line, and even over its own use as the value of another option.
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strcmp(argv[i], "--help") == 0) return true;
  }
  return false;
}

// Splits a path into its directory (empty for the current one) and the
// last name; false when either does not fit.
bool SplitTablePath(const char* path, char* directory, size_t directorySize, char* name) {
  const char* slash = std::strrchr(path, '/');
  const char* last = slash != nullptr ? slash + 1 : path;
  // A slash at the very start is itself the directory, so its length is 1 and not 0; otherwise
  // "/sales.dbf" would be looked for in the current directory. "data/sales.dbf" gives 4, the
  // directory "data" without its slash.
  size_t directoryLength = slash == nullptr ? 0 : slash == path ? 1 : size_t(slash - path);
  size_t nameLength = std::strlen(last);
  // The >= leaves room for the terminating zero in both buffers. A path that ends in a slash has
  // an empty last name and is refused.
  if (directoryLength >= directorySize || nameLength == 0 || nameLength >= TableNameSize) return false;
  std::memcpy(directory, path, directoryLength);
  directory[directoryLength] = '\0';
  // The whole buffer is cleared because BeginScriptTable copies all TableNameSize bytes of it, not
  // just the text.
  std::memset(name, 0, TableNameSize);
  std::memcpy(name, last, nameLength);
  return true;
}

// Why a table name cannot be loaded, from its status; nullptr when it may.
const char* RefusalOfEntry(const FileInfo& info) {
  if (!info.exists) return "no such file";
  if (info.isDirectory) return "is a directory";
  if (info.isSpecial) return "not a regular file";
  return nullptr;
}

}  // namespace

// The exit statuses rise with severity, from 0 for done to 3 for a failed write, so the larger is
// the worse: 1 and 2 give 2. A new status must keep to that order.
int WorseStatus(int a, int b) { return a > b ? a : b; }

void ScriptMessage(const char* name, const char* message) {
  std::fprintf(stderr, "talvor: %s: %s\n", name, message);
}

void PrintScriptSynopsis(char* text, int size) {
  int used = 0;
  text[0] = '\0';
  for (const ScriptCommand& command : Commands) {
    // snprintf returns the length the whole line would need, so n >= size - used means the line
    // was cut. The text is still terminated then, and stopping keeps used below size, so the
    // remaining room never becomes negative.
    int n = std::snprintf(text + used, size_t(size - used), "       %s\n", command.usage);
    if (n < 0 || n >= size - used) return;
    used += n;
  }
}

int BeginScriptTable(const char* path, ScriptTable* table) {
  // Cleared before the first refusal, so EndScriptTable may follow any outcome of this function.
  table->entered = false;
  char directory[sizeof table->returnDirectory];
  char name[TableNameSize];
  if (!SplitTablePath(path, directory, sizeof directory, name)) {
    ScriptMessage(path, "not a table name");
    return ScriptRefused;
  }
  // The directory to return to is noted before the change; afterwards it could no longer be asked
  // for.
  if (GetCurrentDirectory(table->returnDirectory, sizeof table->returnDirectory) != 0) {
    ScriptMessage(path, "the current directory cannot be read");
    return ScriptRefused;
  }
  if (directory[0] != '\0' && ChangeDirectory(directory) != 0) {
    ScriptMessage(path, "no such directory");
    return ScriptRefused;
  }
  // From here on a refusal leaves the program in the table's directory with entered set, so
  // EndScriptTable is needed after a refused table as well. Without it, a relative path for the
  // next table would be resolved from the wrong place.
  table->entered = directory[0] != '\0';
  FileInfo info = {};
  FileStatus(name, &info);
  const char* refusal = RefusalOfEntry(info);
  ListKind = TableMode;
  // Only the last name is stored, which works because the table's directory is now the current
  // one.
  std::memcpy(Structure.CurrentTableName, name, TableNameSize);
  if (refusal == nullptr && !LoadStructure()) refusal = "cannot be read";
  // The language driver byte is looked at only after LoadStructure succeeded. A wrong setting gets
  // its own message and return, because the fault lies in the environment variable and not in the
  // table named by path.
  if (refusal == nullptr && ChooseScriptCodePage(Structure.Header.rest[LanguageDriverOffset]) != 0) {
    std::fprintf(stderr, "talvor: TALVOR_CODEPAGE names no code page (%s)\n", CodePageSettingNames());
    return ScriptRefused;
  }
  if (refusal == nullptr) return ScriptDone;
  ScriptMessage(path, refusal);
  return ScriptRefused;
}

void EndScriptTable(ScriptTable* table) {
  // Clearing entered afterwards makes a second call harmless.
  if (table->entered) (void)ReturnToDirectory(table->returnDirectory);
  table->entered = false;
}

int OpenScriptOutput(const ScriptArguments& arguments) {
  // The stream is the shared ReportStream; a negative value means that none is open.
  ReportStream = arguments.output != nullptr ? ReportOpen(arguments.output) : ReportOpenStandardOutput();
  if (ReportStream >= 0) return ScriptDone;
  ScriptMessage(arguments.output != nullptr ? arguments.output : "standard output", "cannot be written");
  return ScriptWriteFailed;
}

int CloseScriptOutput(const ScriptArguments& arguments) {
  // The close result decides the status, so a caller must not report success before this call.
  // ReportStream is reset whether or not the close succeeded, so the old number is not used again.
  bool written = ReportClose(ReportStream) == 0;
  ReportStream = -1;
  if (written) return ScriptDone;
  ScriptMessage(arguments.output != nullptr ? arguments.output : "standard output",
                "not written completely");
  return ScriptWriteFailed;
}

int RunScriptCommand(int argc, const char* const* argv) {
  // -1 lies outside the exit statuses, so the caller can tell "no subcommand here" from a command
  // that ran or was refused.
  if (argc < 2) return -1;
  const ScriptCommand* command = FindCommand(argv[1]);
  if (command == nullptr) return -1;
  if (AsksForHelp(argc, argv)) return PrintCommandHelp(*command);
  static ScriptArguments arguments;
  // The object is static and would keep the values of an earlier call, so it is reset before the
  // options are read.
  arguments = ScriptArguments{};
  int status = ReadArguments(*command, argc, argv, &arguments);
  if (status != ScriptDone) return status;
  return command->run(arguments);
}
