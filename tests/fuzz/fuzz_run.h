// The fuzz targets' one entry: the whole program run in this process on a
// table made of the input bytes, with a fixed script of keys per target.
// The same entry serves the fuzzers (built with clang) and the replay of
// kept inputs and the corruption sweep in the ordinary tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

enum FuzzTarget : int {
  FuzzLoad,         // the table loaded and shown on the main screen, the panes moved over
  FuzzValidate,     // the validation report
  FuzzBrowse,       // browse, the structure report and both record reports
  FuzzRestructure,  // a field widened and the table restructured
  FuzzPack,         // the table packed
  FuzzMemFile,      // the input as a memory file: loaded, its variables shown
  FuzzIndex,        // the input as an index file of each kind: listed and printed
  FuzzColours,      // the input as the colour file: read, the colour screen used, saved
  FuzzTargetCount
};

// "load", "validate", "browse", "restructure", "pack", "memfile", "index",
// "colours".
extern const char* const FuzzTargetNames[FuzzTargetCount];

// What a case did, for tests that make sure a target reaches its command.
struct FuzzOutcome {
  bool backupMade;     // T.OLD exists after the run
  size_t reportBytes;  // bytes written to the devices' files
  int memVariables;    // variables of the memory file loaded last
  std::string report;  // the devices' files, one after the other
  std::string file;    // the input's file as the run left it
  bool referenceMet;   // the rewritten table was checked against the reference
};

// Runs one case; nullptr when every check held, else what went wrong:
// a command that only reads changed its file, a pack or restructure left
// the original whole neither under T.DBF nor T.OLD, the table it wrote is
// not the one a plain reference makes of the input (every record kept, in
// order, byte for byte, and nothing else), or a saved colour file is not
// 17 numbers, one a line.
const char* RunFuzzCase(FuzzTarget target, const uint8_t* data, size_t size,
                        FuzzOutcome* outcome = nullptr);
