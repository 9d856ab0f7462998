// talvor compact: a table's memo file rewritten with only the memos its
// records point at, the old files kept as .OLD and .OLT.
#include <cstdio>
#include "app/scriptcommands.h"
#include "tables/dbf.h"
#include "tables/memo.h"
#include "tables/memocompact.h"

namespace {

// What a compaction that did not happen says, and its status.
int ReportRefusal(const char* path, int result, const CompactReport& report) {
  // The status starts as a refusal, which fits the cases where compaction stopped before changing
  // a file; the put-back failure and the default raise it to ScriptWriteFailed.
  char text[160];
  int status = ScriptRefused;
  switch (result) {
    case CompactNoMemoFields: std::snprintf(text, sizeof text, "the table has no memo field"); break;
    case CompactMemoMissing: std::snprintf(text, sizeof text, "its memo file is missing"); break;
    // The slot indexes the descriptors of the loaded table, so this has to run while that table is
    // still current. The precision in %.10s stops the read after ten bytes even when the name has
    // no NUL within them.
    case CompactDamagedPointer:
      std::snprintf(text, sizeof text,
                    "record %u, field %.10s: its memo cannot be read (%s); nothing changed",
                    report.record, Structure.Descriptors[report.slot].name,
                    report.memoResult == MemoBeyondEnd       ? "its block lies past the end"
                    : report.memoResult == MemoBlockDamaged  ? "its block is damaged"
                    : report.memoResult == MemoPointerNotNumber ? "the pointer is no number"
                                                             : "it does not read");
      break;
    case CompactBackupExists:
      std::snprintf(text, sizeof text, "a backup (.OLD or .OLT) exists; --yes replaces it");
      break;
    case CompactReadFailed: std::snprintf(text, sizeof text, "a read failed; nothing changed"); break;
    // The one case whose line cannot say that nothing changed: it tells the user which names hold
    // the original data.
    case CompactPutBackFailed:
      std::snprintf(text, sizeof text,
                    "a rename failed and so did putting the files back: the originals are "
                    "under their .OLD and .OLT names");
      status = ScriptWriteFailed;
      break;
    // Results without a case of their own land here and count as failed writes, so a new refusal
    // needs its own case above. CompactDone would land here too; the caller filters it out first.
    default:
      std::snprintf(text, sizeof text, "the new files could not be written; nothing changed");
      status = ScriptWriteFailed;
      break;
  }
  ScriptMessage(path, text);
  return status;
}

// Compacts one table and leaves the working directory as it found it, so that the next relative
// path on the command line still resolves from where the command was given. A table that cannot be
// loaded skips the compaction, its line already printed by BeginScriptTable.
int CompactOne(const char* path, bool yes) {
  ScriptTable table;
  int status = BeginScriptTable(path, &table);
  if (status == ScriptDone) {
    CompactReport report{};
    int result = CompactMemoFile(yes, nullptr, &report);
    if (result != CompactDone) status = ReportRefusal(path, result, report);
    else
      std::fprintf(stderr, "talvor: %s: %u memos kept, memo file %llu bytes, was %llu\n", path,
                   report.memos, static_cast<unsigned long long>(report.sizeAfter),
                   static_cast<unsigned long long>(report.sizeBefore));
  }
  EndScriptTable(&table);
  return status;
}

}  // namespace

int RunCompactCommand(const ScriptArguments& arguments) {
  int status = ScriptDone;
  // A failure does not stop the loop: the tables after it are still compacted, and the worst
  // status is kept. With a refusal (2) followed by a success (0), the command exits with 2.
  for (int i = 0; i < arguments.operandCount; ++i)
    status = WorseStatus(status, CompactOne(arguments.operands[i], arguments.yes));
  return status;
}
