#include "launcher/modern_front_end.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/launch_failure.h"
#include "launcher/modern_entry.h"
#include "platform/dynamic_library.h"
#include "platform/program_path.h"

namespace clickory::launcher {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

ClickoryModernMain load_entry(platform::DynamicLibrary& library) {
  return reinterpret_cast<ClickoryModernMain>(library.symbol(CLICKORY_MODERN_ENTRY));
}

ClickoryModernCheck load_check(platform::DynamicLibrary& library) {
  return reinterpret_cast<ClickoryModernCheck>(library.symbol(CLICKORY_MODERN_CHECK));
}

// Raises ModernLoadError when the library says the front end cannot start here.
void run_check(ClickoryModernCheck check, const fs::path& library_path) {
  ClickoryModernStartFailure failure{};
  if (check(&failure) != CLICKORY_MODERN_START_FAILED) return;
  failure.message[sizeof failure.message - 1] = '\0';
  throw ModernLoadError(failure.message, "LibraryLoadError",
                        {"main (launcher)", "run_modern_front_end",
                         std::string(CLICKORY_MODERN_CHECK) + " (" + library_path.string() + ")"});
}

}  // namespace

fs::path modern_library_path() {
  fs::path dir = platform::program_directory().value_or(fs::current_path());
  return dir / platform::shared_library_file_name(CLICKORY_MODERN_LIBRARY_BASE);
}

int run_modern_front_end(const fs::path& library_path, int argc, char** argv) {
  std::unique_ptr<platform::DynamicLibrary> library;
  ClickoryModernMain entry = nullptr;
  ClickoryModernCheck check = nullptr;
  try {
    library = platform::DynamicLibrary::open(library_path);
    entry = load_entry(*library);
    check = load_check(*library);
  } catch (const platform::LibraryLoadError& e) {
    throw ModernLoadError(
        e.what(), "LibraryLoadError",
        {"main (launcher)", "run_modern_front_end", "load " + library_path.string()});
  }
  // Whatever happens next, the library stays loaded: the check may have started Qt's
  // machinery (plugin loaders, caches), and unloading Qt underneath it is what would crash;
  // the process ends soon after the front end returns in any case.
  platform::keep_loaded(std::move(library));
  run_check(check, library_path);
  ClickoryModernStartFailure failure{};
  int code = entry(argc, argv, &failure);
  if (code == CLICKORY_MODERN_START_FAILED) {
    failure.message[sizeof failure.message - 1] = '\0';
    failure.trace[sizeof failure.trace - 1] = '\0';
    std::vector<std::string> frames{
        "main (launcher)", "run_modern_front_end",
        std::string(CLICKORY_MODERN_ENTRY) + " (" + library_path.string() + ")"};
    for (auto& frame : split_lines(failure.trace)) frames.push_back(frame);
    throw ModernStartError(failure.message, "StartError", std::move(frames));
  }
  return code;
}

}  // namespace clickory::launcher
