#include "platform/user_folders.h"

namespace clickory::platform {

std::optional<std::filesystem::path> documents_clickory_folder(const std::filesystem::path& leaf) {
  auto home = home_directory();
  if (!home) return std::nullopt;
  return *home / "Documents" / "Clickory" / leaf;
}

}  // namespace clickory::platform
