// The two single-line editors: EditField edits a field as wide as its
// value in place; EditLongField scrolls a longer value through a narrower
// field.  Both know nothing of field types; callers convert and check.
#include "console/editors.h"

#include <cstdio>
#include <cstring>

#include "console/screen.h"
#include "platform/process.h"

namespace {
constexpr int SparePlaces = 32;     // room for characters pushed off the end
constexpr uint16_t InsertShapeStep = 5;
constexpr int KeepEditing = 1000;   // no result code of an edit has this value

// The attribute EditField types in: a pair that is never invisible.
unsigned EditAttribute(unsigned foreground, unsigned background) {
  if (foreground > 15) foreground = 15;
  if (background > 15) background = 0;
  if (background == foreground) foreground = 15;
  return background * 16 + foreground;
}

struct FieldEdit {
  int column, row, width;  // the field on screen, 1-80 cells
  char* buffer;            // width characters and a terminator
  unsigned attribute;      // what is typed shows in this
  unsigned initialAttribute;
  char initial[ScreenColumns + 1];  // the text found, for redrawing
  int index;               // 0..width; width is the cell after the field
  bool changed;
  bool insert;             // typed characters push the rest right (after Ins)
  uint16_t entryShape;     // the cursor shape found on entry
};

// Puts the text found on entry back in its own colour.
void RedrawInitial(const FieldEdit& edit) {
  WriteText(edit.column, edit.row, edit.initialAttribute, edit.initial);
}

// Del: the characters after the index close up; a blank enters at the end.
void DeleteAtIndex(FieldEdit& edit) {
  if (edit.index == edit.width) return;
  edit.changed = true;
  memmove(edit.buffer + edit.index, edit.buffer + edit.index + 1, edit.width - edit.index - 1);
  edit.buffer[edit.width - 1] = ' ';
  WriteChars(edit.column + edit.index, edit.row, edit.attribute, edit.buffer + edit.index,
             edit.width - edit.index);
}

// Ins and its end: in insert mode the cursor takes the taller shape.
void SetInsertMode(FieldEdit& edit, bool on) {
  edit.insert = on;
  SetCursorShape(on ? static_cast<uint16_t>(edit.entryShape + InsertShapeStep) : edit.entryShape);
}

// In insert mode a typed character opens its place: the characters from
// the index move one right and the last character of the field is lost.
void InsertCharacter(FieldEdit& edit, unsigned char character) {
  memmove(edit.buffer + edit.index + 1, edit.buffer + edit.index, edit.width - edit.index - 1);
  edit.buffer[edit.index] = static_cast<char>(character);
  WriteChars(edit.column + edit.index, edit.row, edit.attribute, edit.buffer + edit.index,
             edit.width - edit.index);
  edit.index++;
}

// A typed character overwrites, or is inserted in insert mode; past the
// end it replaces the last one.
void TypeCharacter(FieldEdit& edit, unsigned char character) {
  edit.changed = true;
  if (edit.index < edit.width && edit.insert) {
    InsertCharacter(edit, character);
    return;
  }
  if (edit.index < edit.width) {
    edit.buffer[edit.index++] = static_cast<char>(character);
    PutCharAtCursor(character);
    return;
  }
  edit.buffer[edit.width - 1] = static_cast<char>(character);
  WriteChars(edit.column + edit.width - 1, edit.row, edit.attribute, edit.buffer + edit.width - 1, 1);
}

// Acts on a key without a character; every one ends insert mode, and Ins
// then switches it on again.  Returns the exit code or KeepEditing.
int FieldExtendedKey(FieldEdit& edit, unsigned char scan) {
  SetInsertMode(edit, scan == ScanIns);
  switch (scan) {
    case ScanRight:
      if (edit.index == edit.width) return ScanRight;
      PutCharAtCursor(static_cast<unsigned char>(edit.buffer[edit.index]));
      edit.index++;
      return KeepEditing;
    case ScanLeft:
      if (edit.index == 0) return ScanLeft;
      edit.index--;
      return KeepEditing;
    case ScanHome: edit.index = 0; return KeepEditing;
    case ScanEnd: edit.index = edit.width - 1; return KeepEditing;
    case ScanDel: DeleteAtIndex(edit); return KeepEditing;
    case ScanIns: return KeepEditing;
    case 0: return KeepEditing;  // no key at all; ending with 0 would read as Enter
    default: return scan;
  }
}

// Acts on a key; returns the result of the edit, or KeepEditing.
int FieldKey(FieldEdit& edit) {
  if (LastKey.character == 0) return FieldExtendedKey(edit, LastKey.scan);
  switch (LastKey.character) {
    case KeyEscape: return EditEscape;
    case KeyEnter:
      if (!edit.changed) return EditEnterUnchanged;
      TrimTrailingBlanks(edit.buffer);
      return EditEnterChanged;
    case KeyBackspace:
      SetInsertMode(edit, false);
      if (edit.index > 0) edit.index--;
      return KeepEditing;
    default:
      TypeCharacter(edit, LastKey.character);
      return KeepEditing;
  }
}
}  // namespace

