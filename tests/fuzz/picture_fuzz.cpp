// Picture files handed to the exporters may be anything (PNG, JPEG, WebP, GIF, cut short,
// lying headers): the Word report takes them or says why, and the GIF export skips what it
// cannot read; neither fails otherwise.

#include <cstdio>
#include <cstdlib>
#include <set>

#include "docx/docx_writer.h"
#include "docx/picture_file.h"
#include "fuzz_support.h"
#include "imaging/png_file.h"
#include "util/video_exporter.h"

using namespace clickory;

namespace {

namespace fs = std::filesystem;

const fs::path& picture() {
  static const fs::path path = fuzz::scratch_dir() / "picture";
  return path;
}

// A good 8 x 6 frame first, so the picture under test is scaled to that size.
const fs::path& first_frame() {
  static const fs::path path = [] {
    fs::path p = fuzz::scratch_dir() / "first.png";
    imaging::write_png(RgbImage(8, 6), p);
    return p;
  }();
  return path;
}

void fail(const char* what) {
  std::fprintf(stderr, "picture: %s\n", what);
  std::abort();
}

void check_header(std::string_view bytes) {
  static const std::set<std::string> kinds = {"png", "jpeg", "gif", "bmp"};
  auto header = docx::read_picture_header(bytes);
  if (header && (header->width <= 0 || header->height <= 0 || !kinds.count(header->extension)))
    fail("a header was accepted with no pixels or an unknown kind");
}

void into_word_report() {
  docx::Document doc;
  try {
    doc.add_picture(picture(), 2 * docx::kEmuPerInch);
  } catch (const docx::DocxError&) {
    return;  // refused with a reason: what the report writes in the picture's place
  }
  if (doc.pictures.size() != 1) fail("an accepted picture is missing");
  const docx::Picture& taken = doc.pictures[0];
  if (taken.bytes.empty() && (taken.file.empty() || taken.file_size == 0))
    fail("an accepted picture holds no bytes and names no stored file");
  docx::save_docx(doc, fuzz::scratch_dir() / "report.docx");
}

void into_gif() {
  ScreenshotRecord first, tested;
  first.path = first_frame().string();
  tested.path = picture().string();
  util::_export_as_gif({first, tested}, fuzz::scratch_dir() / "animation.gif", 0.1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quiet_console();
  first_frame();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check_header(fuzz::as_text(data, size));
  fuzz::write_file(picture(), fuzz::as_text(data, size));
  into_word_report();
  into_gif();
  return 0;
}
