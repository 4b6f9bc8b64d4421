#include "util/sidecar.h"

#include <cstdint>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

namespace clickory::util {
namespace {

namespace fs = std::filesystem;

// A description is a few paragraphs; anything far larger is not one of ours.
constexpr std::uintmax_t MAX_SIDECAR_BYTES = 1024 * 1024;

// Only small regular files: opening a named pipe of that name would wait for a writer
// forever, and a folder of that name is no sidecar.
std::string read_small_file(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return {};
  auto size = fs::file_size(file, ec);
  if (ec || size > MAX_SIDECAR_BYTES) return {};
  std::ifstream in(file, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.good() && !in.eof()) return {};
  return text;
}

}  // namespace

fs::path sidecar_path(const fs::path& image) {
  fs::path path = image;
  return path.replace_extension(".json");
}

std::string parse_sidecar_text(std::string_view json_text) {
  // A parse failure, invalid UTF-8 inside strings included, gives a "discarded" value.
  auto sidecar = nlohmann::json::parse(json_text, nullptr, /*allow_exceptions=*/false);
  if (!sidecar.is_object()) return {};
  auto text = sidecar.find("extracted_text");
  if (text == sidecar.end() || !text->is_string()) return {};
  return text->get<std::string>();
}

std::string read_sidecar_text(const fs::path& image) {
  try {
    return parse_sidecar_text(read_small_file(sidecar_path(image)));
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace clickory::util
