#include "imaging/png_file.h"

#include "platform/new_file.h"

namespace clickory::imaging {

void write_png(const RgbImage& picture, const std::filesystem::path& path) {
  if (picture.empty()) throw ImageError("cannot save an empty picture");
  std::string png;
  try {
    png = encode_png(picture);
  } catch (const ImageError& e) {
    throw ImageError("could not encode " + display_path(path) + ": " + e.what());
  }
  platform::NewFile file(path);
  file.write(png.data(), png.size());
  file.commit();
}

}  // namespace clickory::imaging
