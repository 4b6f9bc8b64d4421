// Built without the H.264 encoder: the MP4 export reports that it is unavailable.
#include "util/video_exporter.h"

namespace clickory::util {

bool mp4_export_available() { return false; }

void _export_as_mp4(const std::vector<ScreenshotRecord>&, const std::filesystem::path&, double,
                    ExportPictures*) {
  throw ExportError(MP4_ENCODER_REQUIRED);
}

}  // namespace clickory::util
