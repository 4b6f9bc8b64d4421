#include "util/sidecar.h"

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

namespace clickory::util {

namespace fs = std::filesystem;

fs::path sidecar_path(const fs::path& image) {
  fs::path path = image;
  return path.replace_extension(".json");
}

std::string read_sidecar_text(std::string_view json_text) {
  auto sidecar = nlohmann::json::parse(json_text, nullptr, /*allow_exceptions=*/false);
  if (!sidecar.is_object()) return {};  // a parse failure gives a "discarded" value
  auto text = sidecar.find("extracted_text");
  if (text == sidecar.end() || !text->is_string()) return {};
  return text->get<std::string>();
}

std::string load_sidecar_text(const fs::path& image) {
  fs::path path = sidecar_path(image);
  std::error_code ec;
  // Only regular files: opening a named pipe of that name would wait for a writer forever.
  if (!fs::is_regular_file(path, ec)) return {};
  std::ifstream in(path, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.good() && !in.eof()) return {};
  return read_sidecar_text(text);
}

}  // namespace clickory::util
