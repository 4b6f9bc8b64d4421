#include "util/sidecar.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include <nlohmann/json.hpp>

namespace clickory::util {
namespace {

// A description is a few paragraphs; anything far larger is not one of ours.
constexpr std::uintmax_t MAX_SIDECAR_BYTES = 1024 * 1024;

std::string read_small_file(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return {};
  auto size = std::filesystem::file_size(file, ec);
  if (ec || size > MAX_SIDECAR_BYTES) return {};
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string read_sidecar_text(const std::filesystem::path& image) {
  std::string content = read_small_file(std::filesystem::path(image).replace_extension(".json"));
  if (content.empty()) return {};
  // The parser rejects invalid UTF-8 inside strings, so such a file gives no text either.
  nlohmann::json doc = nlohmann::json::parse(content, nullptr, false);
  if (!doc.is_object()) return {};
  auto member = doc.find("extracted_text");
  if (member == doc.end() || !member->is_string()) return {};
  return member->get<std::string>();
}

}  // namespace clickory::util
