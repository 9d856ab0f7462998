// talvor pack, zap and append: the second menu's maintenance operations
// of the table format, run on the tables named, with their results put
// into one line each on standard error.
#include <cstdio>
#include <cstring>

#include "app/scriptcommands.h"
#include "app/scriptprogress.h"
#include "platform/files.h"
#include "tables/dbf.h"
#include "tables/maintenance.h"
#include "tables/writestructure.h"

namespace {

constexpr long AppendMost = 999999;  // the six digits the full screen's count takes

struct ResultText {
  int result;           // a MaintenanceResult
  int status;           // its ScriptStatus
  const char* message;  // %s: the backup or memo file, where one is named
};

// The words and status of each result that is not success.
constexpr ResultText ResultTexts[] = {
    {TableNotFound, ScriptRefused, "no such file"},
    {TableReadOnly, ScriptWriteFailed, "the table is read-only; left alone"},
    {FreeSpaceUnknown, ScriptWriteFailed, "the free disk space cannot be told; left alone"},
    {NotEnoughDiskSpace, ScriptWriteFailed, "not enough disk space; left alone"},
    {NoBackupName, ScriptRefused, "the name has no extension to put .OLD in; left alone"},
    {BackupExists, ScriptRefused, "%s exists; --yes lets it be replaced; left alone"},
    {BackupNotDeleted, ScriptWriteFailed, "unable to delete %s; left alone"},
    {RenameFailed, ScriptWriteFailed, "pack failed, table left unchanged"},
    {SourceNotOpened, ScriptWriteFailed, "unable to open %s before the pack"},
    {DestinationNotOpened, ScriptWriteFailed, "unable to create the packed table"},
    {PackFailed, ScriptWriteFailed, "pack failed, table left unchanged"},
    {MaintenanceStopped, ScriptWriteFailed, "stopped, table left unchanged"},
    {TableNotOpened, ScriptWriteFailed, "unable to open the table for writing"},
    {ExtendFailed, ScriptWriteFailed, "unable to extend the table; left as it was"},
    {TableNotDeleted, ScriptWriteFailed, "unable to delete the table"},
    {MemoNotDeleted, ScriptWriteFailed, "unable to delete %s"},
    {TableNotCreated, ScriptWriteFailed, "unable to create the empty table"},
    {MemoNotCreated, ScriptWriteFailed, "unable to create %s"},
    {DialectNotWritten, ScriptRefused, "tables of this dialect are not written so; left alone"},
};

// Puts an operation's result into words; its status.  named is the file
// a message names (the backup or the memo file).
int TellResult(const char* path, int rc, const char* named) {
  if (rc == MaintenanceDone) return ScriptDone;
  char message[160];
  if ((rc & DataOnlyInBackup) != 0) {
    std::snprintf(message, sizeof message, "pack failed; the original data is kept in %s", named);
    ScriptMessage(path, message);
    return ScriptWriteFailed;
  }
  for (const ResultText& text : ResultTexts) {
    if (text.result != rc) continue;
    std::snprintf(message, sizeof message, text.message, named);
    ScriptMessage(path, message);
    return text.status;
  }
  ScriptMessage(path, "the operation failed");
  return ScriptWriteFailed;
}

// Makes the table a symbolic link points to current, so that the link
// stays and leads to the result; false (with its line) when it cannot be
// followed.
bool FollowLink(const char* path) {
  char target[TableNameSize];
  int link = FileLinkTarget(Structure.CurrentTableName, target, sizeof target);
  if (link < 0) ScriptMessage(path, "a link that cannot be followed; left alone");
  if (link > 0) std::snprintf(Structure.CurrentTableName, TableNameSize, "%s", target);
  return link >= 0;
}

// Runs an operation on every named table; the worst status.
int RunOnEveryTable(const ScriptArguments& arguments, int tables, int (*operation)(const char* path)) {
  int status = ScriptDone;
  for (int i = 0; i < tables; ++i) {
    const char* path = arguments.operands[i];
    ScriptTable table;
    int one = BeginScriptTable(path, &table);
    if (one == ScriptDone) one = FollowLink(path) ? operation(path) : ScriptRefused;
    EndScriptTable(&table);
    status = WorseStatus(status, one);
  }
  return status;
}

bool ReplaceBackup = false;  // pack's --yes
int32_t AppendRecords = 0;   // append's count

int PackOne(const char* path) {
  char backup[BackupNameSize] = {};
  (void)BackupName(Structure.CurrentTableName, backup, sizeof backup);
  BeginScriptProgress(Structure.Header.recordCount);
  int rc = PackTableFile(ReplaceBackup, ScriptProgress());
  EndScriptProgress();
  return TellResult(path, rc, backup);
}

int ZapOne(const char* path) {
  char memo[TableNameSize + 8] = {};
  (void)MemoName(Structure.CurrentTableName, memo, sizeof memo);
  return TellResult(path, ZapTableFile(), memo);
}

int AppendOne(const char* path) {
  BeginScriptProgress(uint32_t(AppendRecords));
  int rc = AppendBlankRecords(AppendRecords, ScriptProgress());
  EndScriptProgress();
  return TellResult(path, rc, "");
}

// The count of append: 1 to AppendMost, digits only; 0 when it is not one.
int32_t ReadAppendCount(const char* text) {
  long value = 0;
  if (*text == '\0') return 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return 0;
    value = value * 10 + (*c - '0');
    if (value > AppendMost) return 0;
  }
  return int32_t(value);
}

}  // namespace

int RunPackCommand(const ScriptArguments& arguments) {
  ReplaceBackup = arguments.yes;
  return RunOnEveryTable(arguments, arguments.operandCount, PackOne);
}

int RunZapCommand(const ScriptArguments& arguments) {
  if (!arguments.yes) {
    std::fputs("talvor zap: it empties the tables without a backup; give --yes to do it\n", stderr);
    return ScriptRefused;
  }
  return RunOnEveryTable(arguments, arguments.operandCount, ZapOne);
}

int RunAppendCommand(const ScriptArguments& arguments) {
  AppendRecords = ReadAppendCount(arguments.operands[1]);
  if (AppendRecords == 0) {
    std::fprintf(stderr, "talvor append: the count must be a number from 1 to %ld: %s\n", AppendMost,
                 arguments.operands[1]);
    return ScriptRefused;
  }
  return RunOnEveryTable(arguments, 1, AppendOne);
}
