#pragma once
// Well-known folders of the user.

#include <filesystem>
#include <optional>

namespace clickory {

// The user's home folder, or nothing when it cannot be determined.
std::optional<std::filesystem::path> home_directory();

// home/Documents/Clickory/<leaf>, or nothing without a home folder.
std::optional<std::filesystem::path> documents_clickory_folder(const std::filesystem::path& leaf);

}  // namespace clickory
