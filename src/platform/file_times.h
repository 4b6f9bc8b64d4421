#pragma once
// File times the standard library does not offer: the creation time and copying times.

#include <filesystem>
#include <optional>

namespace clickory::platform {

// Seconds since the epoch at which the file was created: its birth time where the file
// system records one, otherwise the time of its last status change. Nothing when the file
// cannot be examined.
std::optional<double> file_creation_time(const std::filesystem::path& path);

// Gives `to` the access and modification times of `from`; raises filesystem_error.
void copy_file_times(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace clickory::platform
