// The validation report of the V command: the table shown while it is
// checked, the record counter, and the findings written to the report.
#pragma once

// The ReportCallback of the V command: checks the loaded current table and
// writes its findings to ReportStream. Returns 0.
int ValidateTable();
