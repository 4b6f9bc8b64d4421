#pragma once
// Screenshots as one animation: an animated GIF, or an MP4 video (H.264) where its encoder loads.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "util/screenshot_record.h"

namespace clickory::util {

// Raised when the whole animation export fails; the text is meant for the user.
class ExportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes every record's picture for `duration_per_frame` seconds into
// "<capture_dir>/<name>.gif" (or ".mp4" when `format_type` is exactly "mp4") and returns that
// path, not made absolute. Missing or unreadable pictures are skipped with a console warning.
// With `cover_sensitive_text` each frame has the sensitive text found in it covered (the
// shots stay as they are); when that cannot be done, nothing is written.
std::string export_screenshots_as_video(
    const std::vector<ScreenshotRecord>& screenshots_data,
    const std::string& capture_dir = "captures",
    const std::optional<std::string>& export_name = std::nullopt, double duration_per_frame = 2.0,
    const std::string& format_type = "gif", bool cover_sensitive_text = false);

// The file name for `export_name` (known extensions taken off its end) or the default name.
std::string animation_file_name(const std::optional<std::string>& export_name, bool mp4,
                                const std::string& timestamp);

// Whether this build can write MP4 videos: the encoder module and OpenH264 load.
bool mp4_export_available();

// The failure when it cannot, and how to mend that.
inline constexpr const char* MP4_ENCODER_REQUIRED =
    "The H.264 encoder (OpenH264) is required for MP4 video export.";
inline constexpr const char* MP4_INSTALL_HINT =
    "Install OpenH264 and FFmpeg's libavformat (libopenh264-7, libavformat59), or rebuild with "
    "libopenh264-dev and -DCLICKORY_WITH_MP4=ON.";

class ExportPictures;

// The writers behind the export; `output` is the final path. `pictures` gives each frame's
// picture as written (the shots themselves when null).
void _export_as_gif(const std::vector<ScreenshotRecord>& records,
                    const std::filesystem::path& output, double duration_per_frame,
                    ExportPictures* pictures = nullptr);
void _export_as_mp4(const std::vector<ScreenshotRecord>& records,
                    const std::filesystem::path& output, double duration_per_frame,
                    ExportPictures* pictures = nullptr);

}  // namespace clickory::util
