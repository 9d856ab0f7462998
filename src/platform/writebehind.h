// Disk writes made behind the caller: one helper thread writes a block
// from a buffer of its own, or from the caller's when it is lent, while the
// caller goes on making the next.  At most one block is out at a time, so
// the caller learns of a failed write at its next hand-over, or when it
// waits for the last one.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t WriteBehindBlockBytes = 256 * 1024;  // the most bytes one hand-over takes

// Waits until the block handed over last is written.  Returns the owner it
// was handed over for when that write failed, else -1; a failure is told once.
int FinishWriteBehind();

// Takes a copy of the first count bytes, at most WriteBehindBlockBytes of
// them, to be written at offset of the descriptor for owner (any number of
// the caller's), and returns how many it took.  Call FinishWriteBehind
// first.  Without a helper thread (it could not be started) the bytes are
// written here, the outcome told the same way.
size_t HandWriteBehind(int owner, int descriptor, uint64_t offset, const char* bytes, size_t count);

// Hands count bytes over without a copy: they are written from where they
// lie, and stay the helper's until FinishWriteBehind returns.  Call
// FinishWriteBehind first.
void LendWriteBehind(int owner, int descriptor, uint64_t offset, const char* bytes, size_t count);
