#pragma once
// The capture folder as the user types it into a main window, and whether shots can be
// saved there, in words the user understands.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace clickory::tracker {

// The folder that a capture-folder field's text names: surrounding blanks dropped; empty
// text is the default folder (the one shown at start-up); where paths are written with "/",
// "~" and "~/..." start in the home folder. A relative path counts from the working folder.
std::filesystem::path capture_folder_from_field(const std::string& text);

// A capture folder that cannot take shots. what() is the whole text for a box: what failed,
// which folder, why in plain words, and the system's own words last.
class CaptureFolderError : public std::runtime_error {
 public:
  CaptureFolderError(const std::filesystem::path& folder, const std::string& reason,
                     std::error_code code);
  const std::string& reason() const { return reason_; }  // "It is a file, not a folder."
  const std::string& system_words() const { return system_words_; }
  // One console line's worth: "{folder}: {reason} ({system words})".
  std::string summary() const;

 private:
  std::string folder_, reason_, system_words_;
};

// The reason, in plain words, why `folder` could not be made or written (`code` from the
// failing call).
std::string capture_folder_failure_words(const std::filesystem::path& folder, std::error_code code);

// Creates the folder where it is missing and makes sure a file can be written in it; raises
// CaptureFolderError otherwise. Leaves no file behind.
void make_capture_folder_ready(const std::filesystem::path& folder);

}  // namespace clickory::tracker
