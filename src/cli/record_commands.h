#pragma once
// The recording subcommands: web mode and desktop mode without a window, until a stop
// request (Ctrl+C, SIGTERM) or, for web mode on request, the end of the WebDriver run.

#include "cli/command_line.h"
#include "cli/stop_requests.h"

namespace clickory::cli {

int run_record_web(const RecordWebOptions& options, StopRequests& stops);
int run_record_desktop(const RecordDesktopOptions& options, StopRequests& stops);

}  // namespace clickory::cli
