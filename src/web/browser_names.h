#pragma once
// Which processes count as WebDriver drivers and which as browsers, by executable name.

#include <set>
#include <string>
#include <string_view>

namespace clickory::web {

struct ExecutableNames {
  std::set<std::string> webdrivers;  // lower case
  std::set<std::string> browsers;    // lower case
  char separator;                    // between folders of an executable's path
};

// Windows: the executables as installed, ".exe" included.
const ExecutableNames& windows_executable_names();
// Linux and other systems: the same programs without ".exe", plus their usual Linux names.
const ExecutableNames& posix_executable_names();
// The table of the system this program was built for.
const ExecutableNames& native_executable_names();

// The text after the last separator, lower-cased (ASCII).
std::string executable_name_from_path(std::string_view path, char separator);

}  // namespace clickory::web
