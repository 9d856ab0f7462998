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

// Opens a report stream ("wt": created or emptied) on a device or a disk
// file. A handle, or -1.
[[nodiscard]] int ReportOpen(const char* name);
// Opens a report stream on the program's standard output, as it is (a
// file, a pipe or a terminal); closing it leaves standard output open.
// A handle, or -1.
[[nodiscard]] int ReportOpenStandardOutput();
// Writes count bytes of text, every "\n" as CR LF. 0, or -1 once any write
// of the stream has failed.
int ReportWriteText(int handle, const char* text, size_t count);
// The same for a NUL-terminated text.
int ReportWrite(int handle, const char* text);
// Writes count bytes as they are: text whose line ends are CR LF already.
int ReportWriteBytes(int handle, const char* bytes, size_t count);
// The same, but the bytes may still be written from where they lie once
// it returns: the caller leaves them unchanged until it calls on the
// stream again (any write, the flush or the close), and the call that
// needs them no more returns only once they are written.
int ReportLendBytes(int handle, const char* bytes, size_t count);
// Hands what is buffered to the destination. 0 or -1.
int ReportFlush(int handle);
// Flushes and closes; waits for a report command to end. 0, or -1 when
// anything written could not be delivered.
int ReportClose(int handle);
