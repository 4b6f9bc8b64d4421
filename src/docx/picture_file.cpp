#include "docx/picture_file.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "imaging/byte_order.h"
#include "imaging/picture_codec.h"
#include "platform/file_reader.h"

namespace clickory::docx {
namespace {

using imaging::be16;
using imaging::be32;
using imaging::le16;
using imaging::le32;

constexpr std::uint64_t kHeaderBytes = 256 * 1024;  // JPEG sizes may follow large metadata
constexpr std::uint64_t kTailBytes = 4096;

DocxError unusable(const std::filesystem::path& path, const std::string& why) {
  return DocxError("'" + path.string() + "' " + why);
}

// Reads up to `count` bytes from `from` into `bytes` at `at`; `bytes` ends after them.
void read_range_into(platform::FileReader& in, std::uint64_t from, std::uint64_t count, std::string& bytes,
                     std::size_t at) {
  bytes.resize(at + static_cast<size_t>(count));
  bytes.resize(at + in.read_at(from, bytes.data() + at, static_cast<size_t>(count)));
}

std::string read_range(platform::FileReader& in, std::uint64_t from, std::uint64_t count) {
  std::string bytes;
  read_range_into(in, from, count, bytes, 0);
  return bytes;
}

bool is_chunk_type(std::string_view type) {
  return std::all_of(type.begin(), type.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

// The most a PNG of that size may hold: the raw rows twice over and generous room for
// metadata. A file far larger only starts like a PNG and is not read whole.
bool png_size_plausible(const PictureHeader& header, std::uintmax_t size) {
  constexpr double kMetadataRoom = 64.0 * 1024 * 1024;
  double raw = static_cast<double>(header.width) * 8 * static_cast<double>(header.height);  // 16-bit RGBA
  return static_cast<double>(size) <= 2 * raw + kMetadataRoom;
}

// Every chunk whole with its checksum right and the end chunk present: a file cut short or
// damaged shows without decoding any pixels.
bool png_complete(std::string_view b) {
  for (size_t at = 8; at + 12 <= b.size();) {
    std::uint32_t length = be32(b, at);
    std::string_view type = b.substr(at + 4, 4);
    if (length > 0x7FFFFFFFu || !is_chunk_type(type) || b.size() - at - 12 < length) return false;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(b.data() + at + 4), length + 4);
    if (crc != be32(b, at + 8 + length)) return false;
    if (type == "IEND") return true;
    at += 12 + length;
  }
  return false;
}

// Before reading a file whole: JPEG's end marker, GIF's trailer and a BMP's last rows are
// there, a PNG is not far larger than its pixels could make it.
bool looks_complete(platform::FileReader& in, std::string_view head, std::uint64_t size, const PictureHeader& header) {
  const std::string& extension = header.extension;
  if (extension == "png") return png_size_plausible(header, size);
  std::uint64_t keep = std::min(size, kTailBytes);
  std::string tail = read_range(in, size - keep, keep);
  if (extension == "jpeg") return tail.find("\xFF\xD9") != std::string::npos;
  if (extension == "gif") {
    size_t last = tail.find_last_not_of('\0');
    return last != std::string::npos && tail[last] == '\x3B';
  }
  if (head.size() < 34 || le32(head, 30) != 0) return true;  // compressed rows: no fixed length
  std::int64_t width = le32(head, 18), height = le32(head, 22), bits = le16(head, 28);
  std::uint64_t row = static_cast<std::uint64_t>((width * bits + 31) / 32 * 4);
  return le32(head, 10) + row * static_cast<std::uint64_t>(height < 0 ? -height : height) <= size;
}

// Formats a word processor cannot show go in as PNG. Only formats known by their signature
// are tried: a catch-all loader would take any file for some picture and read all of it first.
bool convertible(std::string_view head) {
  if (head.size() >= 12 && head.substr(0, 4) == "RIFF" && head.substr(8, 4) == "WEBP") return true;
  return head.substr(0, 4) == std::string_view("II*\0", 4) || head.substr(0, 4) == std::string_view("MM\0*", 4);
}

Picture converted_to_png(const std::filesystem::path& path, std::string_view head) {
  if (!convertible(head)) throw unusable(path, "is no picture that can be read");
  try {
    // The header alone tells the size: a tiny file may claim a picture of gigabytes.
    imaging::PictureSize size = imaging::read_picture_size(path);
    if (imaging::exceeds_picture_limit(size))
      throw unusable(path, "cannot be used: " + imaging::picture_limit_reason(size));
    RgbImage pixels = imaging::read_rgb(path);
    return Picture{.bytes = imaging::encode_png(pixels), .extension = "png", .pixel_width = pixels.width,
                   .pixel_height = pixels.height};
  } catch (const imaging::ImageError& e) {
    throw unusable(path, std::string("cannot be read as a picture: ") + e.what());
  }
}

}  // namespace

Picture read_picture(const std::filesystem::path& path, std::string& buffer) {
  try {
    platform::FileReader in(path);
    const std::uint64_t size = in.size();
    if (size == 0) throw unusable(path, "is empty");
    // The header's bytes are the file's first: a file no larger is read only once, and a
    // larger one gets the rest behind them.
    std::string& bytes = buffer;
    read_range_into(in, 0, std::min(size, kHeaderBytes), bytes, 0);
    auto header = read_picture_header(bytes);
    if (!header) return converted_to_png(path, bytes);
    if (!looks_complete(in, bytes, size, *header)) throw unusable(path, "is cut short or damaged");
    if (bytes.size() < size) read_range_into(in, bytes.size(), size - bytes.size(), bytes, bytes.size());
    if (bytes.size() != size) throw unusable(path, "cannot be read");
    if (header->extension == "png" && !png_complete(bytes)) throw unusable(path, "is cut short or damaged");
    return Picture{.file = path, .file_size = size, .file_crc = file_crc_of(bytes), .extension = header->extension,
                   .pixel_width = header->width, .pixel_height = header->height};
  } catch (const platform::FileReadError& e) {
    throw unusable(path, e.what());
  }
}

std::uint32_t file_crc_of(std::string_view bytes) {
  uLong crc = crc32(0, nullptr, 0);
  for (size_t at = 0; at < bytes.size();) {  // zlib takes at most 4 GiB a call
    uInt part = static_cast<uInt>(std::min<size_t>(bytes.size() - at, 1u << 30));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at), part);
    at += part;
  }
  return static_cast<std::uint32_t>(crc);
}

std::string picture_content_type(const std::string& extension) {
  if (extension == "jpeg") return "image/jpeg";
  if (extension == "gif") return "image/gif";
  if (extension == "bmp") return "image/bmp";
  return "image/png";
}

}  // namespace clickory::docx
