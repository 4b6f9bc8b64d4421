#pragma once
// Sidecar files: an optional JSON file beside a screenshot whose member "extracted_text"
// gives the screenshot's first description. They come from outside and are only read.

#include <filesystem>
#include <string>
#include <string_view>

namespace clickory::util {

// The sidecar of `image`: the same name with the extension replaced (not extended) by ".json".
std::filesystem::path sidecar_path(const std::filesystem::path& image);

// The "extracted_text" of a sidecar's content; empty for text that is no JSON, JSON that is
// no object, an object without that member, or a member that is not text. Never raises.
std::string read_sidecar_text(std::string_view json_text);

// read_sidecar_text of the image's sidecar; empty when there is none or it is no regular
// file that can be read. Never raises.
std::string load_sidecar_text(const std::filesystem::path& image);

}  // namespace clickory::util
