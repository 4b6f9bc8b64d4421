#pragma once
// Standard Base64 (padded, no line breaks): how binary pictures reach Tk's photo images
// and the model server.

#include <cstdint>
#include <span>
#include <string>

namespace clickory {

std::string base64_encode(std::span<const std::uint8_t> bytes);

}  // namespace clickory
