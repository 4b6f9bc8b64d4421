#include "launcher/ui_config.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>

#include "common/console.h"
#include "launcher/resources.h"

namespace clickory::launcher {
namespace {

namespace fs = std::filesystem;

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string read_text(const fs::path& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec))
    throw std::runtime_error("cannot read '" + path.string() + "': is a directory");
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read '" + path.string() +
                             "': " + std::generic_category().message(errno));
  }
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw std::runtime_error("cannot read '" + path.string() + "'");
  return text;
}

std::string ui_framework_of(const std::string& text) {
  auto config = nlohmann::json::parse(text);
  if (!config.is_object()) throw std::runtime_error("the top-level value is not a JSON object");
  auto member = config.find("ui_framework");
  // A member that is there but not text counts as missing.
  if (member == config.end() || !member->is_string()) return DEFAULT_UI_NAME;
  return member->get<std::string>();
}

}  // namespace

std::string load_ui_config() {
  fs::path path = get_resource_path("ui_config.json");
  std::error_code ec;
  if (!fs::exists(path, ec)) return DEFAULT_UI_NAME;
  try {
    return ui_framework_of(read_text(path));
  } catch (const std::exception& e) {
    console::line(std::string("Warning: Could not load UI config: ") + e.what());
    return DEFAULT_UI_NAME;
  }
}

bool is_modern_ui(const std::string& name) { return lower(name) == MODERN_UI_NAME; }

}  // namespace clickory::launcher
