// The validation report: header and record checks of a table, one report
// line per finding, given to a report sink.
#pragma once
#include <cstddef>
#include <cstdint>
#include "tables/progress.h"

constexpr uint32_t ValidationMaxRecords = 1500000;  // more is reported as impossible
constexpr int ValidationCounterStep = 50;            // records between counter redraws

enum ValidationResult : int {
  ValidationDone = 0,
  ValidationNotOpened,   // the table gets no line
  ValidationReadFailed,  // a record read failed: the checks stopped before it
};

// Checks the loaded current table: its table line (with when, the time of
// the check as text ending in a newline), then one line per finding, to the
// report stream (devices.h; -1: none, the findings are dropped).  progress shows every ValidationCounterStep-th record and may stop
// the checks; a table that does not open gets no line at all, and a record
// that cannot be read ends the checks, so that no finding comes from the
// bytes of another record.
[[nodiscard]] int ValidateTableFile(const char* when, const TableProgress* progress, int report);

// Field checks; no side effects (the date and number checks are the byte
// kernels CheckDate and CheckNumber).
// Blank, "?", or one of T F Y N in either case.
bool IsValidLogical(unsigned char value);

// Formats one finding as its report line into line (size bytes); the data
// ends at count bytes or a zero byte. Returns the line's length.
size_t FormatValidationLine(char* line, size_t size, uint32_t record, char type,
                            const char* tag, const unsigned char* data, size_t count);

// The same line with its line feeds made CR LF, as a sink taking finished
// lines gets it, put without the plain line's steps.  line needs room for
// 88 + 2 * count bytes and count may be at most 443: otherwise it is left
// alone and the result is 0.
size_t FormatFinishedValidationLine(char* line, size_t size, uint32_t record, char type,
                                    const char* tag, const unsigned char* data, size_t count);
