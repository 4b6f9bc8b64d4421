#include "common/paths.h"

#include <cstdlib>

namespace clickory {

std::optional<std::filesystem::path> home_directory() {
#ifdef _WIN32
  const char* names[] = {"USERPROFILE", "HOME"};
#else
  const char* names[] = {"HOME"};
#endif
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value && *value) return std::filesystem::path(value);
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> documents_clickory_folder(const std::filesystem::path& leaf) {
  auto home = home_directory();
  if (!home) return std::nullopt;
  return *home / "Documents" / "Clickory" / leaf;
}

}  // namespace clickory
