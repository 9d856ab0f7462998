// The code page table data is written in, as TALVOR_CODEPAGE says: one
// for every table, or "auto", each table's language-driver byte.
#pragma once

/* app/tablecodepage.cpp */
extern int TableCodePageSetting;  // a CodePage, or CodePageAuto

// Reads TALVOR_CODEPAGE: 0, or -1 (and code page 437) for a value that
// names no code page.  Unset or empty is code page 437.
[[nodiscard]] int ReadCodePageSetting();
// The names TALVOR_CODEPAGE takes, for a message that refuses another one.
const char* CodePageSettingNames();
// The code page a .cpg file beside the current table names ("1252",
// "ANSI 1251", "88591", ...), or -1 when there is none or it names one
// not shown here (UTF-8 among them).
int CodePageOfCpgFile();
// Shows the current table's data in its code page from now on; with
// "auto" a .cpg file decides before the language-driver byte.
void ApplyTableCodePage();
