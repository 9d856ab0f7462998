// A libFuzzer target: TALVOR_FUZZ_TARGET names which of fuzz_run.h's
// targets this binary runs.  A failed check is a crash, so that the
// fuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* verdict = RunFuzzCase(TALVOR_FUZZ_TARGET, data, size);
  if (verdict != nullptr) {
    std::fprintf(stderr, "talvor fuzz check failed: %s\n", verdict);
    std::abort();
  }
  return 0;
}
