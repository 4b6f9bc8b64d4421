#include "util/image_list.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <numeric>
#include <set>
#include <string>
#include <tuple>

#include "common/console.h"
#include "common/utf8_path.h"
#include "platform/file_times.h"

namespace clickory::util {
namespace {

constexpr std::string_view kShotPrefix = "screenshot_";
// "YYYYmmdd_HHMMSS_ffffff": where the digits and the underscores stand.
constexpr std::string_view kTimePattern = "dddddddd_dddddd_dddddd";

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

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool matches_pattern(std::string_view text) {
  if (text.size() < kTimePattern.size()) return false;
  for (std::size_t i = 0; i < kTimePattern.size(); ++i)
    if (kTimePattern[i] == 'd' ? !is_digit(text[i]) : text[i] != kTimePattern[i]) return false;
  return text.size() == kTimePattern.size() || !is_digit(text[kTimePattern.size()]);
}

int number_at(std::string_view text, std::size_t at, std::size_t digits) {
  int value = 0;
  for (std::size_t i = at; i < at + digits; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

bool is_real_moment(std::string_view time) {
  int year = number_at(time, 0, 4), month = number_at(time, 4, 2), day = number_at(time, 6, 2);
  int hour = number_at(time, 9, 2), minute = number_at(time, 11, 2), second = number_at(time, 13, 2);
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return false;
  return hour < 24 && minute < 60 && second < 60;
}

// A name is told of once a run: an export lists its folder more than once.
bool first_mention(const std::filesystem::path& file) {
  static std::mutex mutex;
  static std::set<std::filesystem::path> mentioned;
  std::lock_guard lock(mutex);
  return mentioned.insert(file).second;
}

}  // namespace

bool has_image_extension(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return std::find(IMG_EXTS.begin(), IMG_EXTS.end(), ext) != IMG_EXTS.end();
}

NameTime capture_time_in_name(const std::filesystem::path& file) {
  std::string stem = utf8_of(file.stem());
  if (!stem.starts_with(kShotPrefix)) return {};
  std::string_view rest = std::string_view(stem).substr(kShotPrefix.size());
  if (!matches_pattern(rest)) return {};
  std::string time(rest.substr(0, kTimePattern.size()));
  if (!is_real_moment(time)) return {NameTime::Kind::not_a_date, time};
  return {NameTime::Kind::time, time};
}

std::vector<std::size_t> capture_order(const std::vector<std::filesystem::path>& files,
                                       const std::function<bool(std::size_t, std::size_t)>& rest_before) {
  std::vector<NameTime> times;
  std::vector<std::string> stems, names;
  for (const auto& file : files) {
    times.push_back(capture_time_in_name(file));
    stems.push_back(utf8_of(file.stem()));
    names.push_back(utf8_of(file.filename()));
    if (times.back().kind == NameTime::Kind::not_a_date && first_mention(file))
      console::line("[WARN] " + names.back() + ": the time in its name is no real date, so it is placed by its "
                    "file times after the shots in capture order");
  }
  auto timed = [&](std::size_t i) { return times[i].kind == NameTime::Kind::time; };
  std::vector<std::size_t> order(files.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (timed(a) != timed(b)) return timed(a);
    if (!timed(a)) return rest_before(a, b);
    // The stem first, so that a copy's "screenshot_… (2).png" follows its original.
    return std::tie(times[a].time, stems[a], names[a]) < std::tie(times[b].time, stems[b], names[b]);
  });
  return order;
}

std::vector<std::filesystem::path> list_images_sorted(const std::filesystem::path& folder,
                                                      std::optional<int> limit) {
  std::vector<ListedImage> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (auto image = examine(entry)) found.push_back(std::move(*image));
  std::vector<std::filesystem::path> files;
  for (const ListedImage& image : found) files.push_back(image.path);
  std::vector<std::size_t> order =
      capture_order(files, [&](std::size_t a, std::size_t b) { return found[a].key() < found[b].key(); });
  size_t keep = order.size();
  if (limit) keep = std::min(keep, static_cast<size_t>(std::max(*limit, 0)));
  std::vector<std::filesystem::path> paths;
  for (size_t i = 0; i < keep; ++i) paths.push_back(std::move(files[order[i]]));
  return paths;
}

}  // namespace clickory::util
