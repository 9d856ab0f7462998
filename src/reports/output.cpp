// Output device selection and the report stream: the window that picks a
// printer port, a serial port or a disk file, and the writes to the stream
// opened on it.
#include "reports/output.h"

#include <cstdio>
#include <cstring>

#include "colours/colours.h"
#include "console/editors.h"
#include "console/linkwrite.h"
#include "console/scratch.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/files.h"
#include "tables/dbf.h"

char OutputDeviceName[OutputDeviceNameSize] = {};
int ReportStream = -1;

namespace {

// The device list of the window, four characters each, indexed by 4 * item.
constexpr char DeviceList[] = "LPT1LPT2LPT3COM1COM2DISKQUIT";
constexpr int DeviceItemCount = 7;
constexpr int ItemCom1 = 3;
constexpr int ItemDisk = 5;
constexpr int ItemQuit = 6;
constexpr int ListColumn = 43;
constexpr int ListRow = 8;
constexpr int LinkedNameWidth = 40;  // columns the overwrite question has for a real path

// Writes item i's name at its place in the attribute.
void DrawDeviceItem(int item, unsigned attribute) {
  char name[5] = {};
  std::memcpy(name, DeviceList + 4 * item, 4);
  WriteText(ListColumn, ListRow + item, attribute, name);
}

// The window and its fixed texts.
int OpenDeviceWindow() {
  int window = OpenWindow(21, 6, 38, 13, SlotForeground(SpecialWindow),
                          SlotBackground(SpecialWindow), " Output Device Selection ");
  if (window < 0) return window;
  PrintAt(23, 8, "Available Devices : LPT1");
  for (int item = 1; item < DeviceItemCount; ++item) {
    char name[5] = {};
    std::memcpy(name, DeviceList + 4 * item, 4);
    PrintAt(ListColumn, ListRow + item, name);
  }
  PrintAt(23, 16, "UP/DN Arrows, <ENTER> To Select");
  return window;
}

// The item a key moves the cursor to, or -1 when the key leaves the loop
// (ESC or ENTER) and -2 when it does nothing.
int NextItem(int item, unsigned char character, unsigned char scan) {
  if (character == KeyEscape || character == KeyEnter) return -1;
  switch (character) {
    case 'L': case 'l': return 0;
    case 'C': case 'c': return ItemCom1;
    case 'D': case 'd': return ItemDisk;
    case 'Q': case 'q': return ItemQuit;
    default: break;
  }
  if (character != 0) return -2;
  if (scan == ScanDown) return item == DeviceItemCount - 1 ? 0 : item + 1;
  if (scan == ScanUp) return item == 0 ? DeviceItemCount - 1 : item - 1;
  return -2;
}

// Lets the user move over the list; the chosen item, or -1 for ESC.
int ChooseDeviceItem() {
  int item = 0;
  for (;;) {
    DrawDeviceItem(item, SlotAttribute(SpecialWindowHighlighted));
    unsigned char character = 0, scan = 0;
    ReadKey(&character, &scan);
    int next = NextItem(item, character, scan);
    if (next == -1) return character == KeyEscape ? -1 : item;
    if (next == -2) continue;
    DrawDeviceItem(item, SlotAttribute(SpecialWindow));
    item = next;
  }
}

// The printer port of an item (0-2) is tested; nonzero when it is ready.
int CheckPrinter(int port) {
  if (PrinterStatus(port) == PrinterReadyStatus) return -1;
  ShowPrinterNotAvailable(port);
  return 0;
}

// Asks whether an existing file may be overwritten; nonzero for Y.  A name
// that is a link out of its directory is asked about under the file it
// leads to.
int ConfirmOverwrite() {
  int window = OpenWindow(0, 9, 80, 5, SlotForeground(SpecialWindow),
                          SlotBackground(SpecialWindow), " Duplicate Output File Name ");
  char real[LinkedNameWidth + 1];
  bool linked = ShownLinkTarget(OutputDeviceName, LinkedNameWidth, real, sizeof real);
  FormatScratch("Overwrite Existing File : %s ? (Y/N) ", linked ? real : OutputDeviceName);
  int column = 2 + int(std::strlen(ScratchText));
  PrintAt(2, 11, ScratchText);
  char answer[2] = {};
  SetCursorShape(StartupCursorShape);
  int result = EditField(column, 11, 1, answer, SlotForeground(CurrentInputArea),
                         SlotBackground(CurrentInputArea));
  SetCursorShape(HiddenCursor);
  if (window > 0) CloseWindow(window);
  // ESC cancels whatever was typed: an overwrite needs a plain yes.
  if (result == EditEscape) return 0;
  return (answer[0] == 'Y' || answer[0] == 'y') ? -1 : 0;
}

// Asks for the disk file name into OutputDeviceName; nonzero to go on.
int EnterDiskName() {
  int window = OpenWindow(12, 9, 56, 6, SlotForeground(SpecialWindow),
                          SlotBackground(SpecialWindow), " Disk Output Filename Entry ");
  unsigned plain = SlotAttribute(SpecialWindow);
  WriteText(14, 11, plain, "Disk File Name [");
  WriteText(65, 11, plain, "]");
  WriteText(14, 12, plain, "(Leave Blank or Press <ESC> To Cancel)");
  std::memset(OutputDeviceName, 0, sizeof OutputDeviceName);
  std::strcpy(OutputDeviceName, "TALVOR.TXT");
  PrintAt(30, 11, OutputDeviceName);
  SetCursorShape(StartupCursorShape);
  int result = EditField(30, 11, DiskNameWidth, OutputDeviceName,
                         SlotForeground(CurrentInputArea), SlotBackground(CurrentInputArea));
  SetCursorShape(HiddenCursor);
  OutputDeviceName[OutputDeviceNameSize - 1] = '\0';
  if (result == EditEscape) std::memset(OutputDeviceName, 0, OutputDeviceNameSize - 1);
  char* blank = std::strchr(OutputDeviceName, ' ');
  if (blank != nullptr) *blank = '\0';
  if (window > 0) CloseWindow(window);
  return (result == EditEscape || OutputDeviceName[0] == '\0') ? 0 : -1;
}

// A disk file: the name, then the overwrite question for an existing file.
int SelectDiskFile() {
  if (EnterDiskName() == 0) return 0;
  FileInfo info = {};
  if (!IsUnusableDiskName(OutputDeviceName)) FileStatus(OutputDeviceName, &info);
  if (!info.exists || info.isDirectory) return -1;
  return ConfirmOverwrite();
}

}  // namespace

