#pragma once
// Sidecar files: an optional JSON file beside a screenshot whose member "extracted_text"
// gives the screenshot's first description. They come from outside and are only read.

#include <filesystem>
#include <string>
#include <string_view>

namespace clickory::util {

// The sidecar of `image`: the same name with the extension replaced (not extended) by ".json".
std::filesystem::path sidecar_path(const std::filesystem::path& image);

// The "extracted_text" of a sidecar's content; empty for text that is no UTF-8 JSON, JSON
// that is no object, an object without that member, or a member that is not text. Never
// raises.
std::string parse_sidecar_text(std::string_view json_text);

// parse_sidecar_text of the image's sidecar; empty, silently, when there is none, it is no
// regular file that can be read, or it is larger than a description can sensibly be.
// Never raises.
std::string read_sidecar_text(const std::filesystem::path& image);

}  // namespace clickory::util
