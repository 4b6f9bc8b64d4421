#pragma once
// The optional description file that may lie beside a screenshot.

#include <filesystem>
#include <string>

namespace clickory::util {

// The member `extracted_text` of the JSON object in the image's sidecar: the file beside it
// with the image's extension replaced by ".json" (not appended). Empty, silently, when the
// file is missing, unreadable, larger than a description can sensibly be, not UTF-8 JSON,
// not an object, or the member is missing or not text.
std::string read_sidecar_text(const std::filesystem::path& image);

}  // namespace clickory::util
