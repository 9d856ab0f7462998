// The fault-injection driver: one run per failing call, with the checks
// every run must pass.
#include "support/faults.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "app/state.h"
#include "platform/files.h"

namespace {

constexpr int FindingsPerMode = 3;  // a broken writer fails many runs; a few name it
constexpr int PutBackWindow = 12;   // calls after a first failure a second one is tried at

using Files = std::map<std::string, std::string>;  // name and bytes of each file

const char* const ErrorTitles[] = {" ERROR, Press any key ", " PRINTER ERROR "};
constexpr int BoxTitleRow = 22, BoxTextRow = 23, BoxTextColumn = 2, BoxTextWidth = 76;

// Operations whose failure loses or risks data even when the end result
// happens to look right: the user must hear of them.
bool MustBeShown(int operation) {
  return operation == FileOpWrite || operation == FileOpSetLength || operation == FileOpSync ||
         operation == FileOpRename || operation == FileOpDelete || operation == FileOpCreate;
}

const char* OperationName(int operation) {
  // The table is indexed by the FileOp values, so it must keep their order and length; -1, the
  // value of a run without a failure, gives "none".
  static const char* const names[] = {"open", "create", "read", "write", "set length",
                                      "flush", "rename", "delete", "close"};
  return operation >= 0 && operation < FileOpCount ? names[operation] : "none";
}

Files FilesOf(const TempDir& dir) {
  Files files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path(), error)) {
    std::string name = entry.path().filename().string();
    if (entry.is_regular_file()) files[name] = dir.Read(name);
  }
  return files;
}

// The failures of one run: file calls that fail, or a system write shaped.
struct RunPlan {
  int nth = 0;            // the file call that fails first, 0 none
  bool forGood = false;   // and every one after it
  int alsoNth = 0;        // a later call that fails too (a put-back meeting a second failure)
  SystemWriteShape shape = SystemWriteShort;
  int shapeNth = 0;       // the system write that meets shape, 0 none
};

std::string Describe(const RunPlan& plan) {
  static const char* const shapes[] = {"", "cut short", "interrupted", "failed"};
  std::ostringstream text;
  if (plan.shapeNth != 0) text << "system write " << plan.shapeNth << " " << shapes[plan.shape];
  else if (plan.alsoNth != 0) text << "calls " << plan.nth << " and " << plan.alsoNth << " failed";
  else text << "call " << plan.nth << (plan.forGood ? " and every later one" : " alone") << " failed";
  return text.str();
}

RunResult RunScenario(const TempDir& dir, const FaultScenario& scenario, const RunPlan& plan) {
  RunOptions options = scenario.options ? scenario.options(dir) : RunOptions{};
  options.failNthCall = plan.nth;
  options.failForGood = plan.forGood;
  options.failAlsoNthCall = plan.alsoNth;
  options.writeShape = plan.shape;
  options.writeShapeNth = plan.shapeNth;
  options.snapEveryKey = true;
  return RunTalvorScript(dir.Path(), scenario.script, options);
}

// Files whose state a message about "the table" or "the file" claims:
// the originals but their memo files.
std::vector<std::string> ClaimedFiles(const FaultScenario& scenario) {
  std::vector<std::string> claimed;
  for (const std::string& name : scenario.originals)
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".DBT") != 0) claimed.push_back(name);
  return claimed;
}

// The state each shown message claims, checked: "Left Unchanged" that a
// file the command works on holds its bytes as they were (one of them in
// a run over several), "Kept In X" that X holds the original it is the
// backup of.
std::string CheckClaims(const FaultScenario& scenario, const Files& before, Files& after,
                        const RunResult& run) {
  std::ostringstream findings;
  const std::string kept = "Kept In ";
  for (const std::string& shown : ShownErrors(run)) {
    if (shown.find("Unchanged") != std::string::npos) {
      bool holds = false;
      for (const std::string& name : ClaimedFiles(scenario)) holds = holds || after[name] == before.at(name);
      if (!holds) findings << "\"" << shown << "\" but the bytes changed; ";
    }
    size_t at = shown.find(kept);
    if (at == std::string::npos) continue;
    std::string backup = shown.substr(at + kept.size());
    bool holds = false;
    for (const std::string& name : scenario.originals)
      holds = holds || (BackupOf(name) == backup && after[backup] == before.at(name));
    if (!holds) findings << "\"" << shown << "\" but " << backup << " is not the original; ";
  }
  return findings.str();
}

