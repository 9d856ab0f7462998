// The memo texts of the table being exported: the .DBT of dBASE (III's
// blocks ended by 1Ah, IV's with a length before the text) and the .FPT
// of FoxPro (a type and a length before each text).
#pragma once
#include <cstddef>

constexpr size_t MemoTextMost = 1 << 20;  // bytes of one memo text exported

// Opens the memo file of the current table when it has memo fields:
// ScriptDone, or ScriptRefused with its line when there is none to read
// (its memo values are then exported empty).
[[nodiscard]] int BeginScriptMemo(const char* path);
void EndScriptMemo();
// True while a memo file is open.
bool HasOpenMemo();
// The text of the memo a field's bytes point at (a block number in
// digits, or four bytes of one), into text: its length, 0 for none.
// *cut is set when the text was longer than size.
size_t ReadMemoText(const unsigned char* field, size_t count, unsigned char* text, size_t size, bool* cut);
