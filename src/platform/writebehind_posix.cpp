// Writes made behind the caller on POSIX: one helper thread, started at the
// first hand-over, sleeps until a block is handed over, writes it and says
// how that went.  Everything the two sides share is read and written under
// Lock; the block's bytes, the caller's own, belong to the helper from the
// hand-over until Behind.busy is cleared.
#include "platform/writebehind.h"
#include "platform/system.h"

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <unistd.h>

namespace {

// The block handed over and, once written, how that went.
struct BehindWrite {
  int owner;          // as the caller named it
  int descriptor;     // where the bytes go
  uint64_t offset;    // bytes from the file's start
  const char* bytes;  // the caller's own, lent
  size_t count;       // bytes at bytes
  bool failed;        // the write failed; cleared when told
};

// The helper's state.
struct BehindState {
  bool started;       // the helper thread runs
  bool refused;       // it could not be started: blocks are written in the caller
  bool forkHandled;   // the fork handler is registered
  bool busy;          // a block is handed over and not yet written
};

pthread_mutex_t Lock = PTHREAD_MUTEX_INITIALIZER;  // guards Job and Behind.busy
pthread_cond_t Changed = PTHREAD_COND_INITIALIZER;  // busy was set or cleared
BehindWrite Job = {};                                // the block out, or written last
BehindState Behind = {};                             // whether the helper runs, and is busy

// Writes all of count bytes at offset; false on a failure or a write that
// stores nothing (a full disk).
bool WriteWhole(int descriptor, uint64_t offset, const char* bytes, size_t count) {
  while (count > 0) {
    int64_t passed = ShapeSystemWrite(count);
    ssize_t n = passed < 0 ? -1 : pwrite(descriptor, bytes, size_t(passed), off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    offset += uint64_t(n);
    count -= size_t(n);
  }
  return true;
}

// The helper thread: one block at a time, for as long as the program runs.
void* WriteBlocksBehind(void*) {
  for (;;) {
    pthread_mutex_lock(&Lock);
    while (!Behind.busy) pthread_cond_wait(&Changed, &Lock);
    const BehindWrite job = Job;
    pthread_mutex_unlock(&Lock);
    bool written = WriteWhole(job.descriptor, job.offset, job.bytes, job.count);
    pthread_mutex_lock(&Lock);
    Job.failed = !written;
    Behind.busy = false;
    pthread_cond_broadcast(&Changed);
    pthread_mutex_unlock(&Lock);
  }
  return nullptr;
}

// In a child of fork only the calling thread lives on, and the lock may
// have been held by the helper: the child starts afresh, without a block
// out (a child only runs another program).
void ForgetHelperInChild() {
  Lock = PTHREAD_MUTEX_INITIALIZER;
  Changed = PTHREAD_COND_INITIALIZER;
  Behind.started = Behind.busy = false;
  Job.failed = false;
}

// Starts the helper with every signal blocked, so that none is ever
// delivered to it; false when it cannot be started.
bool StartHelper() {
  if (!Behind.forkHandled && pthread_atfork(nullptr, nullptr, ForgetHelperInChild) != 0) return false;
  Behind.forkHandled = true;
  sigset_t all, saved;
  sigfillset(&all);
  if (pthread_sigmask(SIG_SETMASK, &all, &saved) != 0) return false;
  pthread_attr_t attributes;
  bool made = false;
  if (pthread_attr_init(&attributes) == 0) {
    pthread_t thread;
    made = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
           pthread_create(&thread, &attributes, WriteBlocksBehind, nullptr) == 0;
    pthread_attr_destroy(&attributes);
  }
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  return made;
}

// True once the helper runs; starts it at the first call.
bool StartedHelper() {
  if (!Behind.started && !Behind.refused) {
    Behind.started = StartHelper();
    Behind.refused = !Behind.started;
  }
  return Behind.started;
}

// Gives the helper a write.
void GiveWrite(const BehindWrite& write) {
  pthread_mutex_lock(&Lock);
  Job = write;
  Behind.busy = true;
  pthread_cond_broadcast(&Changed);
  pthread_mutex_unlock(&Lock);
}

}  // namespace

int FinishWriteBehind() {
  pthread_mutex_lock(&Lock);
  while (Behind.busy) pthread_cond_wait(&Changed, &Lock);
  int failedOwner = Job.failed ? Job.owner : -1;
  Job.failed = false;
  pthread_mutex_unlock(&Lock);
  return failedOwner;
}

void LendWriteBehind(int owner, int descriptor, uint64_t offset, const char* bytes, size_t count) {
  if (!StartedHelper()) {
    Job = {owner, descriptor, offset, bytes, count, !WriteWhole(descriptor, offset, bytes, count)};
    return;
  }
  GiveWrite({owner, descriptor, offset, bytes, count, false});
}
