#pragma once
// The optional description file beside a screenshot, written by other tools.

#include <filesystem>
#include <string>

namespace clickory::util {

// The member "extracted_text" of the JSON file named like the image with its extension
// replaced by ".json". Any fault (no file, unreadable, no JSON, no object, the member
// missing or not text) gives empty text, silently.
std::string read_sidecar_text(const std::filesystem::path& image);

}  // namespace clickory::util
