#pragma once
// What both picture codec implementations say the same way.

#include <filesystem>

#include "imaging/picture_codec.h"

namespace clickory::imaging {

// "cannot identify image file '<path>'": the one reason for a file that is no readable picture.
ImageError unidentified_picture(const std::filesystem::path& path);

// Raises ImageError with the limit's reason when `size` is above MAX_PICTURE_PIXELS.
void refuse_if_too_large(PictureSize size);

// Raises ImageError unless width and height are both positive.
void check_target_size(int width, int height);

}  // namespace clickory::imaging
