#pragma once
// What both picture codec implementations say the same way.

#include <filesystem>
#include <optional>

#include "imaging/picture_codec.h"

namespace clickory::imaging {

// "cannot identify image file '<path>'": the one reason for a file that is no readable picture.
ImageError unidentified_picture(const std::filesystem::path& path);

// Raises ImageError with the limit's reason when `size` is above MAX_PICTURE_PIXELS.
void refuse_if_too_large(PictureSize size);

// The size the file's header states, for PNG, JPEG, GIF and BMP; nothing for other files.
// Decoders that read more than the header before telling the size are asked only after it.
std::optional<PictureSize> size_from_header(const std::filesystem::path& path);

// Raises ImageError unless width and height are both positive.
void check_target_size(int width, int height);

}  // namespace clickory::imaging
