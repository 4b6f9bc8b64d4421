#include "util/image_list.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <tuple>

#include "platform/file_times.h"

namespace clickory::util {
namespace {

struct ListedImage {
  double created;
  std::filesystem::file_time_type modified;
  std::string name;
  std::filesystem::path path;

  auto key() const { return std::tie(created, modified, name); }
};

std::optional<ListedImage> examine(const std::filesystem::directory_entry& entry) {
  std::error_code ec;
  if (!entry.is_regular_file(ec) || !has_image_extension(entry.path())) return std::nullopt;
  auto created = platform::file_creation_time(entry.path());
  auto modified = std::filesystem::last_write_time(entry.path(), ec);
  if (!created || ec) return std::nullopt;  // gone since the folder was read
  return ListedImage{*created, modified, entry.path().filename().string(), entry.path()};
}

}  // namespace

bool has_image_extension(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return std::find(IMG_EXTS.begin(), IMG_EXTS.end(), ext) != IMG_EXTS.end();
}

std::vector<std::filesystem::path> list_images_sorted(const std::filesystem::path& folder,
                                                      std::optional<int> limit) {
  std::vector<ListedImage> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (auto image = examine(entry)) found.push_back(std::move(*image));
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.key() < b.key(); });
  size_t keep = found.size();
  if (limit) keep = std::min(keep, static_cast<size_t>(std::max(*limit, 0)));
  std::vector<std::filesystem::path> paths;
  for (size_t i = 0; i < keep; ++i) paths.push_back(std::move(found[i].path));
  return paths;
}

}  // namespace clickory::util
