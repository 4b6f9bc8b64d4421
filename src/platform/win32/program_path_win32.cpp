#include <windows.h>

#include <string>

#include "platform/program_path.h"

namespace clickory::platform {

std::optional<std::filesystem::path> program_directory() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(path.size());
    const DWORD copied = GetModuleFileNameW(nullptr, path.data(), size);
    if (copied == 0) return std::nullopt;
    if (copied < size) {
      path.resize(copied);
      return std::filesystem::path(path).parent_path();
    }
    if (path.size() >= 32768) return std::nullopt;  // longer than any Windows path
    path.resize(path.size() * 2);
  }
}

}  // namespace clickory::platform
