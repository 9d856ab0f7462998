// The memo texts of the table being exported, read through the format's
// memo access (every kind of memo file, through a read window, since the
// records' memos lie at increasing places of the file).
#include "app/scriptmemo.h"

#include <cstdint>
#include <cstring>

#include "app/scriptcommands.h"
#include "platform/process.h"
#include "tables/dbf.h"
#include "tables/memo.h"

namespace {

constexpr uint32_t WindowBytes = 1 << 20;

// scriptmemo.cpp: the memo file of the table being exported.
MemoFile Memo = {-1, MemoDbase3, 512, 0, nullptr};
MemoWindow Window = {nullptr, WindowBytes, 0, 0};

// True when the current table has a memo field.
bool HasMemoFields() {
  for (int slot = 0; slot < CountLayoutFields(); ++slot)
    if (IsMemoType(Structure.Descriptors[slot].type)) return true;
  return false;
}

}  // namespace

int BeginScriptMemo(const char* path) {
  Memo = MemoFile{-1, MemoDbase3, 512, 0, nullptr};
  if (!HasMemoFields()) return ScriptDone;
  char name[TableNameSize + 8];
  bool named = MemoFileName(Structure.CurrentTableName, Structure.Header.idByte, name, sizeof name);
  if (!named || OpenMemoFile(name, Structure.Header.idByte, &Memo) != MemoFound) {
    Memo.handle = -1;
    ScriptMessage(path, "its memo file cannot be read; memo values exported empty");
    return ScriptRefused;
  }
  Window.bytes = static_cast<unsigned char*>(AllocateMemory(WindowBytes));
  Window.length = 0;
  if (Window.bytes != nullptr) Memo.window = &Window;
  return ScriptDone;
}

bool HasOpenMemo() { return Memo.handle >= 0; }

void EndScriptMemo() {
  CloseMemoFile(&Memo);
  if (Window.bytes != nullptr) ReleaseMemory(Window.bytes);
  Window.bytes = nullptr;
  Memo.window = nullptr;
}

size_t ReadMemoText(const unsigned char* field, size_t count, unsigned char* text, size_t size, bool* cut) {
  *cut = false;
  uint32_t block = 0, length = 0;
  uint64_t offset = 0;
  bool binary = false;
  if (Memo.handle < 0 || MemoBlockOfField(field, unsigned(count), &block) != MemoFound) return 0;
  if (LocateMemo(Memo, block, &offset, &length, &binary) != MemoFound) return 0;
  *cut = length > size;
  uint32_t want = uint32_t(length < size ? length : size);
  return ReadMemoBytes(Memo, offset, text, want) ? want : 0;
}
