// The W command and its restructure: every question, window, counter and
// message; the files are written by the table format's operations.
#include "app/writecommand.h"

#include <cstdio>
#include <cstring>

#include "app/filelist.h"
#include "app/state.h"
#include "colours/colours.h"
#include "console/editors.h"
#include "console/linkwrite.h"
#include "console/panels.h"
#include "console/scratch.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/files.h"
#include "tables/dbf.h"
#include "tables/dialect.h"
#include "tables/restructure.h"
#include "tables/writestructure.h"

namespace {

// One character typed inside the brackets of a question on row 14.
unsigned char AskOneCharacter(int column) {
  char answer[2] = {};
  SetCursorShape(StartupCursorShape);
  (void)EditField(column, 14, 1, answer, SlotForeground(SpecialWindow),
                  SlotBackground(SpecialWindow));
  SetCursorShape(HiddenCursor);
  unsigned char c = static_cast<unsigned char>(answer[0]);
  return (c >= 'a' && c <= 'z') ? c - 32 : c;
}

// A question of the write-operation window, answered in the brackets.
unsigned char AskInWindow(const char* question, int column) {
  WriteText(20, 14, SlotAttribute(MessageDisplay), question);
  return AskOneCharacter(column);
}

// The error box of the W command.
void ShowWriteError(const char* message) { (void)MessageBox(ErrorBoxTitle, message); }

// C of the write-operation window, with the words for a failure.
void ClearWithMessage() {
  if (!AgreeToWriteThroughLink(Structure.CurrentTableName)) return;
  int rc = ClearTable();
  if (rc == ClearNotWritten) ShowWriteError("Unable To Clear Structure, Table Left Unchanged.");
  if (rc == ClearNotCut) ShowWriteError("Unable To Clear Structure, Old Records Left After It.");
  if (rc == ClearHeadRewritten) ShowWriteError("Clear Failed, Table Header May Already Be Rewritten.");
}

// The write-operation window: R restructures, C clears, anything else quits.
void AskWriteOperation() {
  int window = OpenWindow(18, 6, 60, 10, SlotForeground(SpecialWindow),
                          SlotBackground(BrowseWindowHighlighted), " Write DBF Structure ");
  WindowPrint("\n This DBF File Exists And It's Structure Has Been Changed.", window);
  WindowPrint("\n\n   (R)estructure/Update Header and Retain Data.", window);
  WindowPrint("\n   (C)lear Data Making New Empty File.", window);
  WindowPrint("\n   (Q)uit, Forget Any Changes.", window);
  unsigned char answer = AskInWindow("Select Type Of Write Operation? (R/C/Q) [ ]", 61);
  if (answer == 'R') {
    if (AskInWindow("Okay To Restructure This DBF File? (Y/N) [ ]", 62) == 'Y') {
      BuildFieldMap();
      (void)RestructureTable();
    }
  } else if (answer == 'C') {
    if (AskInWindow("Okay To Continue With Clear DBF? (Y/N) [ ]  ", 60) == 'Y') ClearWithMessage();
  }
  CloseWindow(window);
}

// The end of every W: the list re-read, the written file's structure shown.
void EndWriteStructure() {
  CurrentSlot = 0;
  FieldPaneRow = 0;
  RememberHighlight();
  ScanDirectory();
  RestoreHighlight();
}

// A layout that cannot make a sound table: a record past 65,535 bytes, or
// a field without a type (the restructure pairs fields only up to it, and
// readers refuse it).  Says so; true when refused.
bool RefuseUnwritableLayout() {
  const char* message = nullptr;
  if (FullRecordLength() > MaxRecordLength) {
    message = "Record Length Over 65535 Bytes, Structure Not Written.";
  } else if (HasTypelessField()) {
    message = "Field Without A Type, Structure Not Written.";
  }
  if (message != nullptr) (void)MessageBox(ErrorBoxTitle, message);
  return message != nullptr;
}

// A table whose dialect keeps its descriptors in another layout than the
// one written here (dBASE 7, dBASE II) is never written over.  Says so;
// true when refused.
bool RefuseUnwrittenDialect() {
  int dialect = DialectOf(StoredStructure.Header);
  if (LayoutOfDialect(dialect).written) return false;
  ShowWriteError(dialect == DialectDbase7 ? "Restructure Of dBASE 7 Tables Is Not Supported."
                                          : "dBASE II Tables Are Not Written, Structure Not Written.");
  return true;
}

// A changed layout of a Visual FoxPro table would be restructured or
// cleared into a header without its backlink, and its binary values
// converted as text: refused until those are kept.  Says so; true when refused.
bool RefuseUnwrittenLayoutChange() {
  if (DialectOf(StoredStructure.Header) != DialectVisualFoxPro) return false;
  ShowWriteError("Restructure Of Visual FoxPro Tables Is Not Supported.");
  return true;
}

// The existing backup is deleted only when the user agrees; false to stop.
bool ClearBackupName(const char* backup) {
  FileInfo info;
  FileStatus(backup, &info);
  if (!info.exists) return true;
  if (!AgreeToReplaceBackup(" Duplicate Files ", backup)) return false;
  if (RemoveBackupFile(backup)) return true;
  char message[96];
  std::snprintf(message, sizeof message, "Unable To Delete %.40s, Table Left Unchanged.", backup);
  ShowWriteError(message);
  return false;
}

// The words of a restructure's failure; nullptr for one that says nothing.
const char* RestructureFailureText(int rc) {
  switch (rc) {
    case RestructureFreeSpaceUnknown: return "Error Getting Available Disk Space.";
    case RestructureNoDiskSpace: return "Not Enough Disk Space To Create Restructure File Backup.";
    case RestructureRenameFailed: return "Unable To Rename DBF File, Table Left Unchanged.";
    case RestructureSourceNotOpened: return "Unable To Open Source File Before Restructure.";
    case RestructureDestinationNotOpened: return "Unable To Open Destination File Before Restructure.";
    default: return nullptr;
  }
}

// Tells the user why the restructure stopped, and where the data is: back
// under the table's name, or only in the backup when it could not go back.
void ShowRestructureFailure(int rc, const char* backup) {
  const char* text = RestructureFailureText(rc & ~RestructureDataOnlyInBackup);
  if (text != nullptr) (void)MessageBox(ErrorBoxTitle, text);
  if ((rc & RestructureDataOnlyInBackup) != 0) {
    char message[96];
    std::snprintf(message, sizeof message, "Restructure Failed, Original Data Kept In %s", backup);
    (void)MessageBox(ErrorBoxTitle, message);
  } else if (rc == RestructureCopyFailed) {
    (void)MessageBox(ErrorBoxTitle, "Restructure Failed, Table Left Unchanged.");
  }
}

int RestructureNamedTable();

// The counter of the copy window.
void ShowCopiedRecord(uint32_t record) {
  WriteText(12, 21, SlotAttribute(SpecialWindowHighlighted),
            FormatScratch("%lu", static_cast<unsigned long>(record)));
}

constexpr TableProgress CopyCounter = {ShowCopiedRecord, nullptr};

// Copies with the counter window open; a failure is shown while the
// counter still says how far the copy came.
int CopyWithCounter(RestructureJob* job) {
  int window = OpenWindow(0, 20, 31, 3, SlotForeground(SpecialWindow),
                          SlotBackground(SpecialWindow), " RESTRUCTURE RUNNING ");
  WriteText(2, 21, SlotAttribute(SpecialWindow), "Record #:");
  int rc = CopyRestructure(job, &CopyCounter);
  ShowRestructureFailure(rc, job->backup);
  CloseWindow(window);
  return rc;
}

}  // namespace

