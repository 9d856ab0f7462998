// Disk writes made behind the caller: one helper thread writes a block
// from where it lies in the caller's buffer, lent, while the caller goes
// on making the next in another.  At most one block is out at a time, so
// the caller learns of a failed write at its next hand-over, or when it
// waits for the last one.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t WriteBehindBlockBytes = 256 * 1024;  // the most bytes one hand-over should take

// Waits until the block handed over last is written.  Returns the owner it
// was handed over for when that write failed, else -1; a failure is told once.
int FinishWriteBehind();

// Hands count bytes over without a copy: they are written from where they
// lie, and stay the helper's until FinishWriteBehind returns.  Call
// FinishWriteBehind first.
void LendWriteBehind(int owner, int descriptor, uint64_t offset, const char* bytes, size_t count);
