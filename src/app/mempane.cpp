// The memory-file screens: the header panel and left pane in memory-file
// mode, the highlight over the variables, the variable editor, and the
// write-back with its backup question and messages.
#include "app/mempane.h"

#include <cstdio>
#include <cstring>

#include "app/state.h"
#include "app/writecommand.h"
#include "colours/colours.h"
#include "console/dates.h"
#include "console/editors.h"
#include "console/panels.h"
#include "console/scratch.h"
#include "console/screen.h"
#include "console/windows.h"
#include "memfiles/memfile.h"
#include "platform/files.h"
#include "records/values.h"
#include "tables/dbf.h"
#include "tables/writestructure.h"

bool MemRefusalShown = false;

namespace {

constexpr int DecimalsColumn = 20;
constexpr int ValueColumn = 24;
constexpr int ValueWidth = FieldPaneRight - ValueColumn + 1;  // 21 cells
constexpr int ShortTextWidth = 20;                      // texts up to this show at their length

// The value of a variable as the pane shows it, into text (ValueWidth + 1 bytes).
void FormatMemValue(int index, char* text) {
  const MemVariable& variable = MemVariableTable[index];
  text[0] = '\0';
  switch (variable.type) {
    case 'C': {
      int width = variable.length <= ShortTextWidth ? variable.length : ValueWidth;
      snprintf(text, ValueWidth + 1, "%-*.*s", width, width, MemText(variable));
      break;
    }
    case 'D': {
      int32_t day = MemDayNumber(variable);
      // A date the pane does not show still covers what was typed there.
      if (IsShownDayNumber(day)) DayNumberToDate(day, text, ValueWidth + 1);
      else snprintf(text, ValueWidth + 1, "%*s", MemDateWidth, "");
      break;
    }
    case 'L': snprintf(text, ValueWidth + 1, "%c", MemStorage[variable.value]); break;
    case 'N':
      snprintf(text, ValueWidth + 1, "%-*.*f", variable.length, variable.decimals, MemNumbers[index]);
      break;
    default: break;
  }
}

// The cells after a value, up to the pane's edge, in the pane's colour:
// a shorter value never leaves part of a longer one behind.
void BlankAfterValue(int row, int valueLength) {
  int column = ValueColumn + valueLength;
  if (column <= FieldPaneRight)
    WriteText(column, row, SlotAttribute(FieldDisplay), FormatScratch("%*s", FieldPaneRight - column + 1, ""));
}

// A date typed MM/DD/YY or MM/DD/YYYY, read by position, rewritten with a
// four-digit year: two-digit years 69-99 are 19yy, 00-68 20yy.
void WidenTypedDate(char* text) {
  size_t length = strnlen(text, ScratchTextSize);
  auto digits = [&](size_t at, size_t count) {
    unsigned value = 0;
    for (size_t i = at; i < at + count && i < length && text[i] >= '0' && text[i] <= '9'; ++i)
      value = value * 10 + unsigned(text[i] - '0');
    return value;
  };
  unsigned month = digits(0, 2), day = digits(3, 2);
  bool fourDigits = length > 8 && text[8] >= '0' && text[8] <= '9';
  unsigned year = fourDigits ? digits(6, 4) : FullYearOfTwoDigits(int(digits(6, 2)));
  snprintf(text, ScratchTextSize, "%02u/%02u/%04u", month % 100, day % 100, year % 10000);
}

// The typed text into the variable after Enter with a change.
void StoreTypedValue(int index) {
  MemVariable& variable = MemVariableTable[index];
  switch (variable.type) {
    case 'D':
      // MM/DD/YY in any form: two-digit years follow the program's rule.
      if (strchr(ScratchText, '/') != nullptr || strlen(ScratchText) == 8) WidenTypedDate(ScratchText);
      SetMemDayNumber(variable, DateToDayNumber(ScratchText));
      break;
    case 'N': MemNumbers[index] = ReadLeadingDecimal(ScratchText, strlen(ScratchText)); break;
    case 'C': memcpy(MemText(variable), ScratchText, variable.length); break;
    case 'L':  // one letter of room, whatever width the file declared
      MemStorage[variable.value] = ScratchText[0] != '\0' ? ScratchText[0] : ' ';
      break;
    default: break;
  }
}

// Runs the editor that fits the variable; its result.
int RunMemEditor(int index, int row) {
  MemVariable& variable = MemVariableTable[index];
  if (variable.type == 'C' && variable.length > ValueWidth)
    return EditLongField(SlotAttribute(CurrentInputArea), ValueColumn, FieldPaneRight, row, ValueWidth,
                         variable.length, MemText(variable));
  // Other types wider than the pane (written by other programs) are edited in its 21 cells.
  int width = variable.length < ValueWidth ? variable.length : ValueWidth;
  memset(ScratchText, 0, ScratchTextSize);
  return EditField(ValueColumn, row, width, ScratchText, SlotForeground(CurrentInputArea),
                   SlotBackground(CurrentInputArea));
}

void ShowError(const char* message) { (void)MessageBox(ErrorBoxTitle, message); }

// The question before a backup is deleted: when the file itself is not
// whole (a write whose put-back failed left it cut short), the backup may
// hold the only whole copy, and the question says so.
bool AgreeToDeleteMemBackup(const char* backup) {
  if (MemFileIsWhole(Structure.CurrentTableName)) return AgreeToReplaceBackup(" DUPLICATE FILES! ", backup);
  char message[128];
  std::snprintf(message, sizeof message, "%.40s Is The Only Whole Copy Of %.40s. Delete It? (Y/N)", backup,
                Structure.CurrentTableName);
  return (MessageBox(" DUPLICATE FILES! ", message) & 0xDF) == 'Y';
}

// The backup name may be taken only when the user agrees; false to stop.
bool ClearMemBackupName(const char* backup) {
  FileInfo info = {};
  FileStatus(backup, &info);
  if (!info.exists) return true;
  if (!AgreeToDeleteMemBackup(backup)) return false;
  if (RemoveBackupFile(backup)) return true;
  ShowError("MEM File Write Failed, File Left Unchanged.");
  return false;
}

// The old file must fit on the disk beside the new one; false after saying why not.
bool EnoughSpaceForMemBackup() {
  uint64_t free = 0;
  if (FreeDiskBytes(&free) != 0) {
    ShowError("Error Getting Available Disk Space.");
    return false;
  }
  if (free >= Structure.CurrentFileSize) return true;
  ShowError("Not Enough Disk Space To Create MEM File Backup.");
  return false;
}

// The message of a failed write; where the original is when it could not
// take its name again.
void ShowWriteFailure(int result, const char* backup) {
  if ((result & MemOriginalInBackup) != 0) {
    char message[96];
    std::snprintf(message, sizeof message, "MEM File Write Failed, Original Data Kept In %.40s", backup);
    ShowError(message);
    return;
  }
  switch (result) {
    case MemIsReadOnly: ShowError("MEM File Is Read-Only."); break;
    case MemCreateFailed: ShowError("Unable To Create Destination MEM File Before Write."); break;
    case MemOpenFailed: ShowError("Unable To Open Destination MEM File Before Write."); break;
    default: ShowError("MEM File Write Failed, File Left Unchanged."); break;
  }
}

}  // namespace

