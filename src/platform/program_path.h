#pragma once
// Where the running program lies on disk.

#include <filesystem>
#include <optional>

namespace clickory::platform {

// The directory of the running program's executable (links resolved), or nothing when the
// system cannot tell.
std::optional<std::filesystem::path> program_directory();

}  // namespace clickory::platform
