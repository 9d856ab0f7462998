// talvor_demo_data <dir>: writes the sample directory that `make run` opens.
// Tables of several shapes (a memo table with its .DBT, a table with deleted
// records, a long table, a wide one), a memory file, two index files and a
// colour file whose highlighted slots stand out.  Every byte is composed
// here and every date is fixed, so two runs give identical files.
#include <sys/stat.h>
#include <sys/time.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

constexpr int DemoYear = 2026, DemoMonth = 12, DemoDay = 1;  // last update of every file

// Appends an unsigned value in little-endian order, size bytes.
void PutNumber(Bytes* out, uint64_t value, int size) {
  for (int i = 0; i < size; i++) out->push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Appends text cut or padded with the fill byte to exactly size bytes.
void PutText(Bytes* out, const std::string& text, size_t size, unsigned char fill) {
  for (size_t i = 0; i < size; i++)
    out->push_back(i < text.size() ? static_cast<unsigned char>(text[i]) : fill);
}

// Appends text right-aligned in size bytes (numbers and memo block numbers).
void PutRight(Bytes* out, const std::string& text, size_t size) {
  std::string cut = text.size() > size ? text.substr(0, size) : text;
  PutText(out, std::string(size - cut.size(), ' ') + cut, size, ' ');
}

// Writes the bytes to dir/name; false when the file cannot be written.
bool WriteFile(const std::string& dir, const char* name, const Bytes& bytes) {
  std::string path = dir + "/" + name;
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  ok = fclose(file) == 0 && ok;
  if (!ok) fprintf(stderr, "talvor_demo_data: cannot write %s\n", path.c_str());
  // A fixed modification time keeps the file list the same on every run.
  struct tm when = {};
  when.tm_year = DemoYear - 1900;
  when.tm_mon = DemoMonth - 1;
  when.tm_mday = DemoDay;
  when.tm_hour = 10;
  when.tm_isdst = -1;
  struct timeval times[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
  utimes(path.c_str(), times);
  return ok;
}

// One field of a demo table.
struct Field {
  const char* name;  // at most 10 characters
  char type;         // C D L M N
  int length;        // bytes in the record
  int decimals;      // N only
};

// The 32-byte table header followed by the descriptors and the 0Dh byte.
Bytes TableHeader(const std::vector<Field>& fields, uint32_t records, bool memo) {
  int recordLength = 1;
  for (const Field& f : fields) recordLength += f.length;
  Bytes out;
  out.push_back(memo ? 0x83 : 0x03);
  out.push_back(DemoYear - 1900);
  out.push_back(DemoMonth);
  out.push_back(DemoDay);
  PutNumber(&out, records, 4);
  PutNumber(&out, 32 * (fields.size() + 1) + 1, 2);
  PutNumber(&out, static_cast<uint64_t>(recordLength), 2);
  PutText(&out, "", 20, 0);
  for (const Field& f : fields) {
    PutText(&out, f.name, 11, 0);
    out.push_back(static_cast<unsigned char>(f.type));
    PutText(&out, "", 4, 0);
    out.push_back(static_cast<unsigned char>(f.length & 0xFF));
    // A character field keeps the high byte of its length in the decimals byte.
    out.push_back(static_cast<unsigned char>(f.type == 'C' ? f.length >> 8 : f.decimals));
    PutText(&out, "", 14, 0);
  }
  out.push_back(0x0D);
  return out;
}

// A record of a demo table: the delete flag, then each value in its field.
void PutRecord(Bytes* out, const std::vector<Field>& fields,
               const std::vector<std::string>& values, bool deleted) {
  out->push_back(deleted ? '*' : ' ');
  for (size_t i = 0; i < fields.size(); i++) {
    const Field& f = fields[i];
    size_t size = static_cast<size_t>(f.length);
    if (f.type == 'N' || f.type == 'M')
      PutRight(out, values[i], size);
    else
      PutText(out, values[i], size, ' ');
  }
}

// Decimal text of a value with the given number of decimals.
std::string Decimal(long long hundredths, int decimals) {
  char text[40];
  long long whole = hundredths / 100, part = (hundredths < 0 ? -hundredths : hundredths) % 100;
  const char* sign = hundredths < 0 && whole == 0 ? "-" : "";
  if (decimals == 0) snprintf(text, sizeof text, "%lld", whole);
  else if (decimals == 1) snprintf(text, sizeof text, "%s%lld.%lld", sign, whole, part / 10);
  else snprintf(text, sizeof text, "%s%lld.%02lld", sign, whole, part);
  return text;
}

// A small deterministic generator, so the long table is the same every time.
struct Sequence {
  uint32_t state;  // LCG state
  uint32_t Next(uint32_t below) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % below;
  }
};

// CUSTOMER.DBF: mixed field types, three of its fifteen records deleted.
bool WriteCustomers(const std::string& dir) {
  static const std::vector<Field> fields = {
      {"ID", 'N', 5, 0},      {"NAME", 'C', 24, 0}, {"CITY", 'C', 16, 0},
      {"JOINED", 'D', 8, 0},  {"ACTIVE", 'L', 1, 0}, {"BALANCE", 'N', 10, 2},
  };
  static const char* const rows[][6] = {
      {"1", "Abbott Hardware", "Leeds", "19980314", "T", "1250.50"},
      {"2", "Brixton Bakery", "London", "20010702", "T", "310.00"},
      {"3", "Calder Printing", "Halifax", "19950120", "F", "0.00"},
      {"4", "Dunmore Garage", "Stirling", "20120911", "T", "-45.75"},
      {"5", "Elgin Florists", "Elgin", "20190405", "T", "88.20"},
      {"6", "Fenwick & Sons", "Newcastle", "19890130", "F", "1999.99"},
      {"7", "Glenholm Dairy", "Peebles", "20230617", "T", "402.10"},
      {"8", "Harrow Optics", "Harrow", "20070228", "T", "75.00"},
      {"9", "Ilkley Books", "Ilkley", "20151103", "?", "12.34"},
      {"10", "Jarrow Joinery", "Jarrow", "20000101", "T", "640.00"},
      {"11", "Kendal Mint Co", "Kendal", "19930815", "T", "5120.00"},
      {"12", "Lewes Pottery", "Lewes", "20260930", "T", "0.10"},
      {"13", "Morpeth Mills", "Morpeth", "19991231", "F", "330.33"},
      {"14", "Nairn Fisheries", "Nairn", "20050505", "T", "905.00"},
      {"15", "Oban Distillers", "Oban", "20210314", "T", "12500.00"},
  };
  Bytes out = TableHeader(fields, 15, false);
  for (int i = 0; i < 15; i++) {
    std::vector<std::string> values(rows[i], rows[i] + 6);
    PutRecord(&out, fields, values, i == 2 || i == 5 || i == 12);
  }
  return WriteFile(dir, "CUSTOMER.DBF", out);
}

// One 512-byte memo block: the text, two 1Ah bytes, zero fill.
void PutMemoBlock(Bytes* out, const char* text) {
  size_t start = out->size();
  for (const char* c = text; *c != '\0'; c++) out->push_back(static_cast<unsigned char>(*c));
  out->push_back(0x1A);
  out->push_back(0x1A);
  while ((out->size() - start) % 512 != 0) out->push_back(0);
}

// NOTES.DBF with its memo file NOTES.DBT; one note has no memo text.
bool WriteNotes(const std::string& dir) {
  static const std::vector<Field> fields = {
      {"TITLE", 'C', 30, 0}, {"WRITTEN", 'D', 8, 0}, {"BODY", 'M', 10, 0}};
  static const char* const rows[][3] = {
      {"Opening hours", "20261102", "1"},
      {"Delivery schedule", "20261115", "2"},
      {"Empty note", "20261120", ""},
      {"Stock count", "20261128", "3"},
  };
  static const char* const memos[] = {
      "Monday to Friday 9 till 5.\r\nSaturday mornings by appointment.",
      "Deliveries leave the yard on Tuesdays and Thursdays.",
      "Count the stock on the last Friday of the month.\r\nRecord it in PARTS.",
  };
  Bytes table = TableHeader(fields, 4, true);
  for (const auto& row : rows)
    PutRecord(&table, fields, {row[0], row[1], row[2]}, false);
  Bytes memo;
  PutNumber(&memo, 4, 4);  // the next free block follows the three texts
  PutText(&memo, "", 508, 0);
  for (const char* text : memos) PutMemoBlock(&memo, text);
  return WriteFile(dir, "NOTES.DBF", table) && WriteFile(dir, "NOTES.DBT", memo);
}

// READINGS.DBF: five thousand weather readings.
bool WriteReadings(const std::string& dir) {
  static const std::vector<Field> fields = {
      {"STATION", 'C', 8, 0}, {"TAKEN", 'D', 8, 0}, {"TEMP", 'N', 6, 1}, {"RAIN", 'N', 5, 1}};
  static const char* const stations[] = {"ABERDEEN", "BELFAST", "CARDIFF", "DOVER", "EXETER"};
  constexpr int Count = 5000;
  Bytes out = TableHeader(fields, Count, false);
  Sequence random = {20261201};
  for (int i = 0; i < Count; i++) {
    int day = i / 5;  // five stations a day from 1 January 2000
    int year = 2000 + day / 360, month = 1 + day / 30 % 12, dayOfMonth = 1 + day % 30;
    if (month == 2 && dayOfMonth > 28) dayOfMonth = 28;
    char taken[16];
    snprintf(taken, sizeof taken, "%04d%02d%02d", year, month, dayOfMonth);
    long long temperature = static_cast<long long>(random.Next(300)) * 10 - 500;
    long long rain = static_cast<long long>(random.Next(400)) * 10;
    PutRecord(&out, fields,
              {stations[i % 5], taken, Decimal(temperature, 1), Decimal(rain, 1)}, false);
  }
  return WriteFile(dir, "READINGS.DBF", out);
}

// PARTS.DBF: a wide table of twenty fields, more than the field pane shows.
bool WriteParts(const std::string& dir) {
  std::vector<Field> fields = {
      {"PARTNO", 'C', 10, 0}, {"DESCR", 'C', 40, 0}, {"SUPPLIER", 'C', 20, 0},
      {"PRICE", 'N', 9, 2},   {"COST", 'N', 9, 2},   {"ONHAND", 'N', 6, 0},
      {"ONORDER", 'N', 6, 0}, {"REORDER", 'N', 6, 0}, {"BIN", 'C', 6, 0},
      {"WEIGHT", 'N', 7, 3},  {"UNIT", 'C', 4, 0},   {"TAXABLE", 'L', 1, 0},
      {"ADDED", 'D', 8, 0},   {"COUNTED", 'D', 8, 0}, {"COLOUR", 'C', 12, 0},
      {"SIZE", 'C', 8, 0},    {"GRADE", 'C', 1, 0},  {"DISCOUNT", 'N', 5, 2},
      {"NOTE", 'C', 300, 0},  {"ACTIVE", 'L', 1, 0},
  };
  static const char* const names[] = {"Hinge, brass", "Screw, 4x30", "Bracket, steel",
                                      "Handle, oak", "Catch, magnetic", "Castor, 50mm"};
  Bytes out = TableHeader(fields, 6, false);
  for (int i = 0; i < 6; i++) {
    char partNo[12], price[12];
    snprintf(partNo, sizeof partNo, "P-%05d", 1001 + i * 7);
    snprintf(price, sizeof price, "%d.%02d", 3 + i * 2, (i * 37) % 100);
    PutRecord(&out, fields,
              {partNo, names[i], "Northern Supply", price, "1.25", "120", "0", "40", "A-3",
               "0.125", "EACH", i % 2 ? "T" : "F", "20260115", "20261128", "Natural",
               "Medium", "B", "0.05", "A character field longer than 255 bytes", "T"},
              false);
  }
  return WriteFile(dir, "PARTS.DBF", out);
}

// The Julian day number of a Gregorian date (Fliegel and Van Flandern).
int32_t DayNumber(int year, int month, int day) {
  int32_t a = (month - 14) / 12;
  return day - 32075 + 1461 * (year + 4800 + a) / 4 + 367 * (month - 2 - 12 * a) / 12 -
         3 * ((year + 4900 + a) / 100) / 4;
}

// The 32-byte entry header of a memory variable.
void PutMemEntry(Bytes* out, const char* name, unsigned char type, int length, int decimals) {
  PutText(out, name, 11, 0);
  out->push_back(type);
  PutText(out, "", 4, 0);
  out->push_back(static_cast<unsigned char>(length & 0xFF));
  out->push_back(static_cast<unsigned char>(decimals & 0xFF));
  PutText(out, "", 14, 0);
}

// A double as eight little-endian bytes.
void PutDouble(Bytes* out, double value) { PutNumber(out, std::bit_cast<uint64_t>(value), 8); }

// SETTINGS.MEM: one variable of each type, and a second text and number.
bool WriteMemFile(const std::string& dir) {
  Bytes out;
  static const char* const texts[][2] = {{"COMPANY", "Northern Supply Ltd"},
                                         {"PRINTER", "LPT1"}};
  for (const auto& text : texts) {
    int length = static_cast<int>(strlen(text[1])) + 1;  // the zero byte counts
    PutMemEntry(&out, text[0], 0xC3, length, length >> 8);
    PutText(&out, text[1], static_cast<size_t>(length), 0);
  }
  PutMemEntry(&out, "VATRATE", 0xCE, 6, 2);
  PutDouble(&out, 17.5);
  PutMemEntry(&out, "COPIES", 0xCE, 3, 0);
  PutDouble(&out, 2);
  PutMemEntry(&out, "YEAREND", 0xC4, 1, 0);
  PutDouble(&out, DayNumber(2027, 3, 31));
  PutMemEntry(&out, "AUDITED", 0xCC, 1, 0);
  out.push_back(1);
  out.push_back(0x1A);
  return WriteFile(dir, "SETTINGS.MEM", out);
}

// CUSTNAME.NTX: a header page with its key expression at offset 22 and an
// empty root page, 1,024 bytes each.
bool WriteNtx(const std::string& dir) {
  const int keySize = 24;
  Bytes out;
  PutNumber(&out, 6, 2);           // signature
  PutNumber(&out, 1, 2);           // version
  PutNumber(&out, 1024, 4);        // root page offset
  PutNumber(&out, 0, 4);           // next free page
  PutNumber(&out, keySize + 8, 2); // item size
  PutNumber(&out, keySize, 2);     // key size
  PutNumber(&out, 0, 2);           // key decimals
  PutNumber(&out, 30, 2);          // items a page
  PutNumber(&out, 15, 2);          // half a page
  PutText(&out, "UPPER(NAME)", 256, 0);
  out.push_back(0);                // not unique
  PutText(&out, "", 1024 - out.size(), 0);
  PutText(&out, "", 1024, 0);      // root page with no keys
  return WriteFile(dir, "CUSTNAME.NTX", out);
}

// CUSTID.NDX: a 512-byte header block with its key expression at offset 24
// and an empty root block.
bool WriteNdx(const std::string& dir) {
  Bytes out;
  PutNumber(&out, 1, 4);    // root block
  PutNumber(&out, 2, 4);    // blocks in the file
  PutNumber(&out, 0, 4);    // reserved
  PutNumber(&out, 8, 2);    // key length (a number as a double)
  PutNumber(&out, 42, 2);   // keys a block
  PutNumber(&out, 1, 2);    // numeric key
  PutNumber(&out, 16, 2);   // bytes a key entry
  PutNumber(&out, 0, 2);    // reserved, unique flag
  PutNumber(&out, 0, 2);    // reserved
  PutText(&out, "ID", 100, 0);
  PutText(&out, "", 512 - out.size(), 0);
  PutText(&out, "", 512, 0);
  return WriteFile(dir, "CUSTID.NDX", out);
}

// TALVOR.CLR: the default scheme except that the highlighted file, the
// highlighted field, the input area and the highlighted special window
// differ from their plain slots, so a newcomer sees where the highlight is.
bool WriteColourFile(const std::string& dir) {
  static const unsigned slots[17] = {
      31,   // main screen: white on blue
      31,   // files
      113,  // highlighted file: blue on light grey
      31,   // fields
      113,  // highlighted field: blue on light grey
      47,   // input area: white on green
      31, 31, 31, 31,
      23,   // mode window, not selected: light grey on blue
      31,
      113,  // highlighted special window: blue on light grey
      30,   // directory: yellow on blue
      79, 49,
      80,   // report line width
  };
  Bytes out;
  for (unsigned value : slots) {
    char line[16];
    snprintf(line, sizeof line, "%3u\r\n", value);
    PutText(&out, line, strlen(line), 0);
  }
  return WriteFile(dir, "TALVOR.CLR", out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: talvor_demo_data <directory>\n");
    return 2;
  }
  std::string dir = argv[1];
  mkdir(dir.c_str(), 0777);
  bool ok = WriteCustomers(dir) && WriteNotes(dir) && WriteReadings(dir) && WriteParts(dir) &&
            WriteMemFile(dir) && WriteNtx(dir) && WriteNdx(dir) && WriteColourFile(dir);
  if (!ok) {
    fprintf(stderr, "talvor_demo_data: the demo directory %s is incomplete\n", dir.c_str());
    return 1;
  }
  return 0;
}
