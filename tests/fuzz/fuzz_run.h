// The fuzz targets' one entry: the whole program run in this process on a
// table made of the input bytes, with a fixed script of keys per target.
// The same entry serves the fuzzers (built with clang) and the replay of
// kept inputs and the corruption sweep in the ordinary tests.
#pragma once
#include <cstddef>
#include <cstdint>

enum FuzzTarget : int {
  FuzzLoad,         // the table loaded and shown on the main screen, the panes moved over
  FuzzValidate,     // the validation report
  FuzzBrowse,       // browse, the structure report and both record reports
  FuzzRestructure,  // a field widened and the table restructured
  FuzzTargetCount
};

// "load", "validate", "browse", "restructure".
extern const char* const FuzzTargetNames[FuzzTargetCount];

// What a case did, for tests that make sure a target reaches its command.
struct FuzzOutcome {
  bool backupMade;     // T.OLD exists after the run
  size_t reportBytes;  // bytes written to the devices' files
};

// Runs one case; nullptr when every check held, else what went wrong:
// a command that only reads changed the table, or a restructure lost the
// original (it must be whole under T.DBF or T.OLD).
const char* RunFuzzCase(FuzzTarget target, const uint8_t* data, size_t size,
                        FuzzOutcome* outcome = nullptr);
