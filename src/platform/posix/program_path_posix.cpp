#include <system_error>

#include "platform/program_path.h"

namespace clickory::platform {

std::optional<std::filesystem::path> program_directory() {
  // The kernel's link names the executable itself, so a symlink such as bin/clickory
  // leads to the directory that holds the shipped files.
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::nullopt;
  return exe.parent_path();
}

}  // namespace clickory::platform
