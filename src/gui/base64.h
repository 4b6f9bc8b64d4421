#pragma once
// Standard Base64 (padded, no line breaks): how binary pictures reach Tk's photo images.

#include <cstdint>
#include <span>
#include <string>

namespace clickory::gui {

std::string base64_encode(std::span<const std::uint8_t> bytes);

}  // namespace clickory::gui
