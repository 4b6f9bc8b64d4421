#pragma once
// Sidecar files: an optional JSON file beside a screenshot whose member "extracted_text"
// holds the screenshot's description and "edited" whether the user wrote or changed it (a
// caption Clickory wrote is no edit). Outside tools may put further members there; our writer
// keeps them.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The sidecar content that results from setting "extracted_text" to `text` in `existing`
// (empty when there is no sidecar yet); empty text removes the member. Gives nothing when the
// result is an empty object, meaning the file should go. Raises std::invalid_argument when
// `existing` is not a JSON object, which we never overwrite.
std::optional<std::string> updated_sidecar(std::string_view existing, std::string_view text);

// Stores `text` as the image's description in its sidecar, in one step: the file appears
// complete or not at all, other members stay, and a sidecar left with nothing is removed.
// Raises SaveError (or std::runtime_error for a sidecar that is no JSON object) naming the
// sidecar; the old file is untouched then.
void write_sidecar_text(const std::filesystem::path& image, std::string_view text);

// The "edited" member of a sidecar's content: false when it is absent or the content is no
// JSON object; nothing when the member is there but not true or false. Never raises.
std::optional<bool> parse_sidecar_edited(std::string_view json_text);

// Whether the user edited the image's description, as its sidecar's "edited" says: false,
// silently, when there is no sidecar or it cannot be read; false with one "[WARN]" console
// line when the member is neither true nor false (the member itself is left alone).
// Never raises.
bool read_sidecar_edited(const std::filesystem::path& image);

// As updated_sidecar, and "edited" set to true when `edited` (a wrong value there is
// replaced); with `edited` false the member is left as it is.
std::optional<std::string> updated_sidecar_description(std::string_view existing,
                                                       std::string_view text, bool edited);

// As write_sidecar_text, and marks the description as the user's when `edited`.
void write_sidecar_description(const std::filesystem::path& image, std::string_view text,
                               bool edited);

}  // namespace clickory::util

namespace clickory::util {

// The numbers of the step markers drawn into the image, member "step_markers" (a list of
// whole numbers) of the sidecar's content; empty when the member is missing. Raises
// std::invalid_argument for content that is no JSON object or a member that is no such list.
std::vector<int> parse_step_markers(std::string_view json_text);

// parse_step_markers of the image's sidecar; empty when there is no sidecar. Raises
// std::runtime_error naming the sidecar when it cannot be read or parsed.
std::vector<int> read_step_markers(const std::filesystem::path& image);

// The sidecar content with "step_markers" set to `numbers` in `existing` (empty when there is
// no sidecar yet), every other member kept. Raises std::invalid_argument when `existing` is
// not a JSON object.
std::string updated_step_markers(std::string_view existing, const std::vector<int>& numbers);

// Stores `numbers` as the image's step markers in its sidecar, in one step, keeping every
// other member. Raises SaveError or std::runtime_error naming the sidecar; the old file is
// untouched then.
void write_step_markers(const std::filesystem::path& image, const std::vector<int>& numbers);

}  // namespace clickory::util
