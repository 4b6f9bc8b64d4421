#pragma once
// Small helpers shared by the fuzz targets.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace clickory::fuzz {

// Sends console lines nowhere, so a long fuzz run does not fill the terminal.
void quiet_console();

// A folder of this process's own, removed at exit.
const std::filesystem::path& scratch_dir();

// Writes `bytes` to `path`, replacing it; aborts when that fails (a broken harness).
void write_file(const std::filesystem::path& path, std::string_view bytes);

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace clickory::fuzz
