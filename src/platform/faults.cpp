// The fault plan a test sets: which file operation fails, what the disk's
// free space reads, what runs when a name is given up, which allocation
// fails.  Built into the test builds' platform alone; the program's own
// platform has the no-fault forms of system.h in their place.
#include <errno.h>

#include <atomic>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/system.h"

namespace {

// Which call of each operation fails, and which call of all of them
// counted together.
struct FailurePlan {
  int failAt[FileOpCount];   // call number that fails, 0 none
  int calls[FileOpCount];    // calls counted since the plan was set
  int64_t freeBytes;         // DiskFreeBytes figure, negative: the real one
  int anyFailAt;             // call of any operation that fails first, 0 none
  int anyCalls;              // calls of any operation since that was set
  bool anyForGood;           // every call after anyFailAt fails too
  int anyAlsoAt;             // a later call of any operation that fails too, 0 none
  int firstFailed;           // operation of the first injected failure, FileOpCount none
  int failedCount;           // failures injected since the plan was set
  bool failFreeBytes;        // the free-space query fails
  int allocationsToFailure;  // allocations until the one that fails, 0 none
  FileOperation freeingOperation;             // what the freeing hook waits for
  void (*freeingHook)(const char* freedPath);  // run once after it, nullptr none
};

// The system write a test shapes; the write-behind helper counts its
// writes here too, so every member is atomic.
struct SystemWritePlan {
  std::atomic<int> shape;     // SystemWriteShape, 0 none
  std::atomic<int> nth;       // the write that meets it, 0 none
  std::atomic<int> calls;     // system writes counted since the plan was set
  std::atomic<int> injected;  // writes shaped since the last FilesFailNthCall
};

// faults.cpp: the system write a test makes short, interrupted or failed.
constinit SystemWritePlan WritePlan = {};

// faults.cpp: the failures, free space and hooks the tests ask for.
constinit FailurePlan Plan = {{}, {}, -1, 0, 0, false, 0, FileOpCount, 0, false, 0, FileOpCount, nullptr};

// The errno a failing call of the operation reports.
int InjectedError(FileOperation operation) {
  return operation == FileOpWrite || operation == FileOpSetLength ? ENOSPC : EIO;
}

}  // namespace

// Counts the call and tells whether this is the one that must fail.
bool FailThisCall(FileOperation operation) {
  if (operation < 0 || operation >= FileOpCount) return false;
  int call = ++Plan.calls[operation];
  bool fail = Plan.failAt[operation] != 0 && call == Plan.failAt[operation];
  if (Plan.anyFailAt != 0) {
    int anyCall = ++Plan.anyCalls;
    fail = fail || anyCall == Plan.anyFailAt || anyCall == Plan.anyAlsoAt ||
           (Plan.anyForGood && anyCall > Plan.anyFailAt);
  }
  if (!fail) return false;
  if (Plan.failedCount++ == 0) Plan.firstFailed = operation;
  errno = InjectedError(operation);
  return true;
}

int64_t ShapeSystemWrite(size_t count) {
  int call = WritePlan.calls.fetch_add(1) + 1;
  int shape = WritePlan.shape.load();
  if (shape == 0 || call != WritePlan.nth.load()) return int64_t(count);
  if (shape == SystemWriteShort && count < 2) return int64_t(count);  // nothing to cut
  WritePlan.injected.fetch_add(1);
  if (shape == SystemWriteShort) return int64_t(count / 2);
  errno = shape == SystemWriteInterrupted ? EINTR : ENOSPC;
  return -1;
}

void FilesShapeNthSystemWrite(SystemWriteShape shape, int nth) {
  WritePlan.shape.store(nth > 0 ? shape : 0);
  WritePlan.nth.store(nth > 0 ? nth : 0);
  WritePlan.calls.store(0);
}

bool FailThisAllocation() {
  return Plan.allocationsToFailure > 0 && --Plan.allocationsToFailure == 0;
}

bool FixedFreeBytes(uint64_t* bytes) {
  if (Plan.freeBytes < 0) return false;
  *bytes = static_cast<uint64_t>(Plan.freeBytes);
  return true;
}

bool FailFreeBytesQuery() { return Plan.failFreeBytes; }

// Runs the hook of FilesAfterNextFreeing once, when it waits for this operation.
void AfterFreeing(FileOperation operation, const char* freedPath) {
  if (Plan.freeingHook == nullptr || operation != Plan.freeingOperation) return;
  void (*hook)(const char*) = Plan.freeingHook;
  Plan.freeingHook = nullptr;
  hook(freedPath);
}

// Makes the nth call of an operation from now on fail; 0 clears.
void FilesFailNth(FileOperation operation, int nth) {
  if (operation < 0 || operation >= FileOpCount) return;
  Plan.failAt[operation] = nth > 0 ? nth : 0;
  Plan.calls[operation] = 0;
}

// Counts every operation together from now on; 0 clears.
void FilesFailNthCall(int nth, bool forGood, int alsoNth) {
  Plan.anyFailAt = nth > 0 ? nth : 0;
  Plan.anyAlsoAt = nth > 0 && alsoNth > nth ? alsoNth : 0;
  Plan.anyCalls = 0;
  Plan.anyForGood = forGood;
  Plan.firstFailed = FileOpCount;
  Plan.failedCount = 0;
  WritePlan.injected.store(0);
}

// What the plan has failed since it was set.
FileOperation FilesFirstInjectedFailure() {
  if (Plan.failedCount == 0 && WritePlan.injected.load() > 0) return FileOpWrite;
  return static_cast<FileOperation>(Plan.firstFailed);
}
int FilesInjectedFailureCount() { return Plan.failedCount + WritePlan.injected.load(); }

void FilesAfterNextFreeing(FileOperation operation, void (*hook)(const char* freedPath)) {
  Plan.freeingOperation = operation;
  Plan.freeingHook = hook;
}

// Overrides the free-space figure; negative goes back to the real one.
void FilesSetFreeBytes(int64_t bytes) { Plan.freeBytes = bytes < 0 ? -1 : bytes; }

// Makes the free-space query fail, or work again.
void FilesFailFreeBytes(bool fail) { Plan.failFreeBytes = fail; }

// The nth allocation from now on fails; 0 clears.
void AllocationFailNth(int nth) { Plan.allocationsToFailure = nth > 0 ? nth : 0; }
