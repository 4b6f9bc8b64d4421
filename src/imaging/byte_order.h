#pragma once
// Integers read from picture file headers, whatever the byte order of the machine.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace clickory::imaging {

inline std::uint32_t be16(std::string_view b, size_t at) {
  return (static_cast<std::uint8_t>(b[at]) << 8) | static_cast<std::uint8_t>(b[at + 1]);
}
inline std::uint32_t be32(std::string_view b, size_t at) { return (be16(b, at) << 16) | be16(b, at + 2); }
inline std::uint32_t le16(std::string_view b, size_t at) {
  return static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8);
}
inline std::int32_t le32(std::string_view b, size_t at) {
  return static_cast<std::int32_t>(le16(b, at) | (le16(b, at + 2) << 16));
}

}  // namespace clickory::imaging
