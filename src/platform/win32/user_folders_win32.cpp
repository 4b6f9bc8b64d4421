#include "platform/user_folders.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace clickory::platform {

// The wide environment: the narrow one is in the legacy code page, which cannot hold every name.
std::optional<std::filesystem::path> environment_path(const char* name) {
  const std::wstring wide_name(name, name + std::strlen(name));
  const wchar_t* value = _wgetenv(wide_name.c_str());
  if (!value || !*value) return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> home_directory() {
  for (const char* name : {"USERPROFILE", "HOME"})
    if (auto folder = environment_path(name)) return folder;
  return std::nullopt;
}

}  // namespace clickory::platform
