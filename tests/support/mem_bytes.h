// Memory files built byte by byte from the layout, independently of the
// program's writer: entry headers, values and the end byte.
#pragma once
#include <cstring>
#include <string>

// A double as the 8 little-endian bytes of a file.
inline std::string MemDouble(double value) {
  unsigned char bytes[8];
  std::memcpy(bytes, &value, 8);
  return std::string(reinterpret_cast<char*>(bytes), 8);
}

// An entry header: name (padded with zero bytes to 11, or 11 bytes as
// given), type byte, length and decimals bytes; reserved bytes set to fill.
inline std::string MemEntry(const std::string& name, unsigned char type, unsigned char length,
                            unsigned char decimals, char fill = 0) {
  std::string header = name.substr(0, 11);
  header.resize(11, '\0');
  header += char(type);
  header += std::string(4, fill);
  header += char(length);
  header += char(decimals);
  header += std::string(14, fill);
  return header;
}

// A character entry holding text and its zero byte, the length counted right.
inline std::string MemTextEntry(const std::string& name, const std::string& text, char fill = 0) {
  size_t stored = text.size() + 1;
  return MemEntry(name, 0xC3, stored & 0xFF, stored >> 8, fill) + text + '\0';
}

inline std::string MemNumberEntry(const std::string& name, int width, int decimals, double value) {
  return MemEntry(name, 0xCE, width, decimals) + MemDouble(value);
}

inline std::string MemDateEntry(const std::string& name, double dayNumber) {
  return MemEntry(name, 0xC4, 1, 0) + MemDouble(dayNumber);
}

inline std::string MemLogicalEntry(const std::string& name, char byte) {
  return MemEntry(name, 0xCC, 1, 0) + byte;
}

const std::string MemEnd(1, '\x1A');