bool LoadMemFileShown() {
  uint64_t size = 0;
  int result = LoadMemFile(Structure.CurrentTableName, &size);
  Structure.FieldCount = 0;  // the current file is not a table
  CurrentSlot = 0;
  FieldPaneRow = 0;
  MemRefusalShown = result == MemTooLarge;
  if (result == MemMissing || result == MemTooLarge) ShowFileSize(false);
  if (result == MemMissing) return false;
  if (result == MemTooLarge) {
    (void)MessageBox(" MEM FILE SIZE ", "MEM File Too Large To Load Into Memory");
    return false;
  }
  Structure.CurrentFileSize = size;
  ShowFileSize(true);
  return result == MemDone;
}

int DrawMemVariableRow(int index, int paneRow, unsigned attribute) {
  if (paneRow < 0 || paneRow >= PaneRowCount) return -1;
  int row = PaneTopRow + paneRow;
  if (index < 0 || index >= MemVariableCapacity || MemVariableTable[index].name[0] == '\0') {
    WriteText(FieldPaneLeft, row, attribute, FormatScratch("%*s", FieldPaneRight - FieldPaneLeft + 1, ""));
    return -1;
  }
  const MemVariable& variable = MemVariableTable[index];
  char type = variable.type != 0 ? variable.type : ' ';
  WriteText(FieldPaneLeft, row, attribute,
            FormatScratch("%-10.10s %c %5u ", variable.name, type, unsigned(variable.length)));
  if (variable.type == 'N') WriteText(DecimalsColumn, row, attribute, FormatScratch("%3u ", unsigned(variable.decimals)));
  else WriteText(DecimalsColumn, row, attribute, "    ");
  char value[ValueWidth + 1];
  FormatMemValue(index, value);
  WriteText(ValueColumn, row, attribute, value);
  BlankAfterValue(row, int(strlen(value)));
  return 0;
}

