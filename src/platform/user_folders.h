#pragma once
// Well-known folders of the user.

#include <filesystem>
#include <optional>

namespace clickory::platform {

// The user's home folder as the system names it (Windows: USERPROFILE, then HOME; elsewhere
// HOME), or nothing when it cannot be determined.
std::optional<std::filesystem::path> home_directory();

// The path an environment variable (named in ASCII) holds, or nothing when it is unset or
// empty. On Windows it comes from the wide environment: the narrow one is in the legacy code
// page, which cannot hold every folder's name.
std::optional<std::filesystem::path> environment_path(const char* name);

// home/Documents/Clickory/<leaf>, or nothing without a home folder.
std::optional<std::filesystem::path> documents_clickory_folder(const std::filesystem::path& leaf);

}  // namespace clickory::platform
