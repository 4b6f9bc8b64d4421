#pragma once
// Files written whole: the short hidden names our writers use beside a final file while it is
// incomplete, and the words for a save that failed.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace clickory {

// A hidden name of fixed length, ".~ck" + the writer's process id (8 hex digits) + a number
// (6 hex digits) + `extension` (".part" when empty). Far shorter than any name a folder
// refuses, so a final name of the longest legal length still has room beside it.
std::string temporary_file_name(std::uint32_t pid, std::uint32_t number, const std::string& extension = {});

// The writer's process id when `file_name` is one of our temporary names.
std::optional<std::uint32_t> temporary_file_writer(const std::string& file_name);

// A save that failed, worded for the user: "Cannot save {path}: {what is wrong}." It names
// the final file, never a temporary one.
class SaveError : public std::runtime_error {
 public:
  SaveError(const std::filesystem::path& path, std::error_code code);
  std::error_code code() const { return code_; }

 private:
  std::error_code code_;
};

// What is wrong in plain words: the folder is missing or is a file, no permission, the disk
// is full, a folder has the file's name; the system's text otherwise.
std::string save_failure_words(const std::filesystem::path& path, std::error_code code);

// Creates `folder` with its parents for the file `file`; raises SaveError naming the file.
void create_folder_for(const std::filesystem::path& folder, const std::filesystem::path& file);

}  // namespace clickory
