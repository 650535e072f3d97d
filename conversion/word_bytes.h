// Looking at the bytes of a text eight at a time, as one 64-bit word: the
// first byte the lowest where kLittleEndian holds (the word-wise shortcuts
// are taken only there).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

inline constexpr bool kLittleEndian = std::endian::native == std::endian::little;
inline constexpr std::uint64_t kEachByte = 0x0101010101010101;

// The eight bytes from p on.
inline std::uint64_t EightBytes(const void* p) {
  std::uint64_t bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  return bytes;
}

// The highest bit of the lowest byte of bytes that is 0 set, and perhaps
// of bytes above it; nothing set when no byte is 0.
inline std::uint64_t ZeroBytes(std::uint64_t bytes) {
  return (bytes - kEachByte) & ~bytes & (kEachByte << 7);
}

// The highest bit of every byte of bytes that is not 0 set, and no other.
inline std::uint64_t NonZeroBytes(std::uint64_t bytes) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
  return (((bytes & kLow7) + kLow7) | bytes) & (kEachByte << 7);
}

// A mask of the lowest n bytes, n < 8.
inline std::uint64_t LowBytes(std::size_t n) { return (std::uint64_t{1} << (8 * n)) - 1; }
