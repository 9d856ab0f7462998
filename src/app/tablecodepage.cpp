// The table code page setting and the code page of the current table.
// Only the screen sees it: the bytes of a table are never translated.
#include "app/tablecodepage.h"

#include "console/screen.h"
#include "platform/codepage.h"
#include "platform/process.h"
#include "tables/dbf.h"

int TableCodePageSetting = CodePage437;

namespace {
constexpr int LanguageDriverOffset = 29 - 12;  // header byte 29 within DbfHeader::rest
}  // namespace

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
  if (page == CodePageAuto) page = CodePageOfLanguageDriver(Structure.Header.rest[LanguageDriverOffset]);
  SetTableCodePage(page);
}
