#pragma once
// Local-time texts used in file names and reports.

#include <string>

#include "common/clock.h"

namespace clickory {

// strftime-style formatting in local time; "%f" stands for the 6-digit microseconds.
std::string format_local_time(WallTime t, const std::string& pattern);

// "screenshot_YYYYmmdd_HHMMSS_ffffff.png" for the given moment.
std::string screenshot_file_name(WallTime t);

// YYYYMMDD_HHMMSS, as export file names carry it.
std::string export_timestamp(WallTime t);

}  // namespace clickory
