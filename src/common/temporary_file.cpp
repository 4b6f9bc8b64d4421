#include "common/temporary_file.h"

#include <cstdio>

namespace clickory {
namespace {

constexpr const char* kPrefix = ".~ck";
constexpr size_t kPidDigits = 8;
constexpr size_t kNumberDigits = 6;

bool all_hex(const std::string& text) {
  return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::string folder_of(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  return folder.empty() ? std::string("the current folder") : "the folder " + folder.string();
}

}  // namespace

std::string temporary_file_name(std::uint32_t pid, std::uint32_t number, const std::string& extension) {
  char digits[kPidDigits + kNumberDigits + 1];
  std::snprintf(digits, sizeof digits, "%08x%06x", static_cast<unsigned>(pid),
                static_cast<unsigned>(number & 0xFFFFFFu));
  return kPrefix + std::string(digits) + (extension.empty() ? ".part" : extension);
}

std::optional<std::uint32_t> temporary_file_writer(const std::string& file_name) {
  const std::string prefix = kPrefix;
  const size_t digits = kPidDigits + kNumberDigits;
  if (file_name.size() <= prefix.size() + digits || !file_name.starts_with(prefix)) return std::nullopt;
  std::string hex = file_name.substr(prefix.size(), digits);
  if (!all_hex(hex) || file_name[prefix.size() + digits] != '.') return std::nullopt;
  return static_cast<std::uint32_t>(std::stoul(hex.substr(0, kPidDigits), nullptr, 16));
}

std::string save_failure_words(const std::filesystem::path& path, std::error_code code) {
  std::error_condition c = code.default_error_condition();
  if (c == std::errc::no_such_file_or_directory) return folder_of(path) + " does not exist";
  if (c == std::errc::not_a_directory) return folder_of(path) + " is not a folder";
  if (c == std::errc::permission_denied || c == std::errc::operation_not_permitted)
    return "you have no permission to write in " + folder_of(path);
  if (c == std::errc::read_only_file_system) return folder_of(path) + " is on a read-only disk";
  if (c == std::errc::no_space_on_device || c == std::errc::file_too_large) return "the disk is full";
  if (c == std::errc::is_a_directory) return "a folder of that name is in the way";
  if (c == std::errc::filename_too_long) return "the name is too long";
  return code.message();
}

void create_folder_for(const std::filesystem::path& folder, const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!ec && !std::filesystem::is_directory(folder, ec)) ec = std::make_error_code(std::errc::not_a_directory);
  if (ec) throw SaveError(file, ec);
}

SaveError::SaveError(const std::filesystem::path& path, std::error_code code)
    : std::runtime_error("Cannot save " + path.string() + ": " + save_failure_words(path, code) + "."),
      code_(code) {}

}  // namespace clickory
