// talvor validate and talvor structure: the validation and structure
// reports of the full screen, written for each named table to the data
// stream, as text exactly as a disk file gets them or as JSON.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/scriptcommands.h"
#include "app/scriptprogress.h"
#include "app/scripttext.h"
#include "platform/devices.h"
#include "reports/output.h"
#include "reports/structurereport.h"
#include "tables/dbf.h"
#include "tables/validate.h"

namespace {

constexpr int FormatText = 0;  // validate's and structure's first format

// What the sinks of one table's validation have seen.
struct ValidationTally {
  int lineFeeds;           // counted up to 2: the table line's, then a finding's
  bool findings;           // a finding was reported
  const char* table;       // the table as the command line names it
  size_t pending;          // bytes of an unfinished line in Line
  char line[1024];         // the line being gathered for the JSON form
};

ValidationTally Tally = {};

// Counts the line feeds of the text until one after the table line shows
// that a finding follows it.
void CountLines(const char* text, size_t count) {
  const char* end = text + count;
  while (Tally.lineFeeds < 2 && text < end) {
    const void* feed = std::memchr(text, '\n', size_t(end - text));
    if (feed == nullptr) return;
    ++Tally.lineFeeds;
    text = static_cast<const char*>(feed) + 1;
  }
  if (Tally.lineFeeds >= 2) Tally.findings = true;
}

// The text form: the report's lines, counted, go to the data stream.
void WriteLines(const char* text, size_t count) {
  CountLines(text, count);
  WriteReportLines(text, count);
}

// The message of a finding of a field of the type.
const char* FindingMessage(char type) {
  switch (type) {
    case 'X': return "delete flag neither blank nor *";
    case 'D': return "not a date";
    case 'L': return "not a logical value";
    case 'N': case 'F': return "not a number";
    default: return "not a valid value";
  }
}

// The text between two markers of a report line, or false when either is
// missing; the second is looked for from the end when last is set.
bool TextBetween(std::string_view line, std::string_view open, std::string_view close, bool last,
                 std::string_view* inside) {
  size_t from = line.find(open);
  if (from == std::string_view::npos) return false;
  from += open.size();
  size_t to = last ? line.rfind(close) : line.find(close, from);
  if (to == std::string_view::npos || to < from) return false;
  *inside = line.substr(from, to - from);
  return true;
}

// Trims blanks from the end of a text.
std::string_view TrimEnd(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Writes one finding line of the report as a JSON object.
void WriteFindingObject(std::string_view line) {
  std::string_view record, type, field, data;
  if (!TextBetween(line, "REC: [", "]", false, &record) || !TextBetween(line, "TYPE: [", "]", false, &type) ||
      !TextBetween(line, "FLD-NAME: [", "]", false, &field) || !TextBetween(line, "DATA: [", "]", true, &data))
    return;
  static char out[sizeof Tally.line * 6 + 512];
  char* at = PutText(out, "{\"table\":");
  at = PutJsonString(at, reinterpret_cast<const unsigned char*>(Tally.table), std::strlen(Tally.table));
  bool header = type == "H";
  record = TrimEnd(record);
  at = PutText(at, ",\"record\":");
  if (header) at = PutText(at, "null");
  else at = PutUtf8(at, reinterpret_cast<const unsigned char*>(record.data()), record.size());
  at = PutText(at, ",\"type\":");
  at = PutJsonString(at, reinterpret_cast<const unsigned char*>(type.data()), type.size());
  field = TrimEnd(field);
  at = PutText(at, ",\"field\":");
  at = PutJsonString(at, reinterpret_cast<const unsigned char*>(field.data()), field.size());
  at = PutText(at, ",\"data\":");
  if (header) at = PutText(at, "null");
  else at = PutJsonString(at, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  at = PutText(at, ",\"message\":");
  const char* message = header ? nullptr : FindingMessage(type.empty() ? ' ' : type[0]);
  if (header) at = PutJsonString(at, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  else at = PutJsonString(at, reinterpret_cast<const unsigned char*>(message), std::strlen(message));
  at = PutText(at, "}\n");
  WriteReportLines(out, size_t(at - out));
}

// Takes one finished report line (its line end removed).
void TakeReportLine(std::string_view line) {
  if (line.substr(0, 11) != "     REC: [") return;  // the table line
  Tally.findings = true;
  WriteFindingObject(line);
}

// Gathers the report's text into lines and writes each finding as JSON.
// A line longer than the buffer is cut there.
void GatherLines(const char* text, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    char c = text[i];
    if (c == '\n') {
      size_t n = Tally.pending;
      if (n > 0 && Tally.line[n - 1] == '\r') --n;
      TakeReportLine(std::string_view(Tally.line, n));
      Tally.pending = 0;
    } else if (Tally.pending < sizeof Tally.line) {
      Tally.line[Tally.pending++] = c;
    }
  }
}


// Validates the loaded table into a stream that hands its text to take;
// the validation's result code.
int ValidateIntoStream(const char* when, void (*take)(const char* text, size_t count)) {
  const int collector = ReportOpenCollector(take);
  if (collector < 0) return ValidationNotOpened;
  const int rc = ValidateTableFile(when, ScriptProgress(), collector);
  (void)ReportClose(collector);
  return rc;
}

// Validates one named table into the data stream; its status.
int ValidateOne(const char* path, int format) {
  ScriptTable table;
  int status = BeginScriptTable(path, &table);
  if (status == ScriptDone) {
    Tally = ValidationTally{};
    Tally.table = path;
    char when[40];
    FormatReportTime(when, sizeof when);
    BeginScriptProgress(Structure.Header.recordCount);
    int rc = ValidateIntoStream(when, format == FormatText ? WriteLines : GatherLines);
    EndScriptProgress();
    if (rc != ValidationDone) {
      ScriptMessage(path, rc == ValidationNotOpened ? "cannot be read" : "a read failed; validation stopped");
      status = ScriptRefused;
    }
    if (Tally.findings) status = WorseStatus(status, ScriptFindings);
  }
  EndScriptTable(&table);
  return status;
}

// A JSON member of a whole number: ,"name":value (no comma first when first).
char* PutNumberMember(char* at, const char* name, unsigned long value, bool first = false) {
  return at + std::sprintf(at, "%s\"%s\":%lu", first ? "" : ",", name, value);
}

// The loaded table's header and fields as one JSON object and a line feed.
void WriteStructureObject(const char* path) {
  const DbfHeader& header = Structure.Header;
  char text[512];
  char* at = PutText(text, "{\"table\":");
  at = PutJsonString(at, reinterpret_cast<const unsigned char*>(path), strnlen(path, 64));
  at = PutNumberMember(at, "id", header.idByte);
  at += std::sprintf(at, ",\"last_update\":\"%04u-%02u-%02u\"", 1900u + header.updateYear,
                     unsigned(header.updateMonth), unsigned(header.updateDay));
  at = PutNumberMember(at, "records", header.recordCount);
  at = PutNumberMember(at, "header_length", header.headerLength);
  at = PutNumberMember(at, "record_length", header.recordLength);
  at = PutText(at, ",\"fields\":[");
  WriteReportLines(text, size_t(at - text));
  for (int slot = 0; slot < CountLayoutFields(); ++slot) {
    const FieldDescriptor& field = Structure.Descriptors[slot];
    at = PutText(text, slot == 0 ? "{\"name\":" : ",{\"name\":");
    at = PutJsonString(at, reinterpret_cast<const unsigned char*>(field.name), strnlen(field.name, 11));
    at = PutText(at, ",\"type\":");
    at = PutJsonString(at, reinterpret_cast<const unsigned char*>(&field.type), 1);
    at = PutNumberMember(at, "length", FieldLength(field));
    at = PutNumberMember(at, "decimals", IsNumberType(field.type) ? field.decimals : 0);
    at = PutText(at, "}");
    WriteReportLines(text, size_t(at - text));
  }
  WriteReportLines("]}\n", 3);
}

// Writes one named table's structure into the data stream; its status.
int DescribeOne(const char* path, int format) {
  ScriptTable table;
  int status = BeginScriptTable(path, &table);
  if (status == ScriptDone) {
    if (format == FormatText) WriteStructureReport();
    else WriteStructureObject(path);
  }
  EndScriptTable(&table);
  return status;
}

// Runs one table's report for every operand; the text form ends with the
// form feed that ends every report.
int ReportEveryTable(const ScriptArguments& arguments, int (*one)(const char*, int)) {
  int status = OpenScriptOutput(arguments);
  if (status != ScriptDone) return status;
  bool reported = false;
  for (int i = 0; i < arguments.operandCount; ++i) {
    int tableStatus = one(arguments.operands[i], arguments.format);
    reported = reported || tableStatus != ScriptRefused;
    status = WorseStatus(status, tableStatus);
  }
  if (reported && arguments.format == FormatText) WriteReport("\f");
  return WorseStatus(status, CloseScriptOutput(arguments));
}

}  // namespace

int RunValidateCommand(const ScriptArguments& arguments) { return ReportEveryTable(arguments, ValidateOne); }

int RunStructureCommand(const ScriptArguments& arguments) { return ReportEveryTable(arguments, DescribeOne); }
