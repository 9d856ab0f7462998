// Memory of the process, in a file of its own: the format cores allocate
// their memo and read buffers here, and link with the platform without the
// terminal, which the rest of the process services need.
#include <cstdlib>
#include "platform/process.h"
#include "platform/system.h"

// Zero-filled memory; the test hook can make one call fail.
void* AllocateMemory(size_t bytes) {
  if (FailThisAllocation()) return nullptr;
  return std::calloc(bytes ? bytes : 1, 1);
}

// Gives back a block of AllocateMemory (nullptr is allowed).
void ReleaseMemory(void* block) { std::free(block); }
