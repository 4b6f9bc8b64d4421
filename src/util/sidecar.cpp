#include "util/sidecar.h"

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

namespace clickory::util {

std::string read_sidecar_text(const std::filesystem::path& image) {
  std::filesystem::path sidecar = image;
  sidecar.replace_extension(".json");
  std::ifstream in(sidecar, std::ios::binary);
  if (!in) return "";
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return "";
  auto parsed = nlohmann::json::parse(bytes, nullptr, false);
  if (!parsed.is_object()) return "";
  auto text = parsed.find("extracted_text");
  if (text == parsed.end() || !text->is_string()) return "";
  return text->get<std::string>();
}

}  // namespace clickory::util