bool AgreeToRewriteDamaged(const TableFit& fit) {
  char message[96];
  switch (fit.verdict) {
    case RecordLengthDisagrees:
      std::snprintf(message, sizeof message, "Header Says Records Of %u Bytes, Fields Make %u. Continue? (Y/N)",
                    unsigned(fit.recordLength), unsigned(fit.fieldsLength));
      break;
    case CountDisagrees:
      std::snprintf(message, sizeof message, "Header Says %u Records, File Holds %u. Continue? (Y/N)",
                    unsigned(fit.counted), unsigned(fit.held));
      break;
    case LastRecordCut:
      std::snprintf(message, sizeof message, "File Ends Inside Record %u, Padded With Blanks. Continue? (Y/N)",
                    unsigned(fit.held));
      break;
    default: return true;
  }
  return (MessageBox(" DAMAGED TABLE ", message) & ~0x20u) == 'Y';
}

void ShowDamagedRewrite(const TableFit& fit, const char* backup) {
  char message[128];
  uint32_t copied = RecordsToCopy(fit);
  if (copied < fit.held) {
    std::snprintf(message, sizeof message, "%u Of %u Records Copied, Original Kept In %.40s", unsigned(copied),
                  unsigned(fit.held), backup);
  } else if (fit.verdict == RecordLengthDisagrees) {
    std::snprintf(message, sizeof message, "%u Records Copied, Original Kept In %.40s", unsigned(copied), backup);
  } else {
    return;
  }
  (void)MessageBox(" DAMAGED TABLE ", message);
}

