#include "util/video_exporter.h"

#include <atomic>
#include <initializer_list>

#include "common/clock.h"
#include "common/temporary_file.h"
#include "common/time_format.h"
#include "common/utf8_path.h"
#include "util/export_pictures.h"

namespace clickory::util {
namespace {

namespace fs = std::filesystem;

std::string without_endings(std::string name, std::initializer_list<std::string_view> endings) {
  for (std::string_view ending : endings)
    if (name.ends_with(ending)) name.resize(name.size() - ending.size());
  return name;
}

}  // namespace

std::string animation_file_name(const std::optional<std::string>& export_name, bool mp4,
                                const std::string& timestamp) {
  if (!export_name || export_name->empty())
    return mp4 ? "Clickory_Video_" + timestamp + ".mp4"
               : "Clickory_Animation_" + timestamp + ".gif";
  if (mp4) return without_endings(*export_name, {".mp4", ".avi", ".mov"}) + ".mp4";
  return without_endings(*export_name, {".gif", ".mp4", ".avi"}) + ".gif";
}

std::string export_screenshots_as_video(const std::vector<ScreenshotRecord>& screenshots_data,
                                        const std::string& capture_dir,
                                        const std::optional<std::string>& export_name,
                                        double duration_per_frame, const std::string& format_type,
                                        bool cover_sensitive_text) {
  bool mp4 = format_type == "mp4";
  if (mp4 && !mp4_export_available())
    throw ExportError(std::string(MP4_ENCODER_REQUIRED) + "\n" + MP4_INSTALL_HINT);
  fs::path folder = path_from_utf8(capture_dir);
  fs::path output = folder / path_from_utf8(animation_file_name(export_name, mp4,
                                                                export_timestamp(clock()->now())));
  std::vector<fs::path> files;
  if (cover_sensitive_text)
    for (const ScreenshotRecord& record : screenshots_data)
      files.push_back(path_from_utf8(record.path));
  ExportPictures pictures(files, cover_sensitive_text);
  create_folder_for(folder, output);
  if (screenshots_data.empty()) throw ExportError("No screenshots to export");
  if (mp4)
    _export_as_mp4(screenshots_data, output, duration_per_frame, &pictures);
  else
    _export_as_gif(screenshots_data, output, duration_per_frame, &pictures);
  return utf8_of(output);
}

}  // namespace clickory::util