void ShowPrinterNotAvailable(int port) {
  char message[64];
  std::snprintf(message, sizeof message, "Selected Printer (LPT%d) Not Available!", port + 1);
  (void)MessageBox(" PRINTER ERROR ", message);
}

int SelectOutputDevice() {
  int window = OpenDeviceWindow();
  if (window < 0) return 0;
  int item = ChooseDeviceItem();
  CloseWindow(window);
  std::memset(OutputDeviceName, 0, 5);
  if (item < 0 || item == ItemQuit) return 0;
  std::memcpy(OutputDeviceName, DeviceList + 4 * item, 4);
  if (item < ItemCom1) return CheckPrinter(item);
  if (item < ItemDisk) return -1;
  return SelectDiskFile();
}

namespace {

// Shows why a report went nowhere or only partly there.
void ShowReportFailure(const char* format, const char* name) {
  char message[80];
  std::snprintf(message, sizeof message, format, name);
  (void)MessageBox(ErrorBoxTitle, message);
}

}  // namespace

bool OpenReport(const char* name) {
  ReportStream = ReportOpen(name);
  if (ReportStream < 0) ShowReportFailure("Unable To Open Report Output: %s", name);
  return ReportStream >= 0;
}

bool FinishReport(const char* name) {
  WriteReport("\f");
  bool written = ReportClose(ReportStream) == 0;
  ReportStream = -1;
  if (!written) ShowReportFailure("Report Not Written Completely: %s", name);
  return written;
}

void WriteReport(const char* text) { WriteReportBytes(text, std::strlen(text)); }

void WriteReportBytes(const char* text, size_t count) {
  if (ReportStream >= 0) (void)ReportPutText(ReportStream, text, count);
}

void WriteReportLines(const char* text, size_t count) {
  if (ReportStream >= 0) (void)ReportPutBytes(ReportStream, text, count);
}

namespace {
// The last time formatted and its text: a long listing asks for the time
// at every page, and the text changes at most once a second.
struct FormattedTime {
  bool made;
  LocalTime time;
  char text[40];
};
FormattedTime LastTime = {};

bool SameTime(const LocalTime& a, const LocalTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second && a.weekday == b.weekday;
}
}  // namespace

void FormatReportTime(char* buffer, int size) {
  static constexpr const char* Days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (size <= 0) return;
  LocalTime now = {};
  GetLocalTime(&now);
  if (!LastTime.made || !SameTime(now, LastTime.time)) {
    const char* day = (now.weekday >= 0 && now.weekday < 7) ? Days[now.weekday] : "???";
    const char* month = (now.month >= 1 && now.month <= 12) ? Months[now.month - 1] : "???";
    std::snprintf(LastTime.text, sizeof LastTime.text, "%s %s %02d %02d:%02d:%02d %d\n", day, month,
                  now.day, now.hour, now.minute, now.second, now.year);
    LastTime.time = now;
    LastTime.made = true;
  }
  size_t n = strnlen(LastTime.text, size_t(size) - 1);
  std::memcpy(buffer, LastTime.text, n);
  buffer[n] = '\0';
}

void WritePrintedLine() {
  char printed[40];
  FormatReportTime(printed, sizeof printed);
  WriteReport("Printed ");
  WriteReport(printed);
  WriteReport("\n");
}

bool OutputIsPrinterPort() { return std::strncmp(OutputDeviceName, "LPT", 3) == 0; }