// The findings of one run with a failure injected; empty when it passed.
std::string CheckRun(const TempDir& dir, const FaultScenario& scenario, const Files& before,
                     const Files& succeeded, const RunResult& run) {
  std::ostringstream findings;
  if (run.exitStatus != InputEndedStatus) findings << "ended with status " << run.exitStatus << "; ";
  Files after = FilesOf(dir);
  bool done = scenario.completed ? scenario.completed(dir) : after == succeeded;
  if (!done && scenario.unshown && !MustBeShown(run.firstFailedOperation)) done = scenario.unshown(dir);
  bool sound = done || (scenario.partial && scenario.partial(dir));
  for (const std::string& name : scenario.originals) {
    const std::string& bytes = before.at(name);
    if (!sound && after[name] != bytes && after[BackupOf(name)] != bytes)
      findings << name << " is neither whole nor kept in " << BackupOf(name) << "; ";
  }
  if ((!done || MustBeShown(run.firstFailedOperation)) && !ShowedError(run))
    findings << "the failure was not shown; ";
  for (const std::string& shown : ShownErrors(run)) {
    bool named = scenario.messages.empty();
    for (const std::string& message : scenario.messages) named = named || shown.rfind(message, 0) == 0;
    if (!named) findings << "the error box said \"" << shown << "\"; ";
  }
  for (const std::string& open : run.openFiles) findings << open << " left open; ";
  findings << CheckClaims(scenario, before, after, run);
  return findings.str();
}

}  // namespace

bool ShowedError(const RunResult& run) {
  for (const ScreenShot& shot : run.shots) {
    for (int row = 0; row < ScreenRows; ++row) {
      for (const char* title : ErrorTitles)
        if (shot.Row(row).find(title) != std::string::npos) return true;
    }
  }
  return false;
}

std::vector<std::string> ShownErrors(const RunResult& run) {
  std::vector<std::string> lines;
  for (const ScreenShot& shot : run.shots) {
    bool box = false;
    for (const char* title : ErrorTitles) box = box || shot.Row(BoxTitleRow).find(title) != std::string::npos;
    if (!box) continue;
    std::string line = shot.Text(BoxTextColumn, BoxTextRow, BoxTextWidth);
    // For a blank line find_last_not_of gives npos, and npos + 1 is 0, so the line becomes empty.
    line.erase(line.find_last_not_of(' ') + 1);
    // A box can stay up over several snapshots; only repeats in a row are dropped, so A, A, B, A
    // gives A, B, A.
    if (lines.empty() || lines.back() != line) lines.push_back(line);
  }
  return lines;
}

// LUX.DBF gives LUX.OLD; a name without a dot gets .OLD added.
std::string BackupOf(const std::string& name) { return name.substr(0, name.find('.')) + ".OLD"; }

