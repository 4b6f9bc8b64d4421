#pragma once
// Paths from and to the UTF-8 text the program keeps them in (records, settings, the
// command line). A std::string given to std::filesystem::path is read in the system's legacy
// code page on Windows, which cannot hold every name; these read and write UTF-8 everywhere.

#include <filesystem>
#include <string>
#include <string_view>

namespace clickory {

inline std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8_of(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace clickory
