#include "web/browser_names.h"

#include <algorithm>
#include <cctype>

namespace clickory::web {

const ExecutableNames& windows_executable_names() {
  static const ExecutableNames names{
      {"chromedriver.exe", "geckodriver.exe", "msedgedriver.exe", "operadriver.exe"},
      {"brave.exe", "chrome.exe", "firefox.exe", "msedge.exe", "opera.exe"},
      '\\'};
  return names;
}

const ExecutableNames& posix_executable_names() {
  static const ExecutableNames names{{"chromedriver", "geckodriver", "msedgedriver", "operadriver"},
                                     {"brave", "chrome", "firefox", "msedge", "opera",
                                      // Linux packages name the same browsers so:
                                      "chromium", "chromium-browser", "google-chrome",
                                      "firefox-esr", "brave-browser", "microsoft-edge"},
                                     '/'};
  return names;
}

const ExecutableNames& native_executable_names() {
#ifdef _WIN32
  return windows_executable_names();
#else
  return posix_executable_names();
#endif
}

std::string executable_name_from_path(std::string_view path, char separator) {
  auto cut = path.rfind(separator);
  std::string name(cut == std::string_view::npos ? path : path.substr(cut + 1));
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name;
}

}  // namespace clickory::web
