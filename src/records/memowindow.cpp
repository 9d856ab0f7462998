// The memo window of the browse window: the text a memo field of the cursor
// record points at, wrapped at word boundaries and scrolled with the
// movement keys; binary memos as a dump of hex and characters.
#include "records/memowindow.h"
#include <cstdio>
#include <cstring>
#include "colours/colours.h"
#include "console/linkwrite.h"
#include "console/panels.h"
#include "console/scratch.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/process.h"
#include "records/browse.h"
#include "records/memotext.h"
#include "records/selection.h"
#include "tables/dbf.h"
#include "tables/memo.h"

namespace {

constexpr int WindowTop = 5;
constexpr int WindowRows = 15;          // rows 5-19, frame included
constexpr int TextTop = WindowTop + 1;
constexpr int TextRows = WindowRows - 2;
constexpr int TextWidth = 78;           // columns 1-78
constexpr int DumpBytes = 16;           // bytes on a line of the dump
constexpr int PickRows = 9;

// The memo being shown: its bytes and where each shown line starts.
struct MemoView {
  MemoBytes memo;         // the memo's data
  uint32_t* lineStarts;   // lineCount + 1 entries (AllocateMemory)
  uint32_t lineCount;
  uint32_t top;           // the first line on the window's first row
  const char* message;    // shown instead of the text, or nullptr
  char messageText[96];
};

unsigned WindowColour() { return SlotAttribute(BrowseWindow); }

// The end of the shown line from start, *next where the next begins.
uint32_t WrapLine(const MemoView& view, uint32_t start, uint32_t* next) {
  return WrapMemoLine(view.memo.bytes, view.memo.length, start, TextWidth, next);
}

// Counts (starts == nullptr) or records the shown lines.
uint32_t LayOutLines(const MemoView& view, uint32_t* starts) {
  uint32_t count = 0;
  if (view.memo.binary) {
    count = (view.memo.length + DumpBytes - 1) / DumpBytes;
    if (starts != nullptr)
      for (uint32_t i = 0; i <= count; ++i) starts[i] = i * DumpBytes;
    return count;
  }
  for (uint32_t at = 0, next = 0; at < view.memo.length; at = next) {
    (void)WrapLine(view, at, &next);
    if (starts != nullptr) starts[count] = at;
    ++count;
  }
  if (starts != nullptr) starts[count] = view.memo.length;
  return count;
}

// One line of the dump: offset, sixteen bytes in hex, and as characters.
void FormatDumpLine(const MemoView& view, uint32_t line, char* text) {
  uint32_t at = line * DumpBytes;
  int n = std::snprintf(text, TextWidth + 1, "%08X ", unsigned(at));
  for (int i = 0; i < DumpBytes; ++i) {
    if (at + i < view.memo.length) n += std::snprintf(text + n, 4, " %02X", view.memo.bytes[at + i]);
    else n += std::snprintf(text + n, 4, "   ");
  }
  text[n++] = ' ';
  text[n++] = ' ';
  for (int i = 0; i < DumpBytes && at + i < view.memo.length; ++i) {
    unsigned char c = view.memo.bytes[at + i];
    text[n++] = char(c < ' ' ? '.' : c);
  }
  text[n] = 0;
}

void FormatTextLine(const MemoView& view, uint32_t line, char* text) {
  uint32_t next = 0;
  uint32_t start = view.lineStarts[line];
  uint32_t end = WrapLine(view, start, &next);
  uint32_t n = 0;
  for (uint32_t at = start; at < end && n < TextWidth; ++at) {
    unsigned char c = view.memo.bytes[at];
    text[n++] = char(c == 0 || c == '\t' ? ' ' : c);
  }
  text[n] = 0;
}

void DrawMemoRows(const MemoView& view) {
  unsigned colour = WindowColour();
  for (int row = 0; row < TextRows; ++row) {
    char text[TextWidth + 8] = {};
    uint32_t line = view.top + uint32_t(row);
    if (view.message != nullptr && row == 0) std::snprintf(text, sizeof text, "%s", view.message);
    else if (view.message == nullptr && line < view.lineCount) {
      if (view.memo.binary) FormatDumpLine(view, line, text);
      else FormatTextLine(view, line, text);
    }
    WriteText(1, TextTop + row, colour, FormatScratch("%-78.78s", text));
    if (view.message == nullptr && !view.memo.binary) MarkTableText(1, TextTop + row, TextWidth);
  }
}

void WriteMemoHelp() {
  unsigned colour = WindowColour();
  WriteHelpLine(21, colour,
                " <ESC> Return To Browse, <\x18>, <\x19>, <PGUP>, <PGDN>, <HOME>, <END>");
  WriteHelpLine(22, colour, " MEMO: <E>dit Text");
  WriteHelpLine(23, colour, "");
}

void SetMessage(MemoView* view, const char* text) {
  std::snprintf(view->messageText, sizeof view->messageText, "%s", text);
  view->message = view->messageText;
}

void LoadMemo(const BrowseColumn& column, MemoView* view) {
  ReadFieldMemo(RecordBuffer + column.recordOffset, ColumnBytesInRecord(column), &view->memo);
  if (view->memo.result != MemoFound) {
    char text[96];
    DescribeMemoResult(view->memo, text, sizeof text);
    SetMessage(view, text);
    return;
  }
  view->lineCount = LayOutLines(*view, nullptr);
  view->lineStarts =
      static_cast<uint32_t*>(AllocateMemory((size_t(view->lineCount) + 1) * sizeof(uint32_t)));
  if (view->lineStarts == nullptr) {
    ReleaseMemoBytes(&view->memo);
    SetMessage(view, "Memo Too Large To Show.");
    return;
  }
  (void)LayOutLines(*view, view->lineStarts);
}

void ReleaseView(MemoView* view) {
  ReleaseMemoBytes(&view->memo);
  if (view->lineStarts != nullptr) ReleaseMemory(view->lineStarts);
  view->lineStarts = nullptr;
}

// The last line that may stand on the first row.
uint32_t LastTop(const MemoView& view) {
  return view.lineCount > uint32_t(TextRows) ? view.lineCount - TextRows : 0;
}

void ScrollBy(MemoView* view, unsigned char scan);

// Moves the view for a key; false for ESC.
bool ScrollMemo(MemoView* view, unsigned char character, unsigned char scan) {
  if (character == KeyEscape) return false;
  if (character != 0 || view->message != nullptr) return true;
  ScrollBy(view, scan);
  return true;
}

void ScrollBy(MemoView* view, unsigned char scan) {
  uint32_t last = LastTop(*view), top = view->top;
  if (scan == ScanUp && top > 0) --top;
  else if (scan == ScanDown && top < last) ++top;
  else if (scan == ScanPgUp) top = top > uint32_t(TextRows) ? top - TextRows : 0;
  else if (scan == ScanPgDn) top = top + TextRows < last ? top + TextRows : last;
  else if (scan == ScanHome) top = 0;
  else if (scan == ScanEnd) top = last;
  if (top != view->top) {
    view->top = top;
    DrawMemoRows(*view);
  }
}

// Bytes of a character in UTF-8 at out; how many.
size_t EncodeUtf8(char32_t c, char* out) {
  if (c < 0x80) return out[0] = char(c), 1;
  if (c < 0x800) return out[0] = char(0xC0 | c >> 6), out[1] = char(0x80 | (c & 0x3F)), 2;
  out[0] = char(0xE0 | c >> 12);
  out[1] = char(0x80 | ((c >> 6) & 0x3F));
  out[2] = char(0x80 | (c & 0x3F));
  return 3;
}

// The character at *at (moved past it); false for bytes that are not UTF-8.
bool DecodeUtf8(const unsigned char* b, size_t n, size_t* at, char32_t* c) {
  unsigned char lead = b[*at];
  int more = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2
           : (lead & 0xF8) == 0xF0 ? 3 : -1;
  if (more < 0 || (more > 0 && *at + size_t(more) >= n)) return false;
  char32_t value = more == 0 ? lead : lead & (0x3F >> more);
  for (int i = 1; i <= more; ++i) {
    unsigned char next = b[*at + i];
    if ((next & 0xC0) != 0x80) return false;
    value = value << 6 | (next & 0x3F);
  }
  *at += size_t(more) + 1;
  *c = value;
  return true;
}

// The memo as the editor gets it: UTF-8 through the table's code page, each
// line end (CR LF, the soft return 8Dh 0Ah, a CR or LF alone) a line feed.
char* MemoToEditorText(const MemoView& view, size_t* length) {
  char* text = static_cast<char*>(AllocateMemory(size_t(view.memo.length) * 3 + 1));
  if (text == nullptr) return nullptr;
  CodePage page = CodePage(ShownTableCodePage());
  size_t n = 0;
  uint32_t skip = 0;
  for (uint32_t at = 0; at < view.memo.length;) {
    if (IsMemoLineEnd(view.memo.bytes, at, view.memo.length, &skip)) {
      text[n++] = '\n';
      at += skip;
      continue;
    }
    unsigned char byte = view.memo.bytes[at++];
    if (byte < 0x80) text[n++] = char(byte);
    else n += EncodeUtf8(TableByteToUnicode(page, byte), text + n);
  }
  *length = n;
  return text;
}

// The edited text in the table's code page with CR LF line ends, in *out
// (AllocateMemory).  0, or the first character the code page has no byte
// for, or NotUtf8 for bytes that are no UTF-8.
constexpr char32_t NotUtf8 = 0xFFFFFFFF;
char32_t EditorTextToMemo(const char* text, size_t length, unsigned char** out, uint32_t* outLength) {
  *out = static_cast<unsigned char*>(AllocateMemory(length * 2 + 1));
  if (*out == nullptr) return NotUtf8;
  CodePage page = CodePage(ShownTableCodePage());
  const auto* b = reinterpret_cast<const unsigned char*>(text);
  size_t n = 0;
  for (size_t at = 0; at < length;) {
    char32_t c = 0;
    if (!DecodeUtf8(b, length, &at, &c)) return NotUtf8;
    if (c == '\r' && at < length && b[at] == '\n') continue;  // CR LF: the LF makes it
    if (c == '\n' || c == '\r') {
      (*out)[n++] = '\r';
      (*out)[n++] = '\n';
      continue;
    }
    int byte = c < 0x80 ? int(c) : UnicodeToTableByte(page, c);
    if (byte < 0) return c;
    (*out)[n++] = static_cast<unsigned char>(byte);
  }
  *outLength = uint32_t(n);
  return 0;
}

// Why the memo cannot be edited, or nullptr.
const char* EditRefusal(const MemoView& view, const char* memo) {
  if (TableReadOnly) return "DBF File Is Read-Only.";
  const char* record = RecordWriteRefusal();
  if (record != nullptr) return record;
  FileInfo info{};
  FileStatus(memo, &info);
  if (!info.exists) return FormatScratch("Memo File %s Not Found.", memo);
  if (info.readOnly) return "Memo File Is Read-Only.";
  if (view.memo.binary) return "Binary Memo Data Is Not Edited As Text.";
  if (view.memo.result != MemoFound && view.memo.result != MemoNone) return view.message;
  return nullptr;
}

// The editor on the text with the terminal handed over, the screen given
// back as it was after; the EditTextWithEditor result.
int RunEditorOn(const char* text, size_t length, char** edited, size_t* editedLength) {
  unsigned char saved[ScreenColumns * ScreenRows * 2];
  SaveCells(saved, 0, 0, ScreenColumns, ScreenRows);
  SetCursorShape(StartupCursorShape);
  int rc = EditTextWithEditor(text, length, edited, editedLength);
  SetCursorShape(HiddenCursor);
  ClearScreen(SlotForeground(MainScreen), SlotBackground(MainScreen));
  RestoreCells(saved, 0, 0, ScreenColumns, ScreenRows);
  FlushKeyboard();
  return rc;
}

// The field's bytes pointing at block (0: at nothing), in RecordBuffer.
void StorePointer(const BrowseColumn& column, uint32_t block) {
  PutMemoPointer(RecordBuffer + column.recordOffset, ColumnBytesInRecord(column), block);
}

// Writes the converted text as a new memo and points the record at it;
// true when both are on the disk.  Every failure is shown.
bool StoreEditedMemo(const BrowseColumn& column, const char* memo, const unsigned char* bytes,
                     uint32_t length) {
  uint32_t block = 0;
  if (length > 0) {
    int result = AppendMemo(memo, Structure.Header.idByte, bytes, length, &block);
    if (result != MemoFound) {
      (void)MessageBox(ErrorBoxTitle,
                       FormatScratch("Unable To Write %s, Memo Left Unchanged.", memo));
      return false;
    }
  }
  StorePointer(column, block);
  if (WriteCursorRecord()) return true;  // a failed write is shown there
  (void)ReadBrowseRecord(CurrentRecordNumber);
  return false;
}

// Converts what the editor gave back and stores it when it changed.
bool TakeEditedText(const BrowseColumn& column, const char* memo, const char* before,
                    size_t beforeLength, const char* after, size_t afterLength) {
  if (afterLength == beforeLength && std::memcmp(before, after, afterLength) == 0) return false;
  unsigned char* bytes = nullptr;
  uint32_t length = 0;
  char32_t missing = EditorTextToMemo(after, afterLength, &bytes, &length);
  bool stored = false;
  if (missing == NotUtf8)
    (void)MessageBox(ErrorBoxTitle, "Edited Text Is Not UTF-8, Memo Left Unchanged.");
  else if (missing != 0)
    (void)MessageBox(ErrorBoxTitle, FormatScratch("Character U+%04X Has No Byte In The "
                                                  "Table's Code Page.", unsigned(missing)));
  else
    stored = StoreEditedMemo(column, memo, bytes, length);
  if (bytes != nullptr) ReleaseMemory(bytes);
  return stored;
}

// E: the memo's text in the user's editor; true when a new text was stored.
bool EditMemo(const BrowseColumn& column, const MemoView& view) {
  const char* memo = view.memo.memoFile;
  const char* why = EditRefusal(view, memo);
  if (why != nullptr) {
    (void)MessageBox(ErrorBoxTitle, why);
    return false;
  }
  // The new text goes into the memo file, which may lead out of the directory.
  if (!AgreeToWriteThroughLink(memo)) return false;
  size_t length = 0, editedLength = 0;
  char* text = MemoToEditorText(view, &length);
  char* edited = nullptr;
  int rc = text == nullptr ? -1 : RunEditorOn(text, length, &edited, &editedLength);
  bool stored = false;
  if (rc < 0) (void)MessageBox(ErrorBoxTitle, "Unable To Run The Editor, Memo Left Unchanged.");
  else if (rc > 0) (void)MessageBox(ErrorBoxTitle, "The Editor Failed, Memo Left Unchanged.");
  else stored = TakeEditedText(column, memo, text, length, edited, editedLength);
  if (text != nullptr) ReleaseMemory(text);
  if (edited != nullptr) ReleaseMemory(edited);
  return stored;
}

void ShowMemoOf(const BrowseColumn& column) {
  MemoView view{};
  LoadMemo(column, &view);
  char title[WindowTitleSize];
  std::snprintf(title, sizeof title, " %.10s, Record %u ", column.name, CurrentRecordNumber);
  int window = OpenWindow(0, WindowTop, 80, WindowRows, SlotForeground(BrowseWindow),
                          SlotBackground(BrowseWindow), title);
  if (window < 0) {
    ReleaseView(&view);
    return;
  }
  WriteMemoHelp();
  DrawMemoRows(view);
  for (;;) {
    unsigned char character = 0, scan = 0;
    ReadKey(&character, &scan);
    if ((character | 0x20) == 'e') {
      if (EditMemo(column, view)) {
        ReleaseView(&view);
        view = MemoView{};
        LoadMemo(column, &view);
        DrawMemoRows(view);
      }
      continue;
    }
    if (!ScrollMemo(&view, character, scan)) break;
  }
  CloseWindow(window);
  ReleaseView(&view);
}

// The selected memo columns, in order of selection; how many.
int FindMemoColumns(int* columns) {
  int count = 0;
  for (int i = 0; i < SelectedCount; ++i)
    if (IsMemoType(BrowseColumnTable[i].type)) columns[count++] = i;
  return count;
}

void DrawPickList(const int* columns, int count, int first, int chosen, int left, int top) {
  int rows = count < PickRows ? count : PickRows;
  for (int r = 0; r < rows; ++r) {
    int i = first + r;
    unsigned colour = SlotAttribute(i == chosen ? BrowseWindowHighlighted : BrowseWindow);
    WriteText(left + 1, top + 1 + r, colour,
              FormatScratch(" %-10.10s ", BrowseColumnTable[columns[i]].name));
    MarkTableText(left + 2, top + 1 + r, 10);
  }
}

// The memo field to show when several are selected: a list of their names,
// Up and Down to choose, ENTER to take, ESC to take none (-1).
int PickMemoColumn(const int* columns, int count) {
  int rows = count < PickRows ? count : PickRows;
  int left = 33, top = 8, chosen = 0, first = 0;
  int window = OpenWindow(left, top, 14, rows + 2, SlotForeground(BrowseWindow),
                          SlotBackground(BrowseWindow), " MEMO ");
  if (window < 0) return -1;
  for (;;) {
    if (chosen < first) first = chosen;
    if (chosen >= first + rows) first = chosen - rows + 1;
    DrawPickList(columns, count, first, chosen, left, top);
    unsigned char character = 0, scan = 0;
    ReadKey(&character, &scan);
    if (character == KeyEscape || character == KeyEnter) {
      CloseWindow(window);
      return character == KeyEnter ? columns[chosen] : -1;
    }
    if (character == 0 && scan == ScanUp && chosen > 0) --chosen;
    if (character == 0 && scan == ScanDown && chosen < count - 1) ++chosen;
  }
}

}  // namespace

bool MemoFieldSelected() {
  int columns[BrowseColumnCapacity];
  return FindMemoColumns(columns) > 0;
}

void ShowMemoWindow() {
  int columns[BrowseColumnCapacity];
  int count = FindMemoColumns(columns);
  if (count == 0) return;
  int chosen = count == 1 ? columns[0] : PickMemoColumn(columns, count);
  if (chosen < 0) return;
  ShowMemoOf(BrowseColumnTable[chosen]);
}
