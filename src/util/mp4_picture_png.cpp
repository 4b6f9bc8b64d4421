// PNG screenshots read for the MP4 module with libdeflate: the whole compressed stream
// inflated in one call, which on desktop shots is more than ten times faster than zlib's
// streaming inflate that libpng (and so libvips) is tied to, and was the larger part of an
// export's time. Only the PNGs that screenshots are, 8-bit RGB or RGBA and not interlaced,
// are read here; everything else, damaged files included, is left to the system's reader.
#include <libdeflate.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "util/mp4_picture.h"

namespace clickory::mp4 {
namespace {

// The same ceiling as the system's reader: a bigger picture is refused, not allocated.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 30;
constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint32_t kMaxChunk = 0x7FFFFFFF;
// A deflate stream gives at most 258 bytes for every two of its bits, 1032 for a byte.
constexpr std::size_t kMostInflated = 1040;

std::uint32_t big_endian(const std::uint8_t* bytes) {
  return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
         std::uint32_t(bytes[2]) << 8 | bytes[3];
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

bool read_file(const char* path, std::vector<std::uint8_t>& bytes) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
  if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) return false;
  const long size = std::ftell(file.get());
  if (size < long(sizeof kSignature) || std::fseek(file.get(), 0, SEEK_SET) != 0) return false;
  bytes.resize(std::size_t(size));
  return std::fread(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
}

struct Header {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int channels = 0;  // 3 for RGB, 4 for RGBA
};

// IHDR's fields, when they describe a picture read here.
bool parse_header(const std::uint8_t* data, std::uint32_t length, Header& header) {
  if (length != 13) return false;
  header.width = big_endian(data);
  header.height = big_endian(data + 4);
  const int depth = data[8];
  const int colour = data[9];
  const bool plain =
      data[10] == 0 && data[11] == 0 && data[12] == 0;  // deflate, basic, no interlace
  header.channels = colour == 2 ? 3 : colour == 6 ? 4 : 0;
  const std::uint64_t pixels = std::uint64_t(header.width) * header.height;
  return depth == 8 && plain && header.channels && pixels > 0 && pixels <= kMaxPixels &&
         header.width <= kMaxChunk && header.height <= kMaxChunk;
}

bool critical(const std::uint8_t* type) { return (type[0] & 0x20) == 0; }

bool crc_holds(const std::uint8_t* type, std::uint32_t length) {
  return libdeflate_crc32(0, type, std::size_t(length) + 4) == big_endian(type + 4 + length);
}

// Walks the chunks of the file in `bytes` and moves the data of its IDAT chunks together at
// the front, in place; returns that data's length, or 0 when the file is not one for here
// (another kind of PNG, a chunk this reader does not know that a decoder must, a bad checksum,
// a file cut short before IEND).
std::size_t gather_image_data(std::vector<std::uint8_t>& bytes, Header& header) {
  if (std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) return 0;
  std::size_t at = sizeof kSignature;
  std::size_t gathered = 0;
  bool in_data = false;
  bool data_ended = false;
  bool have_header = false;
  while (bytes.size() - at >= 12) {
    const std::uint32_t length = big_endian(&bytes[at]);
    const std::uint8_t* type = &bytes[at + 4];
    if (length > kMaxChunk || bytes.size() - at - 12 < length) return 0;
    const std::uint8_t* data = type + 4;
    const bool is_data = std::memcmp(type, "IDAT", 4) == 0;
    if (!have_header) {
      if (std::memcmp(type, "IHDR", 4) != 0 || !crc_holds(type, length) ||
          !parse_header(data, length, header))
        return 0;
      have_header = true;
    } else if (is_data) {
      if (data_ended || !crc_holds(type, length)) return 0;
      std::memmove(&bytes[gathered], data, length);
      gathered += length;
      in_data = true;
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      return gathered;
    } else if (critical(type) && std::memcmp(type, "PLTE", 4) != 0) {
      return 0;
    }
    data_ended = data_ended || (in_data && !is_data);
    at += std::size_t(length) + 12;
  }
  return 0;
}

int paeth(int left, int above, int above_left) {
  const int pa = std::abs(above - above_left);
  const int pb = std::abs(left - above_left);
  const int pc = std::abs(above + left - 2 * above_left);
  if (pa <= pb && pa <= pc) return left;
  return pb <= pc ? above : above_left;
}

// Undoes one row's filter: `row` holds the filtered bytes and gets the pixels, `above` is the
// row above as undone (zeros above the first). `step` is the bytes of one pixel.
template <int step>
bool unfilter(int filter, std::uint8_t* row, const std::uint8_t* above, std::size_t length) {
  switch (filter) {
    case 0:
      return true;
    case 1:
      for (std::size_t i = step; i < length; ++i) row[i] = std::uint8_t(row[i] + row[i - step]);
      return true;
    case 2:
      for (std::size_t i = 0; i < length; ++i) row[i] = std::uint8_t(row[i] + above[i]);
      return true;
    case 3:
      for (std::size_t i = 0; i < step; ++i) row[i] = std::uint8_t(row[i] + (above[i] >> 1));
      for (std::size_t i = step; i < length; ++i)
        row[i] = std::uint8_t(row[i] + ((row[i - step] + above[i]) >> 1));
      return true;
    case 4:
      for (std::size_t i = 0; i < step; ++i) row[i] = std::uint8_t(row[i] + above[i]);
      for (std::size_t i = step; i < length; ++i)
        row[i] = std::uint8_t(row[i] + paeth(row[i - step], above[i], above[i - step]));
      return true;
    default:
      return false;
  }
}

// Undoes the filters of the inflated rows in `pixels` (a filter byte, then the row) and
// leaves the RGB pixels at the front of the same memory, top row first. Every row is undone
// in one of two row buffers, the other holding the row above: the pixels written out then
// trail behind the filtered bytes still to be read, never over them.
template <int channels>
bool unfilter_rows(std::vector<std::uint8_t>& pixels, const Header& header) {
  const std::size_t length = std::size_t(header.width) * channels;
  const std::size_t rgb_length = std::size_t(header.width) * 3;
  std::vector<std::uint8_t> rows(2 * length, 0);
  std::uint8_t* row = rows.data();
  std::uint8_t* above = rows.data() + length;
  const std::uint8_t* in = pixels.data();
  std::uint8_t* out = pixels.data();
  for (std::uint32_t y = 0; y < header.height; ++y, in += length + 1, out += rgb_length) {
    std::memcpy(row, in + 1, length);
    if (!unfilter<channels>(in[0], row, above, length)) return false;
    if constexpr (channels == 3) {
      std::memcpy(out, row, length);
    } else {
      for (std::uint32_t x = 0; x < header.width; ++x) std::memcpy(out + 3 * x, row + 4 * x, 3);
    }
    std::swap(row, above);
  }
  return true;
}

struct DecompressorFree {
  void operator()(libdeflate_decompressor* decompressor) const {
    libdeflate_free_decompressor(decompressor);
  }
};

bool inflate(const std::vector<std::uint8_t>& compressed, std::size_t length,
             std::vector<std::uint8_t>& out) {
  std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(
      libdeflate_alloc_decompressor());
  // Without a place for the length written, anything but exactly the expected bytes fails.
  return decompressor &&
         libdeflate_zlib_decompress(decompressor.get(), compressed.data(), length, out.data(),
                                    out.size(), nullptr) == LIBDEFLATE_SUCCESS;
}

}  // namespace

bool read_plain_png(const char* path, RgbPicture& picture) {
  Header header;
  if (!read_file(path, picture.file)) return false;
  const std::size_t compressed = gather_image_data(picture.file, header);
  if (compressed == 0) return false;
  const std::size_t filtered =
      (std::size_t(header.width) * header.channels + 1) * std::size_t(header.height);
  if (filtered / kMostInflated > compressed) return false;  // a size its data cannot fill
  picture.pixels.resize(filtered);
  if (!inflate(picture.file, compressed, picture.pixels)) return false;
  const bool undone = header.channels == 3 ? unfilter_rows<3>(picture.pixels, header)
                                           : unfilter_rows<4>(picture.pixels, header);
  if (!undone) return false;
  picture.width = int(header.width);
  picture.height = int(header.height);
  picture.pixels.resize(std::size_t(picture.stride()) * picture.height);
  return true;
}

}  // namespace clickory::mp4
