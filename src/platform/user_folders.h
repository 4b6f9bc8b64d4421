#pragma once
// Well-known folders of the user.

#include <filesystem>
#include <optional>

namespace clickory::platform {

// The user's home folder as the system names it (Windows: USERPROFILE, then HOME; elsewhere
// HOME), or nothing when it cannot be determined.
std::optional<std::filesystem::path> home_directory();

// home/Documents/Clickory/<leaf>, or nothing without a home folder.
std::optional<std::filesystem::path> documents_clickory_folder(const std::filesystem::path& leaf);

}  // namespace clickory::platform
