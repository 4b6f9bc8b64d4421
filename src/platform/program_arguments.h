#pragma once
// The program's command-line arguments as UTF-8, whatever the system's own encoding.

#include <string>
#include <vector>

namespace clickory::platform {

// The arguments the program was started with, the program's name first. Windows hands
// main() its arguments in the legacy code page, which cannot hold every file name; the
// wide command line can.
std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace clickory::platform