void DrawMemVariablePane(int first) {
  ScrollUp(FieldPaneLeft, PaneTopRow, FieldPaneRight, PaneBottomRow, 0, SlotAttribute(FieldDisplay));
  for (int row = 0; row < PaneRowCount; ++row) {
    int index = first + row;
    if (index < 0) continue;
    if (index >= MemVariableCapacity) break;
    if (MemVariableTable[index].name[0] != '\0') DrawMemVariableRow(index, row, SlotAttribute(FieldDisplay));
  }
}

void ShowMemVariableCount() {
  WriteText(74, 1, SlotAttribute(FieldDisplay), FormatScratch("%4u", unsigned(MemVariableCount)));
}

void MoveMemVariableCursor() {
  bool up = LastKey.scan == ScanUp;
  if (up ? CurrentSlot <= 0 : (CurrentSlot >= MemVariableCapacity - 1 || CurrentSlot >= MemVariableCount - 1))
    return;
  DrawMemVariableRow(CurrentSlot, FieldPaneRow, SlotAttribute(FieldDisplay));
  CurrentSlot += up ? -1 : 1;
  if (up && FieldPaneRow > 0) --FieldPaneRow;
  else if (up) ScrollDown(FieldPaneLeft, PaneTopRow, FieldPaneRight, PaneBottomRow, 1, SlotAttribute(MainScreen));
  else if (FieldPaneRow == LastPaneRow) ScrollUp(FieldPaneLeft, PaneTopRow, FieldPaneRight, PaneBottomRow, 1, SlotAttribute(MainScreen));
  else ++FieldPaneRow;
  DrawMemVariableRow(CurrentSlot, FieldPaneRow, SlotAttribute(BrowseWindowHighlighted));
}

// Every ending of the editor counts as a change to be offered for saving.
void EditMemVariable() {
  if (CurrentSlot < 0 || CurrentSlot >= MemVariableCount) return;
  if (MemReadOnly != 0) {
    ShowError("MEM File Is Read-Only.");
    return;
  }
  int row = PaneTopRow + FieldPaneRow;
  SetCursorShape(StartupCursorShape);
  int result = RunMemEditor(CurrentSlot, row);
  SetCursorShape(HiddenCursor);
  MemModified = 1;
  if (result == EditEnterChanged && !(MemVariableTable[CurrentSlot].type == 'C' &&
                                      MemVariableTable[CurrentSlot].length > ValueWidth))
    StoreTypedValue(CurrentSlot);
  DrawMemVariableRow(CurrentSlot, FieldPaneRow, SlotAttribute(BrowseWindowHighlighted));
}

bool SaveMemFile() {
  if (MemReadOnly != 0) {
    ShowError("MEM File Is Read-Only.");
    return false;
  }
  char backup[BackupNameSize];
  if (!BackupName(Structure.CurrentTableName, backup, sizeof backup)) return false;
  if (!ClearMemBackupName(backup) || !EnoughSpaceForMemBackup()) return false;
  int result = WriteMemFile(Structure.CurrentTableName, backup);
  if (result != MemDone) {
    ShowWriteFailure(result, backup);
    return false;
  }
  (void)LoadMemFileShown();
  return true;
}

void OfferToSaveMemFile() {
  if (MemModified == 0) return;
  unsigned char answer = MessageBox(" MODIFIED MEM FILE ", "Do You Wish To Save Modified MEM File? (Y/N) ");
  if ((answer & 0xDF) == 'Y') (void)SaveMemFile();
  MemModified = 0;
}

namespace {

// The main screen's panels draw memory files through these.
[[maybe_unused]] const bool MemFilePanelsConnected =
    (MemFilePanels = {ShowMemVariableCount, DrawMemVariablePane, DrawMemVariableRow}, true);

}  // namespace
