// The record reports of the browse window's P command: every field of the
// cursor record to the first printer port, or one line per record of a
// range over the selected fields to the chosen device.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int ReportLineBytes = 1024;  // a report line is built in this many bytes

/* records/recordreport.cpp */
extern uint16_t ReportLineCount;    // lines counted on the current page
extern uint16_t ReportPageNumber;   // number printed in the next heading, from 1
extern uint16_t ReportHeadingDone;  // 0xFFFF once a heading has been printed

// The P command of the browse window: asks for the report type and runs it.
void PrintRecordReport();
// Every field of the record in RecordBuffer, one a line, to LPT1.
void SingleRecordReport();
// A record range over the selected fields to the device the user picks.
void MultipleRecordReport();
