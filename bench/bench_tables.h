// Table bytes for the benchmarks: the header, the descriptors and the 0Dh
// byte of a table with the given fields, dated 12/01/26.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

namespace bench_tables {

struct Field {
  const char* name;  // at most 10 characters
  char type;         // C D L M N
  int length;        // bytes, at most 255
  int decimals;      // places for N
};

// Header length 32 * (n + 1) + 1; record length 1 + the field lengths.
inline std::string TableHeaderBytes(std::initializer_list<Field> fields, uint32_t records) {
  const int headerLength = 32 * (int(fields.size()) + 1) + 1;
  int recordLength = 1;
  for (const Field& f : fields) recordLength += f.length;
  std::string bytes(headerLength, '\0');
  bytes[0] = 0x03, bytes[1] = 126, bytes[2] = 12, bytes[3] = 1;
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>((records >> (8 * i)) & 0xFF);
  bytes[8] = static_cast<char>(headerLength & 0xFF), bytes[9] = static_cast<char>(headerLength >> 8);
  bytes[10] = static_cast<char>(recordLength & 0xFF), bytes[11] = static_cast<char>(recordLength >> 8);
  int at = 32;
  for (const Field& f : fields) {
    std::strncpy(&bytes[at], f.name, 10);
    bytes[at + 11] = f.type;
    bytes[at + 16] = static_cast<char>(f.length);
    bytes[at + 17] = static_cast<char>(f.decimals);
    at += 32;
  }
  bytes[headerLength - 1] = 0x0D;
  return bytes;
}

}  // namespace bench_tables
