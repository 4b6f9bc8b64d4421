#include "tracker/capture_folder.h"

#include "common/temporary_file.h"
#include "common/utf8_path.h"
#include "platform/new_file.h"
#include "platform/user_folders.h"
#include "tracker/screenshot.h"

namespace clickory::tracker {
namespace {

namespace fs = std::filesystem;

std::string trim(const std::string& text) {
  const char* space = " \t\n\r\f\v";
  auto first = text.find_first_not_of(space);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// "~" or "~/rest"; "~user" is left as typed.
bool starts_at_home(const std::string& text) { return text == "~" || text.starts_with("~/"); }

}  // namespace

fs::path capture_folder_from_field(const std::string& text) {
  std::string folder = trim(text);
  if (folder.empty()) return default_capture_directory();
  // Only where "/" separates folders: on Windows "~" is an ordinary name.
  if (fs::path::preferred_separator == '/' && starts_at_home(folder)) {
    if (auto home = platform::home_directory()) {
      std::string rest = folder.substr(1);
      while (rest.starts_with('/')) rest.erase(0, 1);
      return rest.empty() ? *home : *home / path_from_utf8(rest);
    }
  }
  return path_from_utf8(folder);
}

std::string capture_folder_failure_words(const fs::path& folder, std::error_code code) {
  std::error_code ignored;
  if (fs::exists(folder, ignored) && !fs::is_directory(folder, ignored))
    return "It is a file, not a folder.";
  std::error_condition c = code.default_error_condition();
  if (c == std::errc::not_a_directory || c == std::errc::file_exists)
    return "A part of the path is a file, not a folder.";
  if (c == std::errc::permission_denied || c == std::errc::operation_not_permitted)
    return "You are not allowed to create or change files there.";
  if (c == std::errc::read_only_file_system) return "The drive it is on can only be read.";
  if (c == std::errc::no_space_on_device) return "The drive is full.";
  if (c == std::errc::filename_too_long) return "The path is too long.";
  if (c == std::errc::no_such_file_or_directory) return "The system does not allow a folder there.";
  if (c == std::errc::invalid_argument) return "The name is not allowed for a folder.";
  return "It cannot be created or written.";
}

CaptureFolderError::CaptureFolderError(const fs::path& folder, const std::string& reason,
                                       std::error_code code)
    : std::runtime_error("Screenshots cannot be saved in this folder:\n" + utf8_of(folder) +
                         "\n\n" + reason + "\n\n(The system says: " + code.message() + ")"),
      folder_(utf8_of(folder)),
      reason_(reason),
      system_words_(code.message()) {}

std::string CaptureFolderError::summary() const {
  return folder_ + ": " + reason_ + " (" + system_words_ + ")";
}

void make_capture_folder_ready(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!ec && !fs::is_directory(folder, ec)) ec = std::make_error_code(std::errc::not_a_directory);
  if (!ec) {
    try {
      // Never committed: the file is gone again when the check ends.
      platform::NewFile probe(folder / ".clickory-write-check.png");
      probe.write("", 0);
    } catch (const SaveError& e) {
      ec = e.code();
    }
  }
  if (ec) throw CaptureFolderError(folder, capture_folder_failure_words(folder, ec), ec);
}

}  // namespace clickory::tracker
