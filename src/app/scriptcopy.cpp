// A table rewritten through a copy: its names, the copying of its bytes and
// the two renames that put the copy in its place.
#include "app/scriptcopy.h"

#include <cstdio>
#include <cstring>

#include "app/scriptcommands.h"
#include "platform/files.h"
#include "tables/dbf.h"
#include "tables/writestructure.h"

namespace {
constexpr size_t CopyPieceBytes = 60000;  // bytes copied at a time
}  // namespace

// Swaps what follows the last dot, or appends when there is none: CUSTOMER.DBF with ".DBT" has its
// dot at 8 and gives CUSTOMER.DBT. The extension must be a dot and three characters, because
// exactly five bytes are copied, the NUL among them.
void CopyTableName(const char* extension, char* name) {
  std::memcpy(name, Structure.CurrentTableName, TableNameSize);
  char* dot = std::strrchr(name, '.');
  size_t at = dot != nullptr ? size_t(dot - name) : std::strlen(name);
  // A name too long for the extension is cut short, so the five bytes end inside the buffer.
  if (at + 5 > size_t(TableNameSize)) at = size_t(TableNameSize) - 5;
  std::memcpy(name + at, extension, 5);
}

// Copies in pieces through one static buffer, so two copies must not run at once: 150000 bytes go
// as 60000, 60000 and 30000. A short read or write ends it with false, leaving the pieces already
// written in the target.
bool CopyFileBytes(int from, int to, uint64_t offset, uint64_t bytes) {
  static unsigned char piece[CopyPieceBytes];
  for (uint64_t done = 0; done < bytes;) {
    size_t n = bytes - done < CopyPieceBytes ? size_t(bytes - done) : CopyPieceBytes;
    // Each piece is addressed as record 1 of a file whose header is offset + done bytes long,
    // which puts it at exactly that position.
    if (ReadRecord(from, int64_t(n), 1, piece, offset + done) != int64_t(n)) return false;
    if (WriteRecord(to, int64_t(n), 1, piece, offset + done) != int64_t(n)) return false;
    done += n;
  }
  return true;
}

// Changes no file, so it can run before any copying starts. It must come before ReplaceWithCopy,
// which deletes an existing backup without asking.
int ChooseBackupName(const char* path, bool replaceBackup, char* backup) {
  if (!BackupName(Structure.CurrentTableName, backup, BackupNameSize)) {
    ScriptMessage(path, "the name has no extension to put .OLD in; left alone");
    return ScriptRefused;
  }
  FileInfo info = {};
  FileStatus(backup, &info);
  if (!info.exists || replaceBackup) return ScriptDone;
  char message[96];
  std::snprintf(message, sizeof message, "%s exists; --yes lets it be replaced; left alone", backup);
  ScriptMessage(path, message);
  return ScriptRefused;
}

// Works on names in the current directory, so the table must still be current. The copy has to be
// complete by now; on failure it stays under copyName, as nothing here deletes it.
int ReplaceWithCopy(const char* path, const char* copyName, const char* backup) {
  FileInfo info = {};
  FileStatus(backup, &info);
  if (info.exists && FileDelete(backup) != 0) {
    ScriptMessage(path, "the old backup cannot be deleted; left alone");
    return ScriptWriteFailed;
  }
  // From here until the next rename succeeds, no file bears the table's name; the data is under
  // the backup name.
  if (FileRename(Structure.CurrentTableName, backup) != 0) {
    ScriptMessage(path, "the table cannot take its backup name; left alone");
    return ScriptWriteFailed;
  }
  if (FileRename(copyName, Structure.CurrentTableName) == 0) return ScriptDone;
  char message[96];
  // The status is the same whether or not the table gets its name back; only the message tells the
  // user where to find it.
  if (FileRename(backup, Structure.CurrentTableName) != 0)
    std::snprintf(message, sizeof message, "the new table could not take its name; the table is kept as %s", backup);
  else
    std::snprintf(message, sizeof message, "the new table could not take its name; left alone");
  ScriptMessage(path, message);
  return ScriptWriteFailed;
}
