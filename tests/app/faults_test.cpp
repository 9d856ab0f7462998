// Every writer under fault injection: each file call of the command fails
// in turn (once, then for good), and the data must survive, the failure
// be shown and no file be left open.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/faults.h"

namespace {

const std::string Table =
    MakeTable({"NAME,C,10", "AGE,N,3,0"}, {{"ALICE", "30"}, {"*BOB", "41"}, {"CAROL", "7"}});

void WriteTable(TempDir& dir) { dir.Write("T.DBF", Table); }

// The table and an older backup, which the command is allowed to replace.
void WriteTableAndBackup(TempDir& dir) {
  dir.Write("T.DBF", Table);
  dir.Write("T.OLD", "an older backup");
}

// A table of many records, for a listing of pages of them.  The listing
// polls for ESC at every record, and a poll takes the script's next key:
// the keys after it wait for the listing's end ({WAITED}).
constexpr int ListedRecords = 600;
void WriteLongTable(TempDir& dir) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= ListedRecords; ++i) rows.push_back({"NAME" + std::to_string(i), std::to_string(i % 1000)});
  dir.Write("T.DBF", MakeTable({"NAME,C,10", "AGE,N,3,0"}, rows));
}

// Two tables for the runs over tagged tables.
void WriteTwoTables(TempDir& dir) {
  dir.Write("T.DBF", Table);
  dir.Write("U.DBF", Table);
}

// A table with a memo field (id byte 83h) and its memo file of one text.
void WriteMemoTable(TempDir& dir) {
  std::string table = MakeTable({"NAME,C,10", "NOTE,M,10"}, {{"ALICE", "1"}});
  table[0] = static_cast<char>(0x83);
  dir.Write("T.DBF", table);
  std::string memo(1024, '\0');
  memo[0] = 2;  // the next free block
  memo.replace(512, 7, "Notes\x1a\x1a");
  dir.Write("T.DBT", memo);
}

// The colour file of the current directory, which a save writes back.
void WriteColourFile(TempDir& dir) {
  WriteTable(dir);
  std::string lines;
  for (int slot = 0; slot < 16; ++slot) lines += " 31\r\n";
  dir.Write("TALVOR.CLR", lines + " 80\r\n");
}

// An index file (key expression at offset 22) for the index list to print.
void WriteIndexFile(TempDir& dir) {
  WriteTable(dir);
  std::string index(1024, '\0');
  index.replace(22, 4, "CITY");
  dir.Write("T.NTX", index);
}

// A memory file of one character variable, CITY = "Rome".
void WriteMemFile(TempDir& dir) {
  std::string entry(32, '\0');
  entry.replace(0, 4, "CITY");
  entry[11] = static_cast<char>(0xC3);
  entry[16] = 5;
  dir.Write("V.MEM", entry + std::string("Rome\0", 5) + "\x1a");
}

// The memory file and an older backup, which a write is allowed to replace.
void WriteMemFileAndBackup(TempDir& dir) {
  WriteMemFile(dir);
  dir.Write("V.OLD", "an older backup");
}

RunOptions DevicesToFiles(const TempDir& dir) {
  RunOptions options;
  options.environment = {{"TALVOR_LPT1", dir.File("LPT1.OUT")}};
  return options;
}

// LPT1 as a report command that passes what it reads into a file.
RunOptions DeviceToPipe(const TempDir& dir) {
  RunOptions options;
  options.environment = {{"TALVOR_LPT1", "|cat > " + dir.File("PIPED.OUT")}};
  return options;
}

// Three tables of 1,024 fields each, tagged: their structure report is
// well above the report stream's 64 KiB buffer, so its blocks go to the
// disk through the writer behind the program.
void WriteWideTables(TempDir& dir) {
  std::vector<std::string> fields;
  for (int i = 0; i < 1024; ++i) fields.push_back("F" + std::to_string(1000 + i) + ",C,1");
  for (const char* name : {"A.DBF", "B.DBF", "T.DBF"}) dir.Write(name, MakeTable(fields, {}));
}

