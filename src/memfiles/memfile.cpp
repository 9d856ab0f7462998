// Memory-variable files: owns the loaded variables' count, the changed flag
// and the value store allocated at start-up.
#include "memfiles/memfile.h"

constinit int MemVariableCount = 0;
constinit int MemModified = 0;
constinit unsigned char* MemStorage = nullptr;
