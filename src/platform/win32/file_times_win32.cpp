#include <windows.h>

#include <system_error>

#include "platform/file_times.h"
#include "platform/win32/win32_handles.h"

namespace clickory::platform {
namespace {

// FILETIME counts 100 ns steps since 1601-01-01; the epoch is 11644473600 s later.
double seconds_since_epoch(const FILETIME& ft) {
  const ULONGLONG ticks = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return static_cast<double>(static_cast<long long>(ticks) - 116444736000000000LL) / 1e7;
}

[[noreturn]] void fail(const char* what, const std::filesystem::path& path) {
  throw std::filesystem::filesystem_error(
      what, path, std::error_code(static_cast<int>(GetLastError()), std::system_category()));
}

}  // namespace

std::optional<double> file_creation_time(const std::filesystem::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  return seconds_since_epoch(data.ftCreationTime);
}

void copy_file_times(const std::filesystem::path& from, const std::filesystem::path& to) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(from.c_str(), GetFileExInfoStandard, &data)) {
    fail("cannot read file times", from);
  }
  // Backup semantics let the same call open a directory as well as a file.
  win32::KernelHandle target(CreateFileW(to.c_str(), FILE_WRITE_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                         nullptr));
  if (target.get() == INVALID_HANDLE_VALUE) {
    fail("cannot set file times", to);
  }
  if (!SetFileTime(target.get(), nullptr, &data.ftLastAccessTime, &data.ftLastWriteTime)) {
    fail("cannot set file times", to);
  }
}

}  // namespace clickory::platform
