// The printer and serial ports, and the report streams written to them or
// to a disk file.
//
// LPT1, LPT2, LPT3, COM1 and COM2 each stand for a destination set by the
// environment variable TALVOR_LPT1 ... TALVOR_COM2: a path (a file or a
// device), or "|" and a command that receives the report on its standard
// input.  Without the variable they are /dev/lp0, /dev/lp1, /dev/lp2,
// /dev/ttyS0 and /dev/ttyS1.  Any other name is a disk file, resolved as
// files.h resolves names.  Report streams are text: every "\n" is written
// as CR LF, to a pipe as to a file.  A command that fails or stops reading
// makes the writes fail; it never ends the program.
#pragma once
#include <cstddef>

constexpr unsigned PrinterReadyStatus = 0x90;  // selected, not busy, no error
constexpr unsigned PrinterErrorStatus = 0x08;  // I/O error: the destination cannot be used
constexpr int PrinterPortCount = 3;            // LPT1-LPT3 are ports 0-2

// The status byte of printer port 0-2: PrinterReadyStatus when its
// destination can be opened for writing (a command: found on the PATH).
unsigned PrinterStatus(int port);
// True for the five device names, in either case.
bool IsDeviceName(const char* name);
// True for a disk file name a DOS disk cannot hold: one with a wildcard or a
// control character (Linux could hold both, and a newline in a name breaks
// every listing of the directory).
bool IsUnusableDiskName(const char* name);

// A report stream is the one writer of a report: text goes into its
// pending block with every line end CR LF, and each whole block goes out
// from where it lies (a disk file's handed to the helper that writes
// behind) while the text goes on in the stream's other buffer.
constexpr size_t ReportBlockBytes = 256 * 1024;  // the bytes that go out at a time
constexpr size_t ReportRoomBytes = 4096;         // the most one put may pass the block's end by

// Opens a report stream ("wt": created or emptied) on a device or a disk
// file. A handle, or -1.
[[nodiscard]] int ReportOpen(const char* name);
// Opens a report stream on the program's standard output, as it is (a
// file, a pipe or a terminal); closing it leaves standard output open.
// A handle, or -1.
[[nodiscard]] int ReportOpenStandardOutput();
// Opens a report stream whose text is handed to take instead of a
// destination, each whole block and, at the flush or the close, the rest;
// the text lies there only for the call. A handle, or -1.
[[nodiscard]] int ReportOpenCollector(void (*take)(const char* text, size_t count));
// Where the stream's pending text ends, for finished text (CR LF line
// ends) put there directly; *blockEnd is where the block ends.  The caller
// puts at most ReportRoomBytes past *blockEnd and hands its end to
// ReportPutEnd before the stream is called again.  nullptr (and *blockEnd
// nullptr) when no stream is open under the handle.
char* ReportPending(int handle, char** blockEnd);
// The pending text now ends at end: a whole block waiting goes out and
// the rest starts the next.  Returns where the text goes on and sets
// *blockEnd, as ReportPending does.
char* ReportPutEnd(int handle, char* end, char** blockEnd);
// Puts text after what waits, every "\n" as CR LF. 0, or -1 once any
// delivery of the stream has failed.
int ReportPutText(int handle, const char* text, size_t count);
// Puts bytes after what waits, as they are. 0, or -1 once any delivery of
// the stream has failed.
int ReportPutBytes(int handle, const char* bytes, size_t count);
// Copies count bytes of text to out with every "\n" as CR LF and returns
// the end; out has room for twice count.
char* PutCrLfText(char* out, const char* text, size_t count);
// Hands what waits to the destination. 0 or -1.
int ReportFlush(int handle);
// Flushes and closes; waits for a report command to end. 0, or -1 when
// anything written could not be delivered.
int ReportClose(int handle);
