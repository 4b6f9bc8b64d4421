#pragma once
// The resource directory: where the data files shipped with the program lie.

#include <filesystem>
#include <string>

namespace clickory::launcher {

// The program's own directory when ui_config.json lies beside the program (an installed
// build); otherwise, in a development run, the working directory made absolute.
std::filesystem::path resource_directory();

// The resource directory joined with `relative_path`, absolute.
std::filesystem::path get_resource_path(const std::string& relative_path);

}  // namespace clickory::launcher