// The bytes a run of the script without failures leaves in T.DBF.
std::string CleanTable(const std::string& script) {
  TempDir dir;
  WriteTable(dir);
  (void)RunTalvorScript(dir.Path(), script);
  return dir.Read("T.DBF");
}

const std::string ClearScript = "F{DOWN}{ENTER}{ENTER}5{ENTER}{ENTER}{ESC}{ARM}WC{ENTER}Y{ENTER}    ";

// The cleared table's header written over the old one, its records not
// yet cut off (or not yet known to be on the disk).
bool ClearedHeaderFirst(const TempDir& dir) {
  static const std::string cleared = CleanTable(ClearScript);
  return dir.Read("T.DBF").compare(0, cleared.size(), cleared) == 0;
}

// A table an append left sound: its header and records as they were, and
// after them only bytes it does not count (blank records, or zeros where
// the length was set); or the header counting the records it now holds,
// every new one blank, or zeros where a record's write failed.
bool AppendedSoundly(const std::string& bytes) {
  constexpr size_t RecordLength = 14, Records = 3;
  if (bytes.size() < Table.size() || bytes.compare(32, Table.size() - 32, Table, 32) != 0) return false;
  std::string tail = bytes.substr(Table.size());
  if (bytes.compare(0, 32, Table, 0, 32) == 0)
    return tail.find_first_not_of(std::string(" \0", 2)) == std::string::npos;
  size_t count = 0;
  for (int i = 3; i >= 0; --i) count = count * 256 + static_cast<unsigned char>(bytes[4 + i]);
  return tail.size() % RecordLength == 0 && count == Records + tail.size() / RecordLength &&
         tail.find_first_not_of(std::string(" \0", 2)) == std::string::npos && bytes[0] == Table[0] &&
         bytes.compare(8, 24, Table, 8, 24) == 0;
}

// Every table of the directory left sound by an append.
bool AppendedInPart(const TempDir& dir) {
  for (const char* name : {"T.DBF", "U.DBF"}) {
    std::string bytes = dir.Read(name);
    if (!bytes.empty() && !AppendedSoundly(bytes)) return false;
  }
  return true;
}

// The index file listed without its key, as one that does not open is.
bool IndexListedWithoutKey(const TempDir& dir) {
  std::string report = dir.Read("TALVOR.TXT");
  return report.find("T.NTX") != std::string::npos && report.find("CITY") == std::string::npos &&
         report.back() == '\f';
}

// The first record's delete flag written, the header date not yet.
bool FirstRecordDeleted(const TempDir& dir) {
  std::string bytes = dir.Read("T.DBF");
  std::string expected = Table;
  expected[97] = '*';
  return bytes == expected;
}

// What each writer's error box may say; the reload before a maintenance
// run or a report names a table it cannot read.
using Messages = std::vector<std::string>;
const Messages InPlaceMessages = {"Unable To Write Structure To DBF File.",
                                  "Unable To Read DBF File, Structure Not Written."};
const Messages NewTableMessages = {"Unable To Create DBF File."};
const Messages ClearMessages = {"Unable To Clear Structure, Table Left Unchanged.",
                                "Unable To Clear Structure, Old Records Left After It.",
                                "Clear Failed, Table Header May Already Be Rewritten.",
                                "Unable To Read DBF File, Structure Not Written."};
const Messages RestructureMessages = {
    "Restructure Failed, Table Left Unchanged.", "Restructure Failed, Original Data Kept In T.OLD",
    "Unable To Rename DBF File, Table Left Unchanged.",
    "Unable To Open Source File Before Restructure.", "Unable To Open Destination File Before Restructure.",
    "Unable To Read DBF File, Structure Not Written."};
const Messages RecordMessages = {"Unable To Write Record."};
const Messages DeleteFlagMessages = {"Unable To Write Record.", "Unable To Write Header Date."};
const Messages PrinterMessages = {"Unable To Open Report Output: LPT1", "Report Not Written Completely: LPT1",
                                  "Selected Printer (LPT1) Not Available!", "Unable To Read T.DBF, Skipped."};
