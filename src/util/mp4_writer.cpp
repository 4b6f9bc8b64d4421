// MP4 video, one frame per screenshot, through the encoder module (see mp4_codec.h).
#include <algorithm>
#include <memory>
#include <system_error>
#include <vector>

#include "common/console.h"
#include "common/utf8_path.h"
#include "platform/new_file.h"
#include "util/export_pictures.h"
#include "util/mp4_codec.h"
#include "util/progress.h"
#include "util/video_exporter.h"

#if defined(CLICKORY_MP4_MODULE)
#include "platform/dynamic_library.h"
#include "platform/program_path.h"
#else
extern "C" const ClickoryMp4Codec* clickory_mp4_codec();
#endif

namespace clickory::util {
namespace {

namespace fs = std::filesystem;

#if defined(CLICKORY_MP4_MODULE)

// Where the module may lie: beside the program, as installed, then where the build put it.
std::vector<fs::path> module_candidates() {
  const std::string name = platform::shared_library_file_name(CLICKORY_MP4_LIBRARY_BASE);
  std::vector<fs::path> candidates;
  if (auto dir = platform::program_directory()) candidates.push_back(*dir / name);
#if defined(CLICKORY_MP4_BUILD_DIR)
  candidates.push_back(fs::path(CLICKORY_MP4_BUILD_DIR) / name);
#endif
  return candidates;
}

const ClickoryMp4Codec* load_codec() {
  std::string reason =
      "no " + platform::shared_library_file_name(CLICKORY_MP4_LIBRARY_BASE) + " found";
  for (const fs::path& candidate : module_candidates()) {
    std::error_code ec;
    if (!fs::exists(candidate, ec)) continue;
    try {
      auto library = platform::DynamicLibrary::open(candidate);
      auto entry =
          reinterpret_cast<ClickoryMp4CodecEntry>(library->symbol(CLICKORY_MP4_CODEC_ENTRY));
      const ClickoryMp4Codec* codec = entry();
      platform::keep_loaded(std::move(library));
      return codec;
    } catch (const platform::LibraryLoadError& e) {
      reason = e.what();
    }
  }
  console::line("[VIDEO EXPORT] MP4 encoder not available: " + reason);
  return nullptr;
}

#else

const ClickoryMp4Codec* load_codec() { return clickory_mp4_codec(); }

#endif

// Loaded on first use, once for the whole process.
const ClickoryMp4Codec* codec() {
  static const ClickoryMp4Codec* const loaded = load_codec();
  return loaded;
}

struct WriterCloser {
  const ClickoryMp4Codec* codec;
  void operator()(ClickoryMp4Writer* writer) const { codec->close(writer); }
};
using Writer = std::unique_ptr<ClickoryMp4Writer, WriterCloser>;

struct Size {
  int width = 0;
  int height = 0;
};

// Each record's picture as the video shows it, or why it is left out.
struct Frame {
  std::string written;  // UTF-8; empty when left out
  std::string left_out;
};

std::vector<Frame> frames_of(const std::vector<ScreenshotRecord>& records,
                             ExportPictures& pictures) {
  std::vector<Frame> frames;
  for (const ScreenshotRecord& record : records) {
    std::error_code ec;
    fs::path file = path_from_utf8(record.path);
    if (!pictures.covers() || !fs::exists(file, ec)) {
      frames.push_back({record.path, {}});
      continue;
    }
    try {
      frames.push_back({utf8_of(pictures.picture(file)), {}});
    } catch (const std::exception& e) {
      frames.push_back({{}, e.what()});
    }
  }
  return frames;
}

// Writes the picture as the next frame; false when it was skipped.
// `next` is the picture after it, read meanwhile; null for the last.
bool write_frame(const ClickoryMp4Codec& mp4, ClickoryMp4Writer* writer, const std::string& path,
                 const Frame& frame, const char* next, size_t idx, size_t n) {
  std::error_code ec;
  if (!fs::exists(path_from_utf8(path), ec)) {
    console::line("[VIDEO EXPORT] Warning: Screenshot not found: " + path);
    return false;
  }
  if (!frame.left_out.empty()) {
    console::line("[VIDEO EXPORT] Warning: Could not read image: " + path + " (" + frame.left_out +
                  ")");
    return false;
  }
  if (!mp4.add_picture(writer, frame.written.c_str(), next)) {
    console::line("[VIDEO EXPORT] Warning: Could not read image: " + path);
    return false;
  }
  console::line("[VIDEO EXPORT] Added frame " + std::to_string(idx) + "/" + std::to_string(n) +
                ": " + utf8_of(path_from_utf8(path).filename()));
  return true;
}

void write_video(const ClickoryMp4Codec& mp4, const std::vector<ScreenshotRecord>& records,
                 const fs::path& tmp, const fs::path& output, double duration_per_frame,
                 ExportPictures& pictures) {
  const std::vector<Frame> frames = frames_of(records, pictures);
  // A picture left out of a covered video does not fix its size; the first one written does.
  auto first =
      std::find_if(frames.begin(), frames.end(), [](const Frame& f) { return f.left_out.empty(); });
  Size picture_size;
  if (first == frames.end() ||
      !mp4.picture_size(first->written.c_str(), &picture_size.width, &picture_size.height))
    throw ExportError("Could not load first image: " + records.front().path);
  // Each screenshot is one frame, shown for the duration; an odd size is padded to even.
  Writer writer(
      mp4.open(utf8_of(tmp).c_str(), picture_size.width, picture_size.height, duration_per_frame),
      WriterCloser{&mp4});
  if (!writer) throw ExportError("Failed to create video writer");
  int written = 0;
  size_t n = records.size();
  for (size_t i = 0; i < n; ++i) {
    const char* next =
        i + 1 < n && frames[i + 1].left_out.empty() ? frames[i + 1].written.c_str() : nullptr;
    if (write_frame(mp4, writer.get(), records[i].path, frames[i], next, i + 1, n)) ++written;
    report_progress(i + 1, n, utf8_of(path_from_utf8(records[i].path).filename()));
  }
  writer.reset();
  int stored = mp4.frames_in_file(utf8_of(tmp).c_str());
  if (stored != written)
    // The encoder does not say why a write failed; a full disk is by far the likeliest cause.
    throw ExportError("Cannot save " + output.string() + ": the video holds " +
                      std::to_string(std::max(stored, 0)) + " of " + std::to_string(written) +
                      " frames; the disk may be full.");
}

}  // namespace

bool mp4_export_available() { return codec() != nullptr; }

void _export_as_mp4(const std::vector<ScreenshotRecord>& records, const fs::path& output,
                    double duration_per_frame, ExportPictures* pictures) {
  const ClickoryMp4Codec* mp4 = codec();
  if (mp4 == nullptr) throw ExportError(MP4_ENCODER_REQUIRED);
  // The encoder opens the file by name and picks the container by its extension.
  platform::NamedTemporary tmp(output, ".mp4");
  ExportPictures as_they_are;
  write_video(*mp4, records, tmp.path(), output, duration_per_frame,
              pictures ? *pictures : as_they_are);
  tmp.commit();
  console::line("[VIDEO EXPORT] Video created successfully: " + output.string());
}

}  // namespace clickory::util
