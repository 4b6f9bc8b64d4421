#include "imaging/picture_header.h"

#include <cstdint>

#include "imaging/byte_order.h"

namespace clickory::imaging {
namespace {

std::optional<PictureHeader> sized(const char* ext, std::int64_t w, std::int64_t h) {
  if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return std::nullopt;
  return PictureHeader{ext, static_cast<int>(w), static_cast<int>(h)};
}

std::optional<PictureHeader> png_header(std::string_view b) {
  if (b.size() < 24 || b.substr(0, 8) != "\x89PNG\r\n\x1a\n" || b.substr(12, 4) != "IHDR")
    return std::nullopt;
  return sized("png", be32(b, 16), be32(b, 20));
}

std::optional<PictureHeader> gif_header(std::string_view b) {
  if (b.size() < 10 || (b.substr(0, 6) != "GIF87a" && b.substr(0, 6) != "GIF89a")) return std::nullopt;
  return sized("gif", le16(b, 6), le16(b, 8));
}

std::optional<PictureHeader> bmp_header(std::string_view b) {
  if (b.size() < 26 || b.substr(0, 2) != "BM") return std::nullopt;
  std::int32_t info_size = le32(b, 14);
  if (info_size == 12) return sized("bmp", le16(b, 18), le16(b, 20));
  std::int64_t height = le32(b, 22);
  return sized("bmp", le32(b, 18), height < 0 ? -height : height);  // negative: top-down rows
}

bool is_start_of_frame(std::uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::optional<PictureHeader> jpeg_header(std::string_view b) {
  if (b.size() < 4 || b.substr(0, 2) != "\xFF\xD8") return std::nullopt;
  size_t at = 2;
  while (at + 4 <= b.size()) {
    if (static_cast<std::uint8_t>(b[at]) != 0xFF) return std::nullopt;
    std::uint8_t marker = b[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    if (is_start_of_frame(marker)) {
      if (at + 9 > b.size()) return std::nullopt;
      return sized("jpeg", be16(b, at + 7), be16(b, at + 5));
    }
    at += 2 + be16(b, at + 2);
  }
  return std::nullopt;
}

}  // namespace

std::optional<PictureHeader> read_picture_header(std::string_view bytes) {
  for (auto reader : {png_header, jpeg_header, gif_header, bmp_header})
    if (auto header = reader(bytes)) return header;
  return std::nullopt;
}

}  // namespace clickory::imaging
