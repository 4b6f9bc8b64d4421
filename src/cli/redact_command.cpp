#include "cli/redact_command.h"

#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/inputs.h"
#include "cli/progress_display.h"
#include "common/cancellation.h"
#include "common/console.h"
#include "common/utf8_path.h"
#include "imaging/png_file.h"
#include "platform/file_reader.h"
#include "platform/new_file.h"
#include "platform/terminal.h"
#include "redact/sensitive_text.h"
#include "util/export_pictures.h"
#include "util/sidecar.h"

namespace clickory::cli {
namespace {

namespace fs = std::filesystem;

// {"file": "shot.png", "kind": "email", "box": [x, y, width, height]}, spaced as people
// write it; the name is escaped as JSON wants.
std::string listing_line(const fs::path& file, const redact::Hit& hit) {
  const redact::Box& b = hit.box;
  return "{\"file\": " + nlohmann::json(utf8_of(file.filename())).dump() + ", \"kind\": \"" +
         std::string(redact::kind_name(hit.kind)) + "\", \"box\": [" + std::to_string(b.x) + ", " +
         std::to_string(b.y) + ", " + std::to_string(b.width) + ", " + std::to_string(b.height) +
         "]}";
}

std::string skipped_line(const redact::PictureHits& picture) {
  return "[REDACT] Skipped " + utf8_of(picture.file.filename()) + ": " + *picture.skipped;
}

// The listing is standard output's alone, for the programs that read it: the console lines
// of the search (a picture the image library warns about) go to standard error meanwhile.
class ConsoleOnStandardError {
 public:
  ConsoleOnStandardError() {
    console::set_echo(false);
    console::set_sink([](const std::string& line) { std::cerr << line << std::endl; });
  }
  ~ConsoleOnStandardError() {
    console::set_sink(nullptr);
    console::set_echo(true);
  }
  ConsoleOnStandardError(const ConsoleOnStandardError&) = delete;
  ConsoleOnStandardError& operator=(const ConsoleOnStandardError&) = delete;
};

std::vector<redact::PictureHits> find_with_progress(const std::vector<fs::path>& images) {
  ProgressDisplay display("redact",
                          platform::terminal()->is_terminal(platform::StandardStream::error));
  return redact::find_in_pictures(images, [&](std::size_t done, std::size_t total) {
    display.on_step({done, total, "", util::SENSITIVE_TEXT_PHASE});
  });
}

// The output folder, checked before the long search (it is made only once there is
// something to write into it, so a search that fails leaves no trace).
fs::path output_folder(const RedactOptions& o) {
  const fs::path out = fs::absolute(path_from_utf8(*o.output)).lexically_normal();
  std::error_code ec;
  if (fs::exists(out, ec) && !fs::is_directory(out, ec))
    throw CommandFailure("output is a file, not a folder: '" + utf8_of(out) + "'");
  if (fs::equivalent(out, path_from_utf8(o.dir), ec))
    throw CommandFailure(
        "the output folder is the folder of the shots; covered copies go into "
        "another folder: '" +
        utf8_of(out) + "'");
  fs::path existing = out;
  while (!fs::exists(existing, ec) && existing.has_relative_path())
    existing = existing.parent_path();
  require_folder(existing);
  return out;
}

std::string whole_file(const fs::path& file) {
  platform::FileReader reader(file);
  std::string bytes(reader.size(), '\0');
  bytes.resize(reader.read_at(0, bytes.data(), bytes.size()));
  return bytes;
}

void copy_whole(const fs::path& from, const fs::path& to) {
  const std::string bytes = whole_file(from);
  platform::NewFile file(to);
  file.write(bytes.data(), bytes.size());
  file.commit();
}

// The covered copy of one shot, always PNG, and its sidecar beside it; returns what it wrote.
std::vector<fs::path> write_covered(const redact::PictureHits& picture, const fs::path& out) {
  fs::path name = picture.file.filename();
  name.replace_extension(".png");
  RgbImage pixels = imaging::read_rgb(picture.file);
  redact::cover_hits(pixels, picture.hits);
  imaging::write_png(pixels, out / name);
  std::vector<fs::path> written = {out / name};
  const fs::path sidecar = util::sidecar_path(picture.file);
  std::error_code ec;
  if (fs::is_regular_file(sidecar, ec)) {
    copy_whole(sidecar, util::sidecar_path(out / name));
    written.push_back(util::sidecar_path(out / name));
  }
  return written;
}

std::string counted(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

int list_hits(const std::vector<redact::PictureHits>& pictures) {
  for (const redact::PictureHits& picture : pictures) {
    if (picture.skipped) console::line(skipped_line(picture));
    for (const redact::Hit& hit : picture.hits)
      std::cout << listing_line(picture.file, hit) << '\n';
  }
  std::cout.flush();
  return EXIT_OK;
}

// Removes what this run wrote when it is stopped half way, so that a stop leaves nothing.
int write_copies(const std::vector<redact::PictureHits>& pictures, const fs::path& out) {
  std::vector<fs::path> written;
  std::size_t covered = 0, copies = 0;
  std::error_code ec;
  if (fs::create_directories(out, ec); ec)
    throw CommandFailure("cannot make folder '" + utf8_of(out) + "': " + ec.message());
  try {
    for (const redact::PictureHits& picture : pictures) {
      throw_if_cancelled();
      if (picture.skipped) {
        console::line(skipped_line(picture) + " (no copy written)");
        continue;
      }
      for (const fs::path& file : write_covered(picture, out)) written.push_back(file);
      covered += picture.hits.size();
      ++copies;
    }
  } catch (const WorkCancelled&) {
    for (const fs::path& file : written) fs::remove(file, ec);
    throw;
  }
  console::line("[REDACT] Covered " + counted(covered, "find", "finds") + " in " +
                counted(copies, "copy", "copies") + " in " + utf8_of(out));
  return EXIT_OK;
}

}  // namespace

int run_redact(const RedactOptions& o) {
  const std::vector<fs::path> images = input_images(o.dir);
  if (o.list) {
    ConsoleOnStandardError console_aside;
    return list_hits(redact::find_in_pictures(images));
  }
  const fs::path out = output_folder(o);
  return write_copies(find_with_progress(images), out);
}

}  // namespace clickory::cli
