// Sixteen bytes side by side, for the loops that look at every byte of a
// table: the compiler's vector operations compare all of them at once, and
// SixteenMask turns the result into one bit a byte.  Where the machine has
// a single instruction for that mask it is used; elsewhere the bits are
// gathered a word at a time, so the code builds on any target.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

typedef unsigned char SixteenBytes __attribute__((vector_size(16)));
constexpr size_t SixteenStep = sizeof(SixteenBytes);

// The sixteen bytes at from, which need not be aligned.
inline SixteenBytes LoadSixteen(const unsigned char* from) {
  SixteenBytes v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

// Every byte of v as c.
inline SixteenBytes SixteenOf(unsigned char c) {
  SixteenBytes v = {};
  return v + c;
}

// The result of a comparison (each byte 00h or FFh) as sixteen bits, the
// first byte's lowest, gathered a word at a time.
inline unsigned SixteenMaskByWords(SixteenBytes marks) {
  uint64_t low = 0, high = 0;
  std::memcpy(&low, &marks, 8);
  std::memcpy(&high, reinterpret_cast<const unsigned char*>(&marks) + 8, 8);
  if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) {
    low = __builtin_bswap64(low);
    high = __builtin_bswap64(high);
  }
  constexpr uint64_t HighBits = 0x8080808080808080u, Gather = 0x0102040810204080u;
  unsigned first = unsigned((((low & HighBits) >> 7) * Gather) >> 56);
  unsigned second = unsigned((((high & HighBits) >> 7) * Gather) >> 56);
  return first | second << 8;
}

// The same bits, with the machine's single instruction where it has one.
inline unsigned SixteenMask(SixteenBytes marks) {
#if defined(__SSE2__)
  return unsigned(_mm_movemask_epi8(reinterpret_cast<__m128i>(marks)));
#else
  return SixteenMaskByWords(marks);
#endif
}
