#pragma once
// The images of a capture directory in the order they were taken.

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clickory::util {

// The extensions (compared lower-cased) of the files the summaries read.
inline constexpr std::array<std::string_view, 5> IMG_EXTS = {".bmp", ".jpg", ".png", ".jpeg", ".webp"};

// Whether the file name's extension, lower-cased, is one of IMG_EXTS.
bool has_image_extension(const std::filesystem::path& path);

// What a file's name says about when it was taken.
struct NameTime {
  enum class Kind { none, time, not_a_date };
  Kind kind = Kind::none;
  // "YYYYmmdd_HHMMSS_ffffff" as written: fixed-width digits, so text order is time order.
  std::string time;
};

// The capture time in a shot's name: "screenshot_YYYYmmdd_HHMMSS_ffffff" at the start of
// its stem, followed by nothing or by a character other than a digit (a copy's " (2)").
// `not_a_date` when the digits are there but name no real moment (a 13th month, a 25th hour).
NameTime capture_time_in_name(const std::filesystem::path& file);

// The positions of `files` in capture order: the shots whose names carry their capture
// time first, by that time and then by name (its stem first, so a copy's " (2)" follows its
// original), so a copied, zipped or synced folder keeps its order; then the others in the
// order of `rest_before` (the caller's own keys, given positions in `files`), each set
// stable. A name whose time is no real date is ordered with the others and named on the
// console, once a run.
std::vector<std::size_t> capture_order(const std::vector<std::filesystem::path>& files,
                                       const std::function<bool(std::size_t, std::size_t)>& rest_before);

// The files directly in `folder` with an image extension in capture order, the ones whose
// names carry no capture time by creation time, then modification time, then name. With a
// `limit`, only the first `limit` remain (none when it is 0 or less). Raises
// filesystem_error when the folder cannot be read.
std::vector<std::filesystem::path> list_images_sorted(const std::filesystem::path& folder,
                                                      std::optional<int> limit = std::nullopt);

}  // namespace clickory::util