bool AgreeToReplaceBackup(const char* title, const char* backup) {
  char message[96];
  std::snprintf(message, sizeof message, "%s Already Exists, Okay To Continue? (Y/N)", backup);
  return (MessageBox(title, message) & ~0x20u) == 'Y';
}

// Backup, new file, copy; every way out but success says why, or nothing
// changed.  A table that is a symbolic link is restructured where the link
// points, so the link stays and leads to the new layout.
int RestructureTable() {
  char shown[TableNameSize], target[TableNameSize];
  if (!AgreeToWriteThroughLink(Structure.CurrentTableName)) return -1;
  std::memcpy(shown, Structure.CurrentTableName, TableNameSize);
  int link = FileLinkTarget(shown, target, sizeof target);
  if (link < 0) {
    ShowWriteError("DBF File Is A Link That Cannot Be Followed, Not Restructured.");
    return -1;
  }
  if (link > 0) std::snprintf(Structure.CurrentTableName, TableNameSize, "%s", target);
  int rc = RestructureNamedTable();
  std::memcpy(Structure.CurrentTableName, shown, TableNameSize);
  return rc;
}

namespace {

// The restructure of the table under Structure.CurrentTableName.
int RestructureNamedTable() {
  char backup[BackupNameSize];
  if (!BackupName(Structure.CurrentTableName, backup, sizeof backup)) return -1;
  TableFit fit = CheckTableFit(Structure.CurrentTableName, StoredStructure.Header, StoredStructure.Descriptors,
                               StoredStructure.FieldCount);
  if (!AgreeToRewriteDamaged(fit)) return -1;
  if (!ClearBackupName(backup)) return -1;
  RestructureJob job;
  int rc = BeginRestructure(&job);
  if (rc == RestructureDone) rc = CopyWithCounter(&job);
  else ShowRestructureFailure(rc, job.backup);
  if (rc == RestructureDone) ShowDamagedRewrite(fit, backup);
  return rc == RestructureDone ? 0 : -1;
}

}  // namespace

// The new table is shown highlighted, with the header it was written with.
void CreateTable() {
  // A table that cannot be made stays unmade: CreateTableFile deletes what
  // it made, and a name someone else took meanwhile is not ours to delete.
  if (!CreateTableFile()) ShowWriteError("Unable To Create DBF File.");
  CurrentSlot = 0;
  FieldPaneRow = 0;
  ScanDirectory();
  int entry = FindInFileList(Structure.CurrentTableName);
  if (entry < 0) {
    DrawFileList(0, true);  // the list was re-read: show it as it is now
    return;
  }
  HighlightOnTopRow(entry);
  ShowHighlightedFile();  // the panel shows the header as written, not the one typed
}

// Decides which write is needed; ends with the list re-read.
void WriteStructure() {
  FileInfo info;
  FileStatus(Structure.CurrentTableName, &info);
  if (!info.exists) {
    if (!RefuseUnwritableLayout()) CreateTable();
    return;
  }
  if (info.isDirectory) {
    EndWriteStructure();
    return;
  }
  if (info.readOnly) {
    (void)MessageBox(ErrorBoxTitle, "DBF File Is Read-Only, Structure Not Written.");
    EndWriteStructure();
    return;
  }
  // A table that does not open has no layout to compare with; an earlier
  // table's would restructure this one's records with the wrong lengths.
  if (!LoadStoredStructure()) {
    ShowWriteError("Unable To Read DBF File, Structure Not Written.");
    EndWriteStructure();
    return;
  }
  if (RefuseUnwrittenDialect()) {
    EndWriteStructure();
    return;
  }
  if (!IsLayoutChanged()) {
    if (AgreeToWriteThroughLink(Structure.CurrentTableName) && !RewriteHeaderInPlace())
      ShowWriteError("Unable To Write Structure To DBF File.");
  } else if (!RefuseUnwrittenLayoutChange() && !RefuseUnwritableLayout()) {
    AskWriteOperation();
  }
  EndWriteStructure();
}
