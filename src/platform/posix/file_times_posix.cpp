#include "platform/file_times.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace clickory::platform {
namespace {

double seconds_of(std::int64_t sec, std::uint32_t nsec) {
  return static_cast<double>(sec) + static_cast<double>(nsec) / 1e9;
}

}  // namespace

std::optional<double> file_creation_time(const std::filesystem::path& path) {
  struct statx sx{};
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_CTIME, &sx) != 0) return std::nullopt;
  // Many file systems (tmpfs, older ext) keep no birth time; the status-change time stands in.
  if (sx.stx_mask & STATX_BTIME) return seconds_of(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
  return seconds_of(sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec);
}

void copy_file_times(const std::filesystem::path& from, const std::filesystem::path& to) {
  struct stat st{};
  if (stat(from.c_str(), &st) != 0)
    throw std::filesystem::filesystem_error("cannot read file times", from,
                                            std::error_code(errno, std::generic_category()));
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (utimensat(AT_FDCWD, to.c_str(), times, 0) != 0)
    throw std::filesystem::filesystem_error("cannot set file times", to,
                                            std::error_code(errno, std::generic_category()));
}

}  // namespace clickory::platform