// Edits the width cells at (column, row) in place; the text to edit is
// what the screen shows there.
int EditField(int column, int row, int width, char* buffer, unsigned foreground, unsigned background) {
  if (buffer == nullptr || width < 1) return EditEnterUnchanged;
  if (width > ScreenColumns) width = ScreenColumns;
  FieldEdit edit = {column, row, width, buffer, EditAttribute(foreground, background), 0, {}, 0, false,
                    false, GetCursorShape()};
  buffer[width] = '\0';
  edit.initialAttribute = ReadScreenText(column, row, width, buffer);
  snprintf(edit.initial, sizeof edit.initial, "%-*.*s", width, width, buffer);
  WriteText(column, row, edit.attribute, edit.initial);
  FlushKeyboard();
  for (;;) {
    MoveCursor(column + edit.index, row);
    ReadKey(&LastKey.character, &LastKey.scan);
    const int result = FieldKey(edit);
    if (result == KeepEditing) continue;
    SetCursorShape(edit.entryShape);
    if (result != EditEnterChanged) RedrawInitial(edit);
    return result;
  }
}

namespace {
struct LongEdit {
  unsigned attribute, initialAttribute;
  int left, right, row, width, length;
  char* work;       // length + 32 characters and a terminator
  int index;        // into the work copy, 0..length
  int firstShown;   // index shown at the left column
  int column;       // left + index - firstShown
  bool changed, insert;
  uint16_t entryShape;
};

// Shows the view of the work copy across the whole field.
void RedrawView(const LongEdit& edit) {
  ShowFieldText(edit.left, edit.row, edit.work + edit.firstShown, edit.width, edit.attribute);
}

// Shows the work copy from the cursor column to the right column.
void RedrawFromCursor(const LongEdit& edit) {
  ShowFieldText(edit.column, edit.row, edit.work + edit.index, edit.right - edit.column + 1,
                edit.attribute);
}

// Opens a place at the index; the last spare place is lost.
void OpenPlace(LongEdit& edit) {
  const int total = edit.length + SparePlaces;
  memmove(edit.work + edit.index + 1, edit.work + edit.index, total - edit.index - 1);
}

void LongRight(LongEdit& edit) {
  if (edit.index >= edit.length - 1) return;
  edit.index++;
  if (edit.work[edit.index] == '\0') edit.work[edit.index] = ' ';
  if (edit.column >= edit.right) {
    edit.firstShown++;
    RedrawView(edit);
  } else {
    edit.column++;
  }
}

void LongLeft(LongEdit& edit) {
  if (edit.index == 0) return;
  edit.index--;
  if (edit.column <= edit.left) {
    if (edit.firstShown > 0) edit.firstShown--;
    RedrawView(edit);
  } else {
    edit.column--;
  }
}

// End: the value is padded with blanks and its last characters shown.
void LongEnd(LongEdit& edit) {
  for (int i = static_cast<int>(strnlen(edit.work, edit.length)); i < edit.length; i++)
    edit.work[i] = ' ';
  edit.index = edit.length - 1;
  edit.firstShown = edit.length > edit.width ? edit.length - edit.width : 0;
  edit.column = edit.left + edit.index - edit.firstShown;
  RedrawView(edit);
}

// Del: the character at the index goes, the rest of the work copy closes up.
void LongDelete(LongEdit& edit) {
  const int total = edit.length + SparePlaces;
  edit.changed = true;
  memmove(edit.work + edit.index, edit.work + edit.index + 1, total - edit.index - 1);
  edit.work[total - 1] = '\0';
  RedrawFromCursor(edit);
}

// Acts on a key without a character; every one ends insert mode first.
void LongExtendedKey(LongEdit& edit, unsigned char scan) {
  SetCursorShape(edit.entryShape);
  edit.insert = false;
  switch (scan) {
    case ScanRight: LongRight(edit); break;
    case ScanLeft: LongLeft(edit); break;
    case ScanHome:
      edit.index = edit.firstShown = 0;
      edit.column = edit.left;
      RedrawView(edit);
      break;
    case ScanEnd: LongEnd(edit); break;
    case ScanDel: LongDelete(edit); break;
    case ScanIns:
      edit.insert = true;
      SetCursorShape(static_cast<uint16_t>(edit.entryShape + InsertShapeStep));
      break;
    default: break;
  }
}

// A typed character, inserted or overwriting as the mode says.
void LongType(LongEdit& edit, char character) {
  edit.changed = true;
  if (edit.index >= edit.length) {
    edit.work[edit.length - 1] = character;
    // The last character shows one cell left of the cursor; in a field of
    // one cell that cell lies outside the field, and the view hides it.
    if (edit.column > edit.left) WriteChars(edit.column - 1, edit.row, edit.attribute, &character, 1);
    return;
  }
  if (edit.insert) OpenPlace(edit);
  edit.work[edit.index] = character;
  if (edit.column >= edit.right) {
    edit.index++;
    edit.firstShown++;
    RedrawView(edit);
  } else if (edit.insert) {
    RedrawFromCursor(edit);
    edit.column++, edit.index++;
  } else {
    PutCharAtCursor(static_cast<unsigned char>(character));
    edit.column++, edit.index++;
  }
}

// Reads and acts on keys until Enter or ESC; returns the result.
int LongEditLoop(LongEdit& edit) {
  for (;;) {
    if (edit.column > edit.right) edit.column = edit.right;
    MoveCursor(edit.column, edit.row);
    FlushKeyboard();
    ReadKey(&LastKey.character, &LastKey.scan);
    if (LastKey.character == 0) {
      LongExtendedKey(edit, LastKey.scan);
      continue;
    }
    switch (LastKey.character) {
      case KeyEscape: return EditEscape;
      case KeyEnter: return edit.changed ? EditEnterChanged : EditEnterUnchanged;
      case KeyBackspace:
        SetCursorShape(edit.entryShape);
        edit.insert = false;
        LongLeft(edit);
        break;
      default: LongType(edit, static_cast<char>(LastKey.character));
    }
  }
}
}  // namespace

