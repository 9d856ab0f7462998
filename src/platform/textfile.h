// Text streams: reports and the colour file.  Written lines end in CR LF;
// lines are read with either line end.
#pragma once

// Opens for writing ("wt": created or emptied); a handle, or -1.
[[nodiscard]] int TextOpenWrite(const char* path);
// Opens for reading ("rt"); a handle, or -1.
[[nodiscard]] int TextOpenRead(const char* path);
// Writes text, every "\n" as CR LF. 0, or -1 on a write error.
[[nodiscard]] int TextWrite(int handle, const char* text);
// Reads as fgets does in text mode: at most size - 1 characters, stopping
// after a line end, which is kept as one "\n" (CR LF and LF both count).
// Returns the number of characters stored, or -1 when nothing was left.
[[nodiscard]] int TextReadLine(int handle, char* buffer, int size);
// True once a read has met the end of the file.
bool TextAtEnd(int handle);
// 0, or -1 when something written could not be stored.
int TextClose(int handle);
