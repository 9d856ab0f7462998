// Table bytes as the subcommands write them: UTF-8 through the table's code
// page, quoted for CSV, escaped for JSON and SQL.  Each Put function writes
// into out, which has room for the worst case its comment names, and
// returns the end of what it wrote.
#pragma once
#include <cstddef>

// The code page the bytes of the current table are read in: the one
// TALVOR_CODEPAGE names, or the table's language-driver byte when it is
// unset or "auto".  0, or -1 when TALVOR_CODEPAGE names none.
[[nodiscard]] int ChooseScriptCodePage(unsigned char languageDriver);

// The bytes as UTF-8: bytes below 80h as they are, the others through the
// code page (U+FFFD where it has no character).  At most 3 * count bytes.
char* PutUtf8(char* out, const unsigned char* bytes, size_t count);
// A JSON string of the bytes, quotes included.  At most 6 * count + 2.
char* PutJsonString(char* out, const unsigned char* bytes, size_t count);
// A CSV field of the bytes, quoted when it holds a comma, a quote, a CR or
// an LF (quotes doubled), or begins or ends with a blank.  At most
// 6 * count + 2.
char* PutCsvField(char* out, const unsigned char* bytes, size_t count);
// An SQL string literal of the bytes ('' for '; NUL bytes left out).  At
// most 6 * count + 2.
char* PutSqlString(char* out, const unsigned char* bytes, size_t count);
// The same three without their quotes, for a long text written in pieces
// (a CSV field so written is always quoted).
char* PutJsonBody(char* out, const unsigned char* bytes, size_t count);
char* PutCsvBody(char* out, const unsigned char* bytes, size_t count);
char* PutSqlBody(char* out, const unsigned char* bytes, size_t count);
// A plain ASCII text as it stands.
char* PutText(char* out, const char* text);

// UTF-8 text in the table's code page: its byte count in out, or -1 when
// a character has no byte there (or the text is no UTF-8), -2 when it
// needs more than room bytes.
int EncodeTableText(const char* text, size_t count, unsigned char* out, size_t room);
