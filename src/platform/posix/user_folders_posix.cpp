#include "platform/user_folders.h"

#include <cstdlib>

namespace clickory::platform {

std::optional<std::filesystem::path> environment_path(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> home_directory() { return environment_path("HOME"); }

}  // namespace clickory::platform