// Edits a value of length bytes through width cells from the left column,
// on a work copy that only an Enter after a change copies back.
int EditLongField(unsigned attribute, int left, int right, int row, int width, int length, char* value) {
  if (value == nullptr || width < 1 || width > ScreenColumns || length < 1) return EditEnterUnchanged;
  const size_t workSize = static_cast<size_t>(length) + SparePlaces + 1;
  auto* work = static_cast<char*>(AllocateMemory(workSize));
  if (work == nullptr) return EditEnterChanged;
  memset(work, 0, workSize);
  char unused[ScreenColumns];
  // The right column always follows from the width, so nothing is drawn past the field.
  (void)right;
  LongEdit edit = {attribute & 0xFF, ReadScreenText(left, row, width, unused), left, left + width - 1, row,
                   width, length, work, 0, 0, left, false, false, GetCursorShape()};
  memcpy(work, value, static_cast<size_t>(length));
  RedrawView(edit);
  const int result = LongEditLoop(edit);
  if (result == EditEnterChanged) {
    TrimTrailingBlanks(work);
    memcpy(value, work, static_cast<size_t>(length));
  }
  SetCursorShape(edit.entryShape);
  ShowFieldText(left, row, value, width, edit.initialAttribute);
  ReleaseMemory(work);
  return result;
}

// Turns the blanks at the end of the text into terminators.
void TrimTrailingBlanks(char* text) {
  if (text == nullptr) return;
  size_t length = strlen(text);
  while (length > 0 && text[length - 1] == ' ') text[--length] = '\0';
}

// Shows the text padded or cut to exactly width cells.
void ShowFieldText(int column, int row, const char* text, int width, unsigned attribute) {
  if (text == nullptr || width < 0 || width > ScreenColumns) return;
  char shown[ScreenColumns + 1];
  snprintf(shown, sizeof shown, "%-*.*s", width, width, text);
  WriteText(column, row, attribute, shown);
}
