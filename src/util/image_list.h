#pragma once
// The images of a capture directory in the order they were taken.

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace clickory::util {

// The extensions (compared lower-cased) of the files the summaries read.
inline constexpr std::array<std::string_view, 5> IMG_EXTS = {".bmp", ".jpg", ".png", ".jpeg", ".webp"};

// Whether the file name's extension, lower-cased, is one of IMG_EXTS.
bool has_image_extension(const std::filesystem::path& path);

// The files directly in `folder` with an image extension, sorted by creation time, then
// modification time, then name. With a `limit`, only the first `limit` remain (none when it
// is 0 or less). Raises filesystem_error when the folder cannot be read.
std::vector<std::filesystem::path> list_images_sorted(const std::filesystem::path& folder,
                                                      std::optional<int> limit = std::nullopt);

}  // namespace clickory::util