const Messages DiskReportMessages = {"Unable To Open Report Output: TALVOR.TXT",
                                     "Report Not Written Completely: TALVOR.TXT"};
// The same texts for T.DBF and, when both are given, U.DBF.
Messages ForTables(std::initializer_list<const char*> formats, bool both) {
  Messages messages;
  for (const char* table : {"T", "U"}) {
    if (*table == 'U' && !both) break;
    for (const char* format : formats) {
      char text[80];
      std::snprintf(text, sizeof text, format, table, table);
      messages.push_back(text);
    }
  }
  return messages;
}
const char* const ReadFailure = "Unable To Read %s.DBF, Skipped.";
const std::initializer_list<const char*> PackFormats = {
    ReadFailure, "Pack Failed, Original Data Kept In %s.OLD", "Pack Failed, Table Left Unchanged.",
    "Unable To Open Source File Before Pack.", "Unable To Open Destination File Before Pack."};
const std::initializer_list<const char*> AppendFormats = {ReadFailure, "Unable To Extend DBF File.",
                                                           "Unable To Open DBF File For Append."};
const std::initializer_list<const char*> DeleteFormats = {ReadFailure, "Unable To Delete %s.DBF.",
                                                           "Unable To Delete %s.DBT."};
const std::initializer_list<const char*> ZapFormats = {ReadFailure, "Unable To Delete %s.DBF.",
                                                        "Unable To Delete %s.DBT.", "Unable To Create %s.DBF.",
                                                        "Unable To Create %s.DBT."};
Messages With(Messages messages, std::initializer_list<const char*> more) {
  messages.insert(messages.end(), more.begin(), more.end());
  return messages;
}

const Messages MemWriteMessages = {"MEM File Write Failed, File Left Unchanged.",
                                   "MEM File Write Failed, Original Data Kept In V.OLD",
                                   "Unable To Create Destination MEM File Before Write.",
                                   "Unable To Open Destination MEM File Before Write."};

struct WriterCase {
  const char* name;
  void (*setUp)(TempDir&);
  std::string script;
  std::vector<std::string> originals;
  Messages messages;
  bool flushes;  // what the command writes is flushed to the disk (a failing flush is met)
  RunOptions (*options)(const TempDir&) = nullptr;
  bool (*partial)(const TempDir&) = nullptr;
  bool (*unshown)(const TempDir&) = nullptr;
  bool putsBack = false;  // the original is put back after a failure: second failures are tried
};

void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

class FaultInjection : public ::testing::TestWithParam<WriterCase> {};

TEST_P(FaultInjection, DataSurvivesAndTheFailureIsShown) {
  const WriterCase& c = GetParam();
  FaultScenario scenario;
  scenario.setUp = c.setUp;
  scenario.script = c.script;
  scenario.originals = c.originals;
  scenario.messages = c.messages;
  if (c.options != nullptr) scenario.options = c.options;
  if (c.partial != nullptr) scenario.partial = c.partial;
  if (c.unshown != nullptr) scenario.unshown = c.unshown;
  scenario.putsBack = c.putsBack;
  FaultFigures figures = InjectFaults(scenario);
  EXPECT_GT(figures.runs, 0);
  if (c.flushes) {
    EXPECT_TRUE(figures.failedFirst & 1u << FileOpSync) << "no flush to the disk was met";
  }
  std::printf("[ faults   ] %s: %d runs with faults injected, %d passed; %d shown, %d absorbed (short or "
              "interrupted writes), %d silent and done, %d silent in a documented outcome; %d originals lost; "
              "silent by first failure:",
              c.name, figures.runs, figures.survived, figures.shown, figures.absorbed, figures.silentDone,
              figures.silentUnshown, figures.originalsLost);
  static const char* const operations[] = {"open", "create", "read", "write", "length", "flush",
                                           "rename", "delete", "close", "none"};
  for (int op = 0; op <= FileOpCount; ++op)
    if (figures.silentBy[op] != 0) std::printf(" %s %d", operations[op], figures.silentBy[op]);
  std::printf("\n");
}

