#include "util/sidecar.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>

namespace clickory::util {

namespace {

// The file's bytes, or nothing when it cannot be read (a folder of that name included).
std::optional<std::string> file_bytes(const std::filesystem::path& path) {
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::string read_sidecar_text(const std::filesystem::path& image) {
  std::filesystem::path sidecar = image;
  sidecar.replace_extension(".json");
  std::optional<std::string> bytes = file_bytes(sidecar);
  if (!bytes) return "";
  auto parsed = nlohmann::json::parse(*bytes, nullptr, false);
  if (!parsed.is_object()) return "";
  auto text = parsed.find("extracted_text");
  if (text == parsed.end() || !text->is_string()) return "";
  return text->get<std::string>();
}

}  // namespace clickory::util
