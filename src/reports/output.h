// Where a report goes: the output device the user picks and the report
// stream opened on it.
#pragma once
#include <cstddef>

constexpr int OutputDeviceNameSize = 41;  // 40 characters and a terminator
constexpr int DiskNameWidth = 35;         // characters typed for a disk file name

// A report or maintenance operation run by RunReport on the current file;
// its result is ignored.
using ReportCallback = int (*)();

/* reports/output.cpp */
extern char OutputDeviceName[OutputDeviceNameSize];  // "LPT1".."COM2" or a disk file name
extern int ReportStream;                             // open report stream, else -1

// Asks for the output device (and for DISK the file name and whether an
// existing file may be overwritten). Nonzero to go on, 0 to cancel.
[[nodiscard]] int SelectOutputDevice();
// The PRINTER ERROR box for printer port 0-2 (LPT1-LPT3).
void ShowPrinterNotAvailable(int port);

// Opens ReportStream on a device or disk file name; when it does not open,
// says "Unable To Open Report Output: name" and returns false.
[[nodiscard]] bool OpenReport(const char* name);
// Ends the report on ReportStream: a form feed, then the close.  When any
// of it did not reach name (the device or file it went to), says
// "Report Not Written Completely: name" and returns false.
bool FinishReport(const char* name);
// Writes text to ReportStream when one is open, every "\n" as CR LF; a
// failed write is remembered by the stream and reported by FinishReport.
void WriteReport(const char* text);
void WriteReportBytes(const char* text, size_t count);
// Writes bytes to ReportStream as they are: line ends already made.
void WriteReportLines(const char* text, size_t count);
// The local date and time as "Www Mmm dd hh:mm:ss yyyy\n" into buffer
// (26 bytes or more).
void FormatReportTime(char* buffer, int size);
// "Printed " with the local date and time, and an empty line: the first
// line of a report section.
void WritePrintedLine();
// True when reports go to a printer port, which pages its output.
bool OutputIsPrinterPort();
