#pragma once
// Processes as /proc shows them.

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace clickory::platform::x11 {

std::vector<ProcessId> running_processes();
// The executable's full path, or empty text when it cannot be read (gone, not ours).
std::string executable_path(ProcessId pid);
// The parent's id from /proc/<pid>/stat, or nothing when the process is gone or has none.
std::optional<ProcessId> parent_process(ProcessId pid);

}  // namespace clickory::platform::x11
