#include "docx/picture_file.h"

#include <cstdint>
#include <fstream>
#include <sstream>

#include <glib.h>

#include "imaging/vips_image.h"

namespace clickory::docx {
namespace {

std::uint32_t be16(std::string_view b, size_t at) {
  return (static_cast<std::uint8_t>(b[at]) << 8) | static_cast<std::uint8_t>(b[at + 1]);
}
std::uint32_t be32(std::string_view b, size_t at) { return (be16(b, at) << 16) | be16(b, at + 2); }
std::uint32_t le16(std::string_view b, size_t at) {
  return static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8);
}
std::int32_t le32(std::string_view b, size_t at) {
  return static_cast<std::int32_t>(le16(b, at) | (le16(b, at + 2) << 16));
}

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

std::string read_whole_file(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw DocxError("'" + path.string() + "' is a directory");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw DocxError("cannot open '" + path.string() + "'");
  std::ostringstream data;
  data << in.rdbuf();
  if (in.bad()) throw DocxError("cannot read '" + path.string() + "'");
  return std::move(data).str();
}

// Formats a word processor cannot show (WebP and the like) go in as PNG.
Picture converted_to_png(const std::string& bytes, const std::filesystem::path& path) {
  imaging::ensure_vips();
  imaging::VipsRef image(vips_image_new_from_buffer(bytes.data(), bytes.size(), "", nullptr));
  if (image && imaging::exceeds_picture_limit(image.get()))
    throw DocxError("cannot use image file '" + path.string() + "': " + imaging::picture_limit_reason(image.get()));
  void* png = nullptr;
  size_t length = 0;
  if (!image || vips_pngsave_buffer(image.get(), &png, &length, "compression", 6, nullptr)) {
    vips_error_clear();
    throw DocxError("cannot identify image file '" + path.string() + "': no readable picture");
  }
  Picture picture{std::string(static_cast<const char*>(png), length), "png",
                  vips_image_get_width(image.get()), vips_image_get_height(image.get())};
  g_free(png);
  return picture;
}

}  // namespace

std::optional<PictureHeader> read_picture_header(std::string_view bytes) {
  for (auto reader : {png_header, jpeg_header, gif_header, bmp_header})
    if (auto header = reader(bytes)) return header;
  return std::nullopt;
}

Picture read_picture(const std::filesystem::path& path) {
  std::string bytes = read_whole_file(path);
  if (bytes.empty()) throw DocxError("'" + path.string() + "' is empty");
  if (auto header = read_picture_header(bytes))
    return Picture{std::move(bytes), header->extension, header->width, header->height};
  return converted_to_png(bytes, path);
}

std::string picture_content_type(const std::string& extension) {
  if (extension == "jpeg") return "image/jpeg";
  if (extension == "gif") return "image/gif";
  if (extension == "bmp") return "image/bmp";
  return "image/png";
}

}  // namespace clickory::docx
