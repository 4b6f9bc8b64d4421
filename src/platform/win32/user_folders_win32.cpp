#include "platform/user_folders.h"

#include <cstdlib>

namespace clickory::platform {

// The wide environment: the narrow one is in the legacy code page, which cannot hold every name.
std::optional<std::filesystem::path> home_directory() {
  for (const wchar_t* name : {L"USERPROFILE", L"HOME"}) {
    const wchar_t* value = _wgetenv(name);
    if (value && *value) return std::filesystem::path(value);
  }
  return std::nullopt;
}

}  // namespace clickory::platform
