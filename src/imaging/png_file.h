#pragma once
// Writing pictures as PNG files without ever leaving a partial file under the final name.

#include <filesystem>

#include "common/rgb_image.h"
#include "imaging/picture_codec.h"

namespace clickory::imaging {

// Encodes 8-bit RGB PNG and puts it under `path` only once it is complete. Raises ImageError
// or SaveError (naming `path` and what is wrong) on failure.
void write_png(const RgbImage& picture, const std::filesystem::path& path);

}  // namespace clickory::imaging
