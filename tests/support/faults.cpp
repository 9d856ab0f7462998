// The fault-injection driver: one run per failing call, with the checks
// every run must pass.
#include "support/faults.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "app/state.h"
#include "platform/files.h"

namespace {

constexpr int FindingsPerMode = 3;  // a broken writer fails many runs; a few name it

const char* const ErrorTitles[] = {" ERROR, Press any key ", " PRINTER ERROR "};

// Operations whose failure loses or risks data even when the end result
// happens to look right: the user must hear of them.
bool MustBeShown(int operation) {
  return operation == FileOpWrite || operation == FileOpSetLength || operation == FileOpSync ||
         operation == FileOpRename || operation == FileOpDelete || operation == FileOpCreate;
}

const char* OperationName(int operation) {
  static const char* const names[] = {"open", "create", "read", "write", "set length",
                                      "flush", "rename", "delete", "close"};
  return operation >= 0 && operation < FileOpCount ? names[operation] : "none";
}

// The findings of one run with a failure injected; empty when it passed.
std::string CheckRun(const TempDir& dir, const FaultScenario& scenario,
                     const std::map<std::string, std::string>& originals, const RunResult& run) {
  std::ostringstream findings;
  if (run.exitStatus != InputEndedStatus) findings << "ended with status " << run.exitStatus << "; ";
  bool done = scenario.completed(dir);
  for (const auto& [name, bytes] : originals) {
    if (!done && dir.Read(name) != bytes && dir.Read(BackupOf(name)) != bytes)
      findings << name << " is neither whole nor kept in " << BackupOf(name) << "; ";
  }
  if ((!done || MustBeShown(run.firstFailedOperation)) && !ShowedError(run))
    findings << "the failure was not shown; ";
  for (const std::string& open : run.openFiles) findings << open << " left open; ";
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

std::string BackupOf(const std::string& name) { return name.substr(0, name.find('.')) + ".OLD"; }

FaultFigures InjectFaults(const FaultSetUp& setUp, const FaultScenario& scenario, int limit) {
  FaultFigures figures;
  for (bool forGood : {false, true}) {
    int findings = 0;
    for (int nth = 1; nth <= limit && findings < FindingsPerMode; ++nth) {
      TempDir dir;
      setUp(dir);
      std::map<std::string, std::string> originals;
      for (const std::string& name : scenario.originals) originals[name] = dir.Read(name);
      RunOptions options = scenario.options;
      options.failNthCall = nth;
      options.failForGood = forGood;
      options.snapEveryKey = true;
      RunResult run = RunTalvorScript(dir.Path(), scenario.script, options);
      if (run.injectedFailures == 0) {  // the command needs fewer calls: it must have passed
        EXPECT_TRUE(scenario.completed(dir)) << "no failure injected, yet not done\n" << run.Describe();
        EXPECT_FALSE(ShowedError(run)) << "an error without a failure\n" << run.Describe();
        break;
      }
      ++figures.runs;
      std::string found = CheckRun(dir, scenario, originals, run);
      if (found.empty()) {
        ++figures.survived;
        continue;
      }
      ++findings;
      ADD_FAILURE() << "call " << nth << (forGood ? " and every later one" : " alone") << " failed ("
                    << OperationName(run.firstFailedOperation) << "): " << found << "\n"
                    << run.Describe();
    }
  }
  return figures;
}
