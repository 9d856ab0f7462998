// Index files built byte by byte from their published layouts, so that the
// reader is checked against the format rather than against itself.
#pragma once
#include <cstdint>
#include <string>

// Appends a little-endian number of size bytes.
inline void PutLittleEndian(std::string* out, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Appends text in a field of size bytes, zero-filled.
inline void PutField(std::string* out, const std::string& text, size_t size) {
  std::string field = text.substr(0, size);
  field.resize(size, '\0');
  *out += field;
}

// An .NTX: a 1,024-byte header page (signature, version, root, free page,
// item size, key size, decimals, items a page, half a page, then the key
// expression in 256 bytes at offset 22) and an empty root page.
inline std::string NtxFile(const std::string& key) {
  std::string out;
  PutLittleEndian(&out, 6, 2);
  PutLittleEndian(&out, 1, 2);
  PutLittleEndian(&out, 1024, 4);
  PutLittleEndian(&out, 0, 4);
  PutLittleEndian(&out, 40, 2);
  PutLittleEndian(&out, 32, 2);
  PutLittleEndian(&out, 0, 2);
  PutLittleEndian(&out, 20, 2);
  PutLittleEndian(&out, 10, 2);
  PutField(&out, key, 256);
  out.resize(2048, '\0');
  return out;
}

// An .NDX: a 512-byte header block (root block, block count, reserved,
// key length, keys a block, key type, entry size, two reserved words,
// then the key expression in 100 bytes at offset 24) and a root block.
inline std::string NdxFile(const std::string& key) {
  std::string out;
  PutLittleEndian(&out, 1, 4);
  PutLittleEndian(&out, 2, 4);
  PutLittleEndian(&out, 0x2A2A2A2A, 4);
  PutLittleEndian(&out, 10, 2);
  PutLittleEndian(&out, 28, 2);
  PutLittleEndian(&out, 0, 2);
  PutLittleEndian(&out, 20, 2);
  PutLittleEndian(&out, 0x2A2A, 2);
  PutLittleEndian(&out, 0x2A2A, 2);
  PutField(&out, key, 100);
  out.resize(1024, '\0');
  return out;
}

// An .IDX: a 512-byte header (root node, free list, end of file, key
// length, options, signature, then the key expression in 220 bytes at
// offset 16) and one node.
inline std::string IdxFile(const std::string& key) {
  std::string out;
  PutLittleEndian(&out, 512, 4);
  PutLittleEndian(&out, 0xFFFFFFFF, 4);
  PutLittleEndian(&out, 1024, 4);
  PutLittleEndian(&out, 10, 2);
  out.push_back(0x01);
  out.push_back(0x41);
  PutField(&out, key, 220);
  out.resize(1024, '\0');
  return out;
}
