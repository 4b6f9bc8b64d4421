#include "common/time_format.h"

#include <array>
#include <cstdio>
#include <ctime>

namespace clickory {
namespace {

std::tm local_tm(std::time_t secs) {
  std::tm out{};
#ifdef _WIN32
  localtime_s(&out, &secs);
#else
  localtime_r(&secs, &out);
#endif
  return out;
}

}  // namespace

std::string format_local_time(WallTime t, const std::string& pattern) {
  using namespace std::chrono;
  auto since = t.time_since_epoch();
  auto secs = floor<seconds>(since);
  long micros = static_cast<long>(duration_cast<microseconds>(since - secs).count());
  std::array<char, 24> micro_text{};
  std::snprintf(micro_text.data(), micro_text.size(), "%06ld", micros);

  std::string expanded;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'f') {
      expanded += micro_text.data();
      ++i;
    } else if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '%') {
      expanded += "%%";
      ++i;
    } else {
      expanded += pattern[i];
    }
  }
  std::tm tm = local_tm(static_cast<std::time_t>(secs.count()));
  std::array<char, 256> buf{};
  size_t n = std::strftime(buf.data(), buf.size(), expanded.c_str(), &tm);
  return std::string(buf.data(), n);
}

std::string screenshot_file_name(WallTime t) {
  return "screenshot_" + format_local_time(t, "%Y%m%d_%H%M%S_%f") + ".png";
}

std::string export_timestamp(WallTime t) { return format_local_time(t, "%Y%m%d_%H%M%S"); }

}  // namespace clickory
