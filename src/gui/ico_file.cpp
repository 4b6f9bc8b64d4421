#include "gui/ico_file.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace clickory::gui {
namespace {

constexpr std::uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::uint32_t le(const std::vector<std::uint8_t>& b, size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

std::vector<std::uint8_t> read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::vector<IcoPicture> read_ico_png_entries(const std::filesystem::path& path) {
  auto bytes = read_all(path);
  if (bytes.size() < 6 || le(bytes, 0, 2) != 0 || le(bytes, 2, 2) != 1)
    throw std::runtime_error(path.string() + " is not an icon file");
  size_t count = le(bytes, 4, 2);
  if (bytes.size() < 6 + 16 * count) throw std::runtime_error(path.string() + " is cut short");
  std::vector<IcoPicture> pictures;
  for (size_t i = 0; i < count; ++i) {
    size_t entry = 6 + 16 * i;
    size_t length = le(bytes, entry + 8, 4), offset = le(bytes, entry + 12, 4);
    if (length < sizeof PNG_SIGNATURE || offset > bytes.size() || length > bytes.size() - offset)
      continue;
    if (std::memcmp(bytes.data() + offset, PNG_SIGNATURE, sizeof PNG_SIGNATURE) != 0) continue;
    int size = bytes[entry] == 0 ? 256 : bytes[entry];  // 0 stands for 256
    pictures.push_back({size, {bytes.begin() + offset, bytes.begin() + offset + length}});
  }
  std::sort(pictures.begin(), pictures.end(), [](auto& a, auto& b) { return a.size > b.size; });
  return pictures;
}

}  // namespace clickory::gui
