#include "launcher/resources.h"

#include <system_error>

#include "platform/program_path.h"

namespace clickory::launcher {

namespace fs = std::filesystem;

fs::path resource_directory() {
  std::error_code ec;
  if (auto dir = platform::program_directory(); dir && fs::exists(*dir / "ui_config.json", ec))
    return *dir;
  return fs::absolute(fs::current_path());
}

fs::path get_resource_path(const std::string& relative_path) {
  return resource_directory() / relative_path;
}

}  // namespace clickory::launcher
