// The second menu's maintenance commands.  The operations themselves are
// the table format's (tables/maintenance.h); here they are asked for,
// confirmed, and their results put into the words the user sees.
#include "app/maintenance.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/filelist.h"
#include "app/mainscreen.h"
#include "app/reportcommands.h"
#include "app/writecommand.h"
#include "colours/colours.h"
#include "console/editors.h"
#include "console/linkwrite.h"
#include "console/scratch.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/files.h"
#include "reports/output.h"
#include "tables/dbf.h"
#include "tables/dialect.h"
#include "tables/maintenance.h"
#include "tables/tablefit.h"
#include "tables/writestructure.h"

int32_t AppendCount = 0;

namespace {

constexpr int MessageSize = 128;  // a 40-character name in the longest message
constexpr int CountWidth = 6;     // digits typed for the append count

enum MaintenanceKind : int { AppendKind, PackKind, DeleteKind, ZapKind };

// Words that differ between the operations, by MaintenanceKind.
struct KindTexts {
  const char* workingOn;  // row 22 while the table is worked on
  const char* notFound;   // the table is missing
  const char* noSpace;    // the free space is too small
};
constexpr KindTexts Texts[] = {
    {"Appending To : %-40.40s", "%s Cannot Be Found, Aborting Append Process.",
     "Not Enough Disk Space To Extend DBF File."},
    {"Packing : %-40.40s", "%s Cannot Be Found, Aborting Packing Process.",
     "Not Enough Disk Space To Create Pack File Backup."},
    {"Deleting : %-40.40s", nullptr, nullptr},
    {"Zapping : %-40.40s", nullptr, nullptr},
};

// Names the table on row 22, in the colour already there.
void ShowWorkingOn(int kind) {
  PrintAt(2, 22, FormatScratch(Texts[kind].workingOn, Structure.CurrentTableName));
}

// The ERROR box with a message naming a file (or no %s at all).
void ShowError(const char* format, const char* name) {
  if (format == nullptr) return;
  char message[MessageSize];
  std::snprintf(message, sizeof message, format, name);
  (void)MessageBox(ErrorBoxTitle, message);
}

// A message naming the memo file of the current table.
void ShowMemoError(const char* format) {
  char memo[TableNameSize + 8] = {};
  (void)MemoName(Structure.CurrentTableName, memo, sizeof memo);
  ShowError(format, memo);
}

// The messages every operation may end with; false when the code is not one.
bool ShowCommonResult(int kind, int rc) {
  const char* table = Structure.CurrentTableName;
  switch (rc) {
    case TableNotFound: ShowError(Texts[kind].notFound, table); return true;
    case TableReadOnly: ShowError("DBF File Is Read-Only.", table); return true;
    case FreeSpaceUnknown: ShowError("Error Getting Available Disk Space.", table); return true;
    case NotEnoughDiskSpace: ShowError(Texts[kind].noSpace, table); return true;
    case TableNotDeleted: ShowError("Unable To Delete %s.", table); return true;
    case MemoNotDeleted: ShowMemoError("Unable To Delete %s."); return true;
    case TableNotCreated: ShowError("Unable To Create %s.", table); return true;
    case MemoNotCreated: ShowMemoError("Unable To Create %s."); return true;
    case DialectNotWritten:
      ShowError("%s Tables Are Not Written So, Table Left Unchanged.", LayoutOfDialect(CurrentDialect()).name);
      return true;
    case ExtendFailed: ShowError("Unable To Extend DBF File.", table); return true;
    case TableNotOpened: ShowError("Unable To Open DBF File For Append.", table); return true;
    default: return false;
  }
}

// A pack's own messages; where the data is when it could not be put back.
void ShowPackResult(int rc, const char* backup) {
  if (ShowCommonResult(PackKind, rc)) return;
  switch (rc & ~DataOnlyInBackup) {
    case BackupNotDeleted: ShowError("Unable To Delete %s.", backup); break;
    case SourceNotOpened: ShowError("Unable To Open Source File Before Pack.", backup); break;
    case DestinationNotOpened:
      ShowError("Unable To Open Destination File Before Pack.", backup);
      break;
    case RenameFailed:  // nothing happened, but the user asked for a pack
    case PackFailed:
      if ((rc & DataOnlyInBackup) == 0) ShowError("Pack Failed, Table Left Unchanged.", backup);
      break;
    default: break;  // no "." in the name (no table of the list), or stopped
  }
  if ((rc & DataOnlyInBackup) != 0) ShowError("Pack Failed, Original Data Kept In %s", backup);
}

// The count typed: a signed decimal number, 0 when there is none.
int32_t ReadCount(const char* text) {
  long value = std::strtol(text, nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  return value < 0 ? 0 : static_cast<int32_t>(value);
}

// The " APPEND BLANK " window; the count typed, whatever key ended it.
int32_t AskAppendCount() {
  int window = OpenWindow(1, 21, 30, 3, SlotForeground(SpecialWindow),
                          SlotBackground(SpecialWindow), " APPEND BLANK ");
  if (window < 0) return 0;  // a question never seen is not answered
  WriteText(3, 22, SlotAttribute(SpecialWindow), "Records To Append : ");
  std::memset(ScratchText, 0, 16);
  SetCursorShape(StartupCursorShape);
  (void)EditField(23, 22, CountWidth, ScratchText, SlotForeground(SpecialWindowHighlighted),
                  SlotBackground(SpecialWindowHighlighted));
  SetCursorShape(HiddenCursor);
  CloseWindow(window);
  return ReadCount(ScratchText);
}

// The " ATTENTION !!!!! " question of delete and zap; true for Y or y.
bool ConfirmInAttentionWindow(const char* question) {
  int window = OpenWindow(17, 10, 45, 5, SlotForeground(MessageDisplay),
                          SlotBackground(MessageDisplay), " ATTENTION !!!!! ");
  if (window < 0) return false;
  PrintAt(19, 12, question);
  (void)ReadKey(&LastKey.character, &LastKey.scan);
  CloseWindow(window);
  return LastKey.character == 'Y' || LastKey.character == 'y';
}

// Delete and zap: the question, then the run over the tables.
void ConfirmAndRun(const char* question, ReportCallback callback) {
  ShowHighlightedFile();
  if (!ConfirmInAttentionWindow(question)) {
    ShowFirstMenu();
    return;
  }
  BlankHelpRows();
  RunReport(callback, 0);
  MaintenanceEpilogue();
}

}  // namespace

void AppendDialog() {
  ShowHighlightedFile();
  BlankHelpRows();
  int32_t count = AskAppendCount();
  if (count <= 0) {
    ShowFirstMenu();
    return;
  }
  AppendCount = count;
  RunReport(AppendBlank, 0);
  MaintenanceEpilogue();
}

void PackCommand() {
  ShowHighlightedFile();
  BlankHelpRows();
  RunReport(PackTable, 0);
  MaintenanceEpilogue();
}

void DeleteDialog() { ConfirmAndRun("DELETE DBF FILE(S)!! Continue? (Y/N)", DeleteTable); }

void ZapDialog() { ConfirmAndRun("   ZAP DBF FILE(S)!! Continue? (Y/N)", ZapTable); }

void MaintenanceEpilogue() {
  RememberHighlight();
  ScanDirectory();
  RestoreHighlight();
  ShowFirstMenu();
}

int AppendBlank() {
  ShowWorkingOn(AppendKind);
  if (!AgreeToWriteThroughLink(Structure.CurrentTableName)) return 0;
  int rc = AppendBlankRecords(AppendCount, nullptr);
  (void)ShowCommonResult(AppendKind, rc);
  return rc == MaintenanceDone ? -1 : 0;
}

namespace {

// The pack of the table under Structure.CurrentTableName; asks before a
// file under the backup name is replaced.
int PackNamedTable() {
  char backup[BackupNameSize] = {};
  (void)BackupName(Structure.CurrentTableName, backup, sizeof backup);
  TableFit fit = CheckTableFit(Structure.CurrentTableName, Structure.Header, Structure.Descriptors,
                               Structure.FieldCount);
  // A dBASE II table is refused by the pack whatever its header says.
  if (CurrentDialect() != DialectDbase2 && !AgreeToRewriteDamaged(fit)) return 0;
  int rc = PackTableFile(false, nullptr);
  if (rc == BackupExists) {
    if (!AgreeToReplaceBackup(" DUPLICATE FILES! ", backup)) return 0;
    rc = PackTableFile(true, nullptr);
  }
  ShowPackResult(rc, backup);
  if (rc == MaintenanceDone) ShowDamagedRewrite(fit, backup);
  return rc == MaintenanceDone ? -1 : 0;
}

// Runs operation on the table a symbolic link points to, so that the link
// stays and leads to the result (with a backup or memo file beside the
// real table); on the table itself when it is no link.
int AtLinkTarget(int (*operation)(), const char* unfollowed) {
  char shown[TableNameSize], target[TableNameSize];
  if (!AgreeToWriteThroughLink(Structure.CurrentTableName)) return 0;
  std::memcpy(shown, Structure.CurrentTableName, TableNameSize);
  int link = FileLinkTarget(shown, target, sizeof target);
  if (link < 0) {
    ShowError(unfollowed, nullptr);
    return 0;
  }
  if (link > 0) std::snprintf(Structure.CurrentTableName, TableNameSize, "%s", target);
  int rc = operation();
  std::memcpy(Structure.CurrentTableName, shown, TableNameSize);
  return rc;
}

int ZapNamedTable() {
  (void)ShowCommonResult(ZapKind, ZapTableFile());
  return 0;
}

}  // namespace

int PackTable() {
  ShowWorkingOn(PackKind);
  return AtLinkTarget(PackNamedTable, "DBF File Is A Link That Cannot Be Followed, Not Packed.");
}

int DeleteTable() {
  ShowWorkingOn(DeleteKind);
  (void)ShowCommonResult(DeleteKind, DeleteTableFiles());
  return 0;
}

int ZapTable() {
  ShowWorkingOn(ZapKind);
  return AtLinkTarget(ZapNamedTable, "DBF File Is A Link That Cannot Be Followed, Not Zapped.");
}
