// Table bytes as UTF-8 for the subcommands' CSV, JSON and SQL: a table of
// the UTF-8 form of every byte of the current code page, made once a
// table, and the quoting of each output format.
#include "app/scripttext.h"

#include <cstring>

#include "platform/codepage.h"
#include "platform/process.h"

namespace {

struct Utf8Byte {
  unsigned char length;  // 1-3
  char bytes[3];         // the UTF-8 form
};

Utf8Byte Utf8Of[256];  // the current code page's bytes as UTF-8

// Fills one entry with the UTF-8 form of a character below U+10000.
void SetUtf8(Utf8Byte* entry, char32_t character) {
  if (character < 0x80) {
    *entry = {1, {char(character), 0, 0}};
  } else if (character < 0x800) {
    *entry = {2, {char(0xC0 | (character >> 6)), char(0x80 | (character & 0x3F)), 0}};
  } else {
    *entry = {3, {char(0xE0 | (character >> 12)), char(0x80 | ((character >> 6) & 0x3F)),
                  char(0x80 | (character & 0x3F))}};
  }
}

// Appends the UTF-8 form of one byte.
inline char* PutByte(char* out, unsigned char byte) {
  const Utf8Byte& entry = Utf8Of[byte];
  std::memcpy(out, entry.bytes, 3);
  return out + entry.length;
}

// True when a CSV field of these bytes must be quoted.
bool NeedsCsvQuotes(const unsigned char* bytes, size_t count) {
  if (count == 0) return false;
  if (bytes[0] == ' ' || bytes[count - 1] == ' ') return true;
  for (size_t i = 0; i < count; ++i)
    if (bytes[i] == ',' || bytes[i] == '"' || bytes[i] == '\r' || bytes[i] == '\n') return true;
  return false;
}

}  // namespace

int ChooseScriptCodePage(unsigned char languageDriver) {
  char value[16];
  int page = CodePageAuto;
  if (GetEnvironment("TALVOR_CODEPAGE", value, sizeof value) && value[0] != 0) page = CodePageByName(value);
  if (page == -1) return -1;
  if (page == CodePageAuto) page = CodePageOfLanguageDriver(languageDriver);
  for (int byte = 0; byte < 256; ++byte) {
    char32_t character = byte < 0x80 ? char32_t(byte) : TableByteToUnicode(CodePage(page), (unsigned char)byte);
    SetUtf8(&Utf8Of[byte], character);
  }
  return 0;
}

char* PutUtf8(char* out, const unsigned char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) out = PutByte(out, bytes[i]);
  return out;
}

char* PutJsonBody(char* out, const unsigned char* bytes, size_t count) {
  static constexpr char Hex[] = "0123456789abcdef";
  for (size_t i = 0; i < count; ++i) {
    unsigned char byte = bytes[i];
    if (byte == '"' || byte == '\\') {
      *out++ = '\\';
      *out++ = char(byte);
    } else if (byte < 0x20 || byte == 0x7F) {
      std::memcpy(out, "\\u00", 4);
      out[4] = Hex[byte >> 4];
      out[5] = Hex[byte & 15];
      out += 6;
    } else {
      out = PutByte(out, byte);
    }
  }
  return out;
}

char* PutJsonString(char* out, const unsigned char* bytes, size_t count) {
  *out++ = '"';
  out = PutJsonBody(out, bytes, count);
  *out++ = '"';
  return out;
}

char* PutCsvBody(char* out, const unsigned char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] == '"') *out++ = '"';
    out = PutByte(out, bytes[i]);
  }
  return out;
}

char* PutCsvField(char* out, const unsigned char* bytes, size_t count) {
  if (!NeedsCsvQuotes(bytes, count)) return PutUtf8(out, bytes, count);
  *out++ = '"';
  out = PutCsvBody(out, bytes, count);
  *out++ = '"';
  return out;
}

char* PutSqlBody(char* out, const unsigned char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] == 0) continue;
    if (bytes[i] == '\'') *out++ = '\'';
    out = PutByte(out, bytes[i]);
  }
  return out;
}

char* PutSqlString(char* out, const unsigned char* bytes, size_t count) {
  *out++ = '\'';
  out = PutSqlBody(out, bytes, count);
  *out++ = '\'';
  return out;
}

char* PutText(char* out, const char* text) {
  size_t n = std::strlen(text);
  std::memcpy(out, text, n);
  return out + n;
}
