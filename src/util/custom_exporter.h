#pragma once
// The Word report of reviewed screenshots with their descriptions.

#include <optional>
#include <string>
#include <vector>

#include "util/screenshot_record.h"

namespace clickory::util {

// Writes one section per record into "<capture_dir>/<name>.docx" and returns that path (not
// made absolute). A missing or unreadable picture becomes an error line in its section;
// every other failure is raised with its reason, leaving any earlier file of that name intact.
// With `cover_sensitive_text` every picture goes in with the sensitive text found in it
// covered (the shots stay as they are); when that cannot be done, nothing is written.
std::string export_with_descriptions(const std::vector<ScreenshotRecord>& screenshots_data,
                                     const std::string& capture_dir = "captures",
                                     const std::optional<std::string>& export_name = std::nullopt,
                                     bool cover_sensitive_text = false);

// The report's file name: `export_name` with ".docx" appended unless it already ends in
// ".docx" (case-sensitive), or the default name with the timestamp.
std::string report_file_name(const std::optional<std::string>& export_name, const std::string& timestamp);

}  // namespace clickory::util
