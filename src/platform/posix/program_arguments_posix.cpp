#include "platform/program_arguments.h"

namespace clickory::platform {

std::vector<std::string> program_arguments(int argc, char** argv) { return {argv, argv + argc}; }

}  // namespace clickory::platform