namespace {

// One run of the scenario under the plan, checked and counted when all its
// failures were injected; the number injected (fewer when the command
// needs fewer calls or writes).
int RunPlanned(const FaultScenario& scenario, const RunPlan& plan, const Files& succeeded,
                FaultFigures* figures, int* findings) {
  TempDir dir;
  scenario.setUp(dir);
  Files before = FilesOf(dir);
  RunResult run = RunScenario(dir, scenario, plan);
  bool done = scenario.completed ? scenario.completed(dir) : FilesOf(dir) == succeeded;
  int needed = plan.alsoNth != 0 ? 2 : 1;
  if (run.injectedFailures < needed) {
    EXPECT_TRUE(run.injectedFailures > 0 || done) << "no failure injected, yet not done\n" << run.Describe();
    return run.injectedFailures;
  }
  ++figures->runs;
  if (run.firstFailedOperation >= 0) figures->failedFirst |= 1u << run.firstFailedOperation;
  std::string found;
  // A write cut short or interrupted is one the system lets the program
  // finish: the command must end as if nothing had happened.
  if (plan.shapeNth != 0 && plan.shape != SystemWriteFails) {
    if (!done) found += "not done; ";
    if (ShowedError(run)) found += "an error was shown; ";
    for (const std::string& open : run.openFiles) found += open + " left open; ";
  } else {
    found = CheckRun(dir, scenario, before, succeeded, run);
  }
  bool shown = ShowedError(run);
  bool absorbed = plan.shapeNth != 0 && plan.shape != SystemWriteFails;
  figures->absorbed += absorbed;
  figures->shown += shown;
  if (!shown && !absorbed) {
    ++figures->silentBy[run.firstFailedOperation >= 0 ? run.firstFailedOperation : FileOpCount];
    figures->silentDone += done;
    figures->silentUnshown += !done;
  }
  Files after = FilesOf(dir);
  bool sound = done || (scenario.partial && scenario.partial(dir));
  for (const std::string& name : scenario.originals)
    figures->originalsLost += !sound && after[name] != before.at(name) && after[BackupOf(name)] != before.at(name);
  if (found.empty()) {
    ++figures->survived;
    return run.injectedFailures;
  }
  ++*findings;
  ADD_FAILURE() << Describe(plan) << " (" << OperationName(run.firstFailedOperation) << "): " << found << "\n"
                << run.Describe();
  return run.injectedFailures;
}

}  // namespace

FaultFigures InjectFaults(const FaultScenario& scenario, int limit) {
  FaultFigures figures;
  Files succeeded;
  {
    TempDir dir;
    scenario.setUp(dir);
    Files before = FilesOf(dir);
    RunResult run = RunScenario(dir, scenario, RunPlan{});
    EXPECT_FALSE(ShowedError(run)) << "an error without a failure\n" << run.Describe();
    EXPECT_TRUE(run.openFiles.empty()) << run.openFiles.front() << " left open";
    succeeded = FilesOf(dir);
    EXPECT_NE(succeeded, before) << "the command wrote nothing\n" << run.Describe();
  }
  for (bool forGood : {false, true}) {
    int findings = 0;
    for (int nth = 1; nth <= limit && findings < FindingsPerMode; ++nth) {
      RunPlan plan;
      plan.nth = nth;
      plan.forGood = forGood;
      if (RunPlanned(scenario, plan, succeeded, &figures, &findings) == 0) break;
    }
  }
  for (SystemWriteShape shape : {SystemWriteShort, SystemWriteInterrupted, SystemWriteFails}) {
    int findings = 0;
    for (int nth = 1; nth <= limit && findings < FindingsPerMode; ++nth) {
      RunPlan plan;
      plan.shape = shape;
      plan.shapeNth = nth;
      if (RunPlanned(scenario, plan, succeeded, &figures, &findings) == 0) break;
    }
  }
  if (!scenario.putsBack) return figures;
  int findings = 0;
  for (int nth = 1; nth <= limit && findings < FindingsPerMode; ++nth) {
    int injected = 2;
    for (int later = nth + 1; later <= nth + PutBackWindow && injected == 2 && findings < FindingsPerMode;
         ++later) {
      RunPlan plan;
      plan.nth = nth;
      plan.alsoNth = later;
      injected = RunPlanned(scenario, plan, succeeded, &figures, &findings);
    }
    if (injected == 0) break;  // the command needs fewer calls than nth
  }
  return figures;
}

FaultFigures InjectFaults(const FaultSetUp& setUp, const FaultScenario& scenario, int limit) {
  FaultScenario withSetUp = scenario;
  withSetUp.setUp = setUp;
  return InjectFaults(withSetUp, limit);
}
