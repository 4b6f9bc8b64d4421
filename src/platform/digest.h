#pragma once
// Message digests of byte buffers: OpenSSL on Linux, CNG (bcrypt) on Windows.

#include <array>
#include <cstdint>
#include <span>

namespace clickory::platform {

using Md5 = std::array<std::uint8_t, 16>;

// The MD5 of `bytes` (a fingerprint, not for security). Raises std::runtime_error.
Md5 md5_digest(std::span<const std::uint8_t> bytes);

}  // namespace clickory::platform
