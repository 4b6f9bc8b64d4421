#include "platform/user_folders.h"

#include <cstdlib>

namespace clickory::platform {

std::optional<std::filesystem::path> home_directory() {
  const char* value = std::getenv("HOME");
  if (!value || !*value) return std::nullopt;
  return std::filesystem::path(value);
}

}  // namespace clickory::platform
