// Memory-variable files: the variables of the current .MEM file and the
// store their values live in.
#pragma once

constexpr int MemVariableCapacity = 1024;       // variables a memory file may hold
constexpr int MemStorageSize = 1024 * 63;       // bytes: 63 per variable

/* memfiles/memfile.cpp */
extern int MemVariableCount;          // variables loaded from the current memory file
extern int MemModified;               // non-zero once a variable was changed and not written
extern unsigned char* MemStorage;     // MemStorageSize bytes, allocated at start-up
