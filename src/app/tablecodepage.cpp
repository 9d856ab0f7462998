// The table code page setting and the code page of the current table.
// Only the screen sees it: the bytes of a table are never translated.
#include "app/tablecodepage.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "console/screen.h"
#include "platform/codepage.h"
#include "platform/process.h"
#include "tables/dbf.h"

int TableCodePageSetting = CodePage437;

namespace {
constexpr int LanguageDriverOffset = 29 - 12;  // header byte 29 within DbfHeader::rest
constexpr int CpgTextSize = 32;                // more than any code page name a .cpg holds

// The .cpg file's words as the shapefile tools write them: "1252",
// "ANSI 1251", "CP866", "88591", "ISO-8859-2", "UTF-8" (not shown here).
struct CpgName {
  const char* text;  // capitals, without blanks, "ANSI", "CP" or "ISO"
  int page;          // a CodePage
};
constexpr CpgName CpgNames[] = {
    {"437", CodePage437},       {"850", CodePage850},       {"852", CodePage852},
    {"866", CodePage866},       {"1250", CodePage1250},     {"1251", CodePage1251},
    {"1252", CodePage1252},     {"88591", CodePageLatin1},  {"8859-1", CodePageLatin1},
    {"88592", CodePageLatin2},  {"8859-2", CodePageLatin2},
};

// The name beside the current table with its extension made .cpg (or .CPG).
bool CpgFileName(bool capitals, char* name, int size) {
  char stem[TableNameSize];
  std::snprintf(stem, sizeof stem, "%s", Structure.CurrentTableName);
  char* dot = std::strrchr(stem, '.');
  char* slash = std::strrchr(stem, '/');
  if (dot == nullptr || (slash != nullptr && dot < slash)) return false;
  *dot = 0;
  return std::snprintf(name, size_t(size), "%s.%s", stem, capitals ? "CPG" : "cpg") < size;
}

// The first bytes of the .cpg file, terminated; false when there is none.
bool ReadCpgText(char* text) {
  char name[TableNameSize + 8];
  int handle = -1;
  for (bool capitals : {false, true})
    if (handle < 0 && CpgFileName(capitals, name, sizeof name)) handle = OpenForReading(name);
  if (handle < 0) return false;
  std::memset(text, 0, CpgTextSize + 1);
  int64_t got = ReadBlock(handle, CpgTextSize, 1, text);
  (void)CloseFile(handle);  // only read
  return got > 0;
}

// The code page a .cpg text names, or -1.
int CodePageOfCpgText(const char* text) {
  char word[CpgTextSize + 1] = {};
  int n = 0;
  for (const char* c = text; *c != 0 && n < CpgTextSize; ++c)
    if (!std::isspace(static_cast<unsigned char>(*c))) word[n++] = char(std::toupper(static_cast<unsigned char>(*c)));
  const char* name = word;
  for (const char* prefix : {"ANSI", "CP", "ISO-", "ISO"})
    if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) name += std::strlen(prefix);
  for (const CpgName& known : CpgNames)
    if (std::strcmp(name, known.text) == 0) return known.page;
  return -1;
}

}  // namespace

int CodePageOfCpgFile() {
  char text[CpgTextSize + 1];
  return ReadCpgText(text) ? CodePageOfCpgText(text) : -1;
}

int ReadCodePageSetting() {
  char value[16];
  TableCodePageSetting = CodePage437;
  if (!GetEnvironment("TALVOR_CODEPAGE", value, sizeof value) || value[0] == 0) return 0;
  int page = CodePageByName(value);
  if (page == -1) return -1;
  TableCodePageSetting = page;
  return 0;
}

const char* CodePageSettingNames() {
  return "437, 850, 852, 866, 1250, 1251, 1252, 8859-1, 8859-2 or auto";
}

void ApplyTableCodePage() {
  int page = TableCodePageSetting;
  if (page == CodePageAuto) {
    // A .cpg file beside the table says it over the language-driver byte.
    int named = CodePageOfCpgFile();
    page = named >= 0 ? named : CodePageOfLanguageDriver(Structure.Header.rest[LanguageDriverOffset]);
  }
  SetTableCodePage(page);
}
