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
int ChosenPage = CodePage437;  // the CodePage Utf8Of was made for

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
  ChosenPage = page;
  for (int byte = 0; byte < 256; ++byte) {
    char32_t character = byte < 0x80 ? char32_t(byte) : TableByteToUnicode(CodePage(page), (unsigned char)byte);
    SetUtf8(&Utf8Of[byte], character);
  }
  return 0;
}

char* PutUtf8(char* out, const unsigned char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] < 0x80) *out++ = char(bytes[i]);  // the usual byte, as it is
    else out = PutByte(out, bytes[i]);
  }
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

namespace {

// The character of the UTF-8 sequence at text[*i], moving *i past it; -1
// for a byte that begins no sequence or one cut short.
long NextCharacter(const unsigned char* text, size_t count, size_t* i) {
  unsigned char lead = text[(*i)++];
  if (lead < 0x80) return lead;
  int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (more < 0 || lead >= 0xF8) return -1;
  long character = lead & (0x3F >> more);
  for (int k = 0; k < more; ++k) {
    if (*i >= count || (text[*i] & 0xC0) != 0x80) return -1;
    character = character << 6 | (text[(*i)++] & 0x3F);
  }
  return character;
}

}  // namespace

int EncodeTableText(const char* text, size_t count, unsigned char* out, size_t room) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  size_t used = 0;
  for (size_t i = 0; i < count;) {
    if (bytes[i] < 0x80) {  // the usual byte, the same in every code page
      if (used == room) return -2;
      out[used++] = bytes[i++];
      continue;
    }
    long character = NextCharacter(bytes, count, &i);
    if (character < 0) return -1;
    int byte = character < 0x80 ? int(character) : UnicodeToTableByte(CodePage(ChosenPage), char32_t(character));
    if (byte < 0) return -1;
    if (used == room) return -2;
    out[used++] = (unsigned char)byte;
  }
  return int(used);
}
