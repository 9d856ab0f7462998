// Validation of the loaded table to a real report stream, read back.
#pragma once
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/devices.h"
#include "tables/progress.h"
#include "tables/validate.h"

namespace validation_test {

// Validates the loaded table with its findings written to a report stream
// on VALID.TXT in the current directory, after skip bytes of other text
// (so that the stream's blocks are cut elsewhere); the result code, and
// in *report the findings' bytes as the stream wrote them.
inline int ValidateToReport(const char* when, const TableProgress* progress, std::string* report,
                            size_t skip = 0) {
  int stream = ReportOpen("VALID.TXT");
  const std::string other(skip, 'o');
  if (stream >= 0) (void)ReportPutText(stream, other.data(), other.size());
  const int rc = ValidateTableFile(when, progress, stream);
  const bool closed = stream >= 0 && ReportClose(stream) == 0;
  std::ifstream in("VALID.TXT", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove("VALID.TXT");
  *report = closed && bytes.size() >= skip ? bytes.substr(skip) : "(the report was not written)";
  return rc;
}

}  // namespace validation_test
