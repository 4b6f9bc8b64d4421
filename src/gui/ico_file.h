#pragma once
// Reading the pictures out of a Windows icon file (.ico), for window systems whose Tk
// cannot take the file itself.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace clickory::gui {

struct IcoPicture {
  int size = 0;                   // width in pixels (icons here are square)
  std::vector<std::uint8_t> png;  // the entry's PNG file bytes
};

// The PNG-coded entries of the icon file, largest first. Entries in the older bitmap coding
// are skipped. Raises std::runtime_error when the file cannot be read or is no icon file.
std::vector<IcoPicture> read_ico_png_entries(const std::filesystem::path& path);

}  // namespace clickory::gui
