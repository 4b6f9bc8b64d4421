#include "platform/x11/x11_processes.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace clickory::platform::x11 {

namespace fs = std::filesystem;

std::vector<ProcessId> running_processes() {
  std::vector<ProcessId> ids;
  std::error_code ec;
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    ProcessId pid = 0;
    auto [rest, err] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (err == std::errc() && rest == name.data() + name.size()) ids.push_back(pid);
  }
  return ids;
}

std::string executable_path(ProcessId pid) {
  std::error_code ec;
  fs::path target = fs::read_symlink(fs::path("/proc") / std::to_string(pid) / "exe", ec);
  return ec ? std::string() : target.string();
}

std::optional<ProcessId> parent_process(ProcessId pid) {
  std::ifstream in(fs::path("/proc") / std::to_string(pid) / "stat");
  std::string stat;
  if (!std::getline(in, stat)) return std::nullopt;
  // "pid (name) state ppid ...": the name may hold blanks and parentheses itself.
  size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream rest(stat.substr(name_end + 1));
  std::string state;
  long long parent = 0;
  if (!(rest >> state >> parent) || parent <= 0) return std::nullopt;
  return static_cast<ProcessId>(parent);
}

}  // namespace clickory::platform::x11
