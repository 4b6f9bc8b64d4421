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

// A setting file is small; anything larger is no configuration of ours.
constexpr std::uintmax_t kMaxConfigBytes = 1024 * 1024;

// Only a regular file: a FIFO would block start-up and a device would never end.
std::string read_text(const fs::path& path) {
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  if (fs::is_directory(status))
    throw std::runtime_error("cannot read '" + path.string() + "': is a directory");
  if (!fs::is_regular_file(status))
    throw std::runtime_error("cannot read '" + path.string() + "': is not a regular file");
  std::uintmax_t size = fs::file_size(path, ec);
  if (!ec && size > kMaxConfigBytes)
    throw std::runtime_error("cannot read '" + path.string() + "': larger than 1 MiB");
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read '" + path.string() +
                             "': " + std::generic_category().message(errno));
  }
  std::string text(kMaxConfigBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));  // it may have grown since
  if (in.bad()) throw std::runtime_error("cannot read '" + path.string() + "'");
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kMaxConfigBytes)
    throw std::runtime_error("cannot read '" + path.string() + "': larger than 1 MiB");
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
    console::line("Warning: Could not load UI config: " + console::printable(e.what(), 400));
    return DEFAULT_UI_NAME;
  }
}

bool load_step_captions() {
  fs::path path = get_resource_path("ui_config.json");
  std::error_code ec;
  if (!fs::exists(path, ec)) return true;
  try {
    auto config = nlohmann::json::parse(read_text(path));
    auto member = config.is_object() ? config.find("step_captions") : config.end();
    return !(config.is_object() && member != config.end() && member->is_boolean() && !member->get<bool>());
  } catch (const std::exception&) {
    return true;
  }
}

bool is_modern_ui(const std::string& name) { return lower(name) == MODERN_UI_NAME; }

}  // namespace clickory::launcher
