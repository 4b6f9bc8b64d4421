#include "util/sidecar.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>

#include "common/console.h"
#include "common/temporary_file.h"
#include "platform/new_file.h"

namespace clickory::util {
namespace {

namespace fs = std::filesystem;

constexpr const char* TEXT_MEMBER = "extracted_text";
constexpr const char* EDITED_MEMBER = "edited";

// A description is a few paragraphs; anything far larger is not one of ours.
constexpr std::uintmax_t MAX_SIDECAR_BYTES = 1024 * 1024;

// The whole content of a small regular file; nothing for anything else. Only small regular
// files are opened: a named pipe of that name would wait for a writer forever, and a folder
// of that name is no sidecar.
std::optional<std::string> read_small_file(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  auto size = fs::file_size(file, ec);
  if (ec || size > MAX_SIDECAR_BYTES) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.good() && !in.eof()) return std::nullopt;
  return text;
}

// What stands in the sidecar now, for an update: empty when there is none, and a refusal for
// anything that is there but cannot be read as ours, so that it is never overwritten.
std::string current_content(const fs::path& file) {
  std::error_code ec;
  auto status = fs::symlink_status(file, ec);
  if (status.type() == fs::file_type::not_found) return {};
  if (auto text = read_small_file(file)) return *text;
  throw std::runtime_error("Cannot save " + file.string() +
                           ": something else of that name is in the way.");
}

void remove_sidecar(const fs::path& file) {
  std::error_code ec;
  fs::remove(file, ec);
  if (ec) throw SaveError(file, ec);
}

// Puts what `update` makes of the current content in the sidecar's place, in one step; an
// update that leaves nothing removes the file.
void replace_sidecar(
    const fs::path& image,
    const std::function<std::optional<std::string>(std::string_view existing)>& update) {
  const fs::path file = sidecar_path(image);
  std::optional<std::string> content;
  const std::string existing = current_content(file);
  try {
    content = update(existing);
  } catch (const std::invalid_argument& e) {
    throw std::runtime_error("Cannot save " + file.string() + ": " + e.what() + ".");
  }
  if (!content) {
    remove_sidecar(file);
    return;
  }
  platform::NewFile out(file);
  out.write(content->data(), content->size());
  out.commit();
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
  auto text = sidecar.find(TEXT_MEMBER);
  if (text == sidecar.end() || !text->is_string()) return {};
  return text->get<std::string>();
}

std::string read_sidecar_text(const fs::path& image) {
  try {
    return parse_sidecar_text(read_small_file(sidecar_path(image)).value_or(""));
  } catch (const std::exception&) {
    return {};
  }
}

std::optional<std::string> updated_sidecar(std::string_view existing, std::string_view text) {
  auto sidecar = nlohmann::json::object();
  if (existing.find_first_not_of(" \t\r\n") != std::string_view::npos) {
    sidecar = nlohmann::json::parse(existing, nullptr, /*allow_exceptions=*/false);
    if (!sidecar.is_object())
      throw std::invalid_argument("it holds something other than a description");
  }
  if (text.empty()) {
    sidecar.erase(TEXT_MEMBER);
  } else {
    sidecar[TEXT_MEMBER] = std::string(text);
  }
  if (sidecar.empty()) return std::nullopt;
  // Text that is no valid UTF-8 is stored with replacement characters rather than refused.
  return sidecar.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

void write_sidecar_text(const fs::path& image, std::string_view text) {
  replace_sidecar(image,
                  [&](std::string_view existing) { return updated_sidecar(existing, text); });
}

std::optional<bool> parse_sidecar_edited(std::string_view json_text) {
  auto sidecar = nlohmann::json::parse(json_text, nullptr, /*allow_exceptions=*/false);
  if (!sidecar.is_object()) return false;
  auto edited = sidecar.find(EDITED_MEMBER);
  if (edited == sidecar.end()) return false;
  if (!edited->is_boolean()) return std::nullopt;
  return edited->get<bool>();
}

bool read_sidecar_edited(const fs::path& image) {
  std::optional<bool> edited;
  try {
    edited = parse_sidecar_edited(read_small_file(sidecar_path(image)).value_or(""));
  } catch (const std::exception&) {
    return false;
  }
  if (edited) return *edited;
  console::line("[WARN] The sidecar of " + console::printable(image.filename().string()) +
                " has an \"edited\" that is neither true nor false; its description counts as "
                "not edited");
  return false;
}

std::optional<std::string> updated_sidecar_description(std::string_view existing,
                                                       std::string_view text, bool edited) {
  std::optional<std::string> content = updated_sidecar(existing, text);
  if (!edited) return content;
  // updated_sidecar's output is always one of our objects, so it parses back.
  auto sidecar = content ? nlohmann::json::parse(*content) : nlohmann::json::object();
  sidecar[EDITED_MEMBER] = true;
  return sidecar.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

void write_sidecar_description(const fs::path& image, std::string_view text, bool edited) {
  replace_sidecar(image, [&](std::string_view existing) {
    return updated_sidecar_description(existing, text, edited);
  });
}

}  // namespace clickory::util

namespace clickory::util {
namespace {

constexpr const char* STEP_MARKERS_MEMBER = "step_markers";

nlohmann::json sidecar_object(std::string_view json_text) {
  if (json_text.find_first_not_of(" \t\r\n") == std::string_view::npos)
    return nlohmann::json::object();
  auto sidecar = nlohmann::json::parse(json_text, nullptr, /*allow_exceptions=*/false);
  if (!sidecar.is_object()) throw std::invalid_argument("it holds no JSON object");
  return sidecar;
}

}  // namespace

std::vector<int> parse_step_markers(std::string_view json_text) {
  const auto sidecar = sidecar_object(json_text);
  auto member = sidecar.find(STEP_MARKERS_MEMBER);
  if (member == sidecar.end()) return {};
  if (!member->is_array()) throw std::invalid_argument("its step markers are no list");
  std::vector<int> numbers;
  for (const auto& number : *member) {
    if (!number.is_number_integer())
      throw std::invalid_argument("its step markers are no whole numbers");
    const auto value = number.get<long long>();
    if (value < 0 || value > std::numeric_limits<int>::max())
      throw std::invalid_argument("a step marker is out of range");
    numbers.push_back(static_cast<int>(value));
  }
  return numbers;
}

std::vector<int> read_step_markers(const fs::path& image) {
  const fs::path file = sidecar_path(image);
  std::error_code ec;
  if (fs::symlink_status(file, ec).type() == fs::file_type::not_found) return {};
  const auto text = read_small_file(file);
  if (!text)
    throw std::runtime_error("Cannot read " + file.string() + ": it is no small regular file.");
  try {
    return parse_step_markers(*text);
  } catch (const std::invalid_argument& e) {
    throw std::runtime_error("Cannot read the step markers of " + file.string() + ": " + e.what() +
                             ".");
  }
}

std::string updated_step_markers(std::string_view existing, const std::vector<int>& numbers) {
  auto sidecar = sidecar_object(existing);
  sidecar[STEP_MARKERS_MEMBER] = numbers;
  return sidecar.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

void write_step_markers(const fs::path& image, const std::vector<int>& numbers) {
  const fs::path file = sidecar_path(image);
  std::string content;
  try {
    content = updated_step_markers(current_content(file), numbers);
  } catch (const std::invalid_argument& e) {
    throw std::runtime_error("Cannot save " + file.string() + ": " + e.what() + ".");
  }
  platform::NewFile out(file);
  out.write(content.data(), content.size());
  out.commit();
}

}  // namespace clickory::util
