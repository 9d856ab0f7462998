// How the subcommands that rewrite a table put their result in its place:
// a copy under another name, written whole, then renamed over the table,
// which is kept under its backup name.
#pragma once
#include <cstdint>

// The current table's name with another extension (".$$$", ".DBT"), into
// name (TableNameSize bytes).
void CopyTableName(const char* extension, char* name);
// Copies bytes from offset of one open file into another, at the same places.
[[nodiscard]] bool CopyFileBytes(int from, int to, uint64_t offset, uint64_t bytes);
// The backup name of the current table into backup (BackupNameSize
// bytes): ScriptDone, or ScriptRefused with its line when the name has no
// extension, or a file holds the backup name and may not be replaced.
[[nodiscard]] int ChooseBackupName(const char* path, bool replaceBackup, char* backup);
// Renames the table to its backup (replacing an old one) and the copy to
// the table's name; the table goes back under its name when the second
// rename fails.  ScriptDone, or ScriptWriteFailed with its line.
[[nodiscard]] int ReplaceWithCopy(const char* path, const char* copyName, const char* backup);