const std::string Trailer = "    ";  // keys that dismiss an error box, or do nothing

INSTANTIATE_TEST_SUITE_P(
    Writers, FaultInjection,
    ::testing::Values(
        WriterCase{"WriteInPlace", WriteTable, "FFULL      {ENTER}{ESC}{ARM}W" + Trailer, {"T.DBF"},
                   InPlaceMessages, true},
        WriterCase{"WriteNewTable", WriteTable,
                   "CNnew{ENTER}FNAME{ENTER}C{ENTER}30{ENTER}{ESC}{ARM}W" + Trailer, {"T.DBF"},
                   NewTableMessages, true},
        WriterCase{"WriteNewMemoTable", WriteTable,
                   "CNnew{ENTER}FNOTE{ENTER}M{ENTER}{ESC}{ARM}W" + Trailer, {"T.DBF"}, NewTableMessages, true},
        WriterCase{"WriteThenClear", WriteTable, ClearScript, {"T.DBF"}, ClearMessages, true, nullptr,
                   ClearedHeaderFirst, nullptr, true},
        WriterCase{"Restructure", WriteTable,
                   "F{DOWN}{ENTER}{ENTER}5{ENTER}{ENTER}{ESC}{ARM}WR{ENTER}Y{ENTER}" + Trailer, {"T.DBF"},
                   RestructureMessages, true, nullptr, nullptr, nullptr, true},
        WriterCase{"RestructureMemoTable", WriteMemoTable,
                   "F{ENTER}{ENTER}5{ENTER}{ESC}{ARM}WR{ENTER}Y{ENTER}" + Trailer, {"T.DBF", "T.DBT"},
                   RestructureMessages, true},
        WriterCase{"RestructureOverBackup", WriteTableAndBackup,
                   "F{DOWN}{ENTER}{ENTER}5{ENTER}{ENTER}{ESC}{ARM}WR{ENTER}Y{ENTER}Y" + Trailer, {"T.DBF"},
                   With(RestructureMessages, {"Unable To Delete T.OLD, Table Left Unchanged."}), true},
        WriterCase{"RecordEdit", WriteTable, "BSB{ARM}EZ{ENTER}Y" + Trailer + "{ESC}{ESC}" + Trailer,
                   {"T.DBF"}, RecordMessages, true},
        WriterCase{"DeleteFlag", WriteTable, "BSB{ARM}D" + Trailer + "{ESC}{ESC}" + Trailer, {"T.DBF"},
                   DeleteFlagMessages, true, nullptr, FirstRecordDeleted},
        WriterCase{"StructureReport", WriteTable, "{ARM}P{ENTER}" + Trailer, {"T.DBF"}, PrinterMessages, false,
                   DevicesToFiles},
        WriterCase{"RecordReport", WriteTable, "BSB{ARM}PS" + Trailer + "{ESC}{ESC}" + Trailer, {"T.DBF"},
                   PrinterMessages, false, DevicesToFiles},
        WriterCase{"RecordListing", WriteLongTable,
                   "BSB{ARM}PM{ENTER}" + std::to_string(ListedRecords) + "{ENTER}Y{ENTER}{WAITED}" + Trailer +
                       "{ESC}{ESC}" + Trailer,
                   {"T.DBF"}, PrinterMessages, false, DevicesToFiles},
        WriterCase{"LongStructureReportToDisk", WriteWideTables,
                   "{CTRL-T}{ARM}PD{ENTER}{ENTER}" + Trailer + Trailer + Trailer, {"A.DBF", "B.DBF", "T.DBF"},
                   With(DiskReportMessages, {"Unable To Read A.DBF, Skipped.", "Unable To Read B.DBF, Skipped.",
                                             "Unable To Read T.DBF, Skipped."}),
                   false},
        WriterCase{"StructureReportToDisk", WriteTable, "{ARM}PD{ENTER}{ENTER}" + Trailer, {"T.DBF"},
                   With(DiskReportMessages, {"Unable To Read T.DBF, Skipped."}), false},
        WriterCase{"StructureReportToPipe", WriteTable, "{ARM}P{ENTER}" + Trailer, {"T.DBF"}, PrinterMessages, false,
                   DeviceToPipe},
        WriterCase{"Pack", WriteTable, "2{ARM}P" + Trailer + "1", {"T.DBF"}, ForTables(PackFormats, false),
                   true, nullptr, nullptr, nullptr, true},
        WriterCase{"PackOverBackup", WriteTableAndBackup, "2{ARM}PY" + Trailer + "1", {"T.DBF"},
                   With(ForTables(PackFormats, false), {"Unable To Delete T.OLD."}), true},
        WriterCase{"AppendBlank", WriteTable, "2{ARM}A3{ENTER}" + Trailer + "1", {"T.DBF"},
                   ForTables(AppendFormats, false), true, nullptr, AppendedInPart, nullptr, true},
        WriterCase{"AppendBlankTagged", WriteTwoTables, "{CTRL-T}2{ARM}A2{ENTER}" + Trailer + Trailer + "1",
                   {"T.DBF", "U.DBF"}, ForTables(AppendFormats, true), true, nullptr, AppendedInPart},
        WriterCase{"PackTagged", WriteTwoTables, "{CTRL-T}2{ARM}P" + Trailer + Trailer + "1",
                   {"T.DBF", "U.DBF"}, ForTables(PackFormats, true), true},
        WriterCase{"Zap", WriteMemoTable, "2{ARM}ZY" + Trailer + "1", {}, ForTables(ZapFormats, false), true},
        WriterCase{"ZapTagged", WriteTwoTables, "{CTRL-T}2{ARM}ZY" + Trailer + Trailer + "1", {},
                   ForTables(ZapFormats, true), true},
        WriterCase{"DeleteTable", WriteMemoTable, "2{ARM}DY" + Trailer + "1", {},
                   ForTables(DeleteFormats, false), false},
        WriterCase{"DeleteTagged", WriteTwoTables, "{CTRL-T}2{ARM}DY" + Trailer + Trailer + "1", {},
                   ForTables(DeleteFormats, true), false},
        WriterCase{"ColourFileSave", WriteColourFile, "{ARM}X{UP}QY" + Trailer, {"TALVOR.CLR"},
                   {"Unable To Write Color File."}, true},
        WriterCase{"ValidationReport", WriteTable, "{ARM}VD{ENTER}{ENTER}" + Trailer, {"T.DBF"},
                   With(DiskReportMessages, {"Unable To Read T.DBF, Skipped.",
                                             "Unable To Read T.DBF, Validation Stopped."}),
                   false},
        WriterCase{"MemFileReport", WriteMemFile, "M*.MEM{ENTER}{ARM}PD{ENTER}{ENTER}" + Trailer, {"V.MEM"},
                   With(DiskReportMessages, {"Unable To Read V.MEM, Skipped."}), false},
        WriterCase{"IndexListReport", WriteIndexFile, "2I{ARM}PD{ENTER}{ENTER}" + Trailer, {"T.NTX"},
                   DiskReportMessages, false, nullptr, nullptr, IndexListedWithoutKey},
        WriterCase{"MemFileWrite", WriteMemFile, "M*.MEM{ENTER}{LEFT}FOslo {ENTER}{ARM}{RIGHT}Y" + Trailer,
                   {"V.MEM"}, MemWriteMessages, true, nullptr, nullptr, nullptr, true},
        WriterCase{"MemFileWriteOverBackup", WriteMemFileAndBackup,
                   "M*.MEM{ENTER}{LEFT}FOslo {ENTER}{ARM}{RIGHT}YY" + Trailer, {"V.MEM"},
                   MemWriteMessages,
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
