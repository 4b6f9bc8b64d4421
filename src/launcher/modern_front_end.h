#pragma once
// Loading and running the modern front end's library.

#include <filesystem>

namespace clickory::launcher {

// Where the program looks for the modern front end: beside the program itself.
std::filesystem::path modern_library_path();

// Loads `library`, calls its entry and returns what it returned (0 once the window closed).
// Raises ModernLoadError when the library, a library it needs or its entry cannot be loaded,
// or when its check says that it cannot start here (no display, no usable Qt platform
// plugin); and ModernStartError when the entry reports that starting failed.
int run_modern_front_end(const std::filesystem::path& library, int argc, char** argv);

}  // namespace clickory::launcher
