#include "platform/file_names.h"

namespace clickory::platform {

bool file_names_ignore_case() { return false; }

}  // namespace clickory::platform
