#pragma once
// Pictures for the package: size from the file header alone, other formats turned into PNG.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "docx/document.h"

namespace clickory::docx {

struct PictureHeader {
  std::string extension;  // "png", "jpeg", "gif" or "bmp"
  int width = 0;
  int height = 0;
};

// Recognises PNG, JPEG, GIF and BMP by their signature and reads the pixel size from the
// header; nothing for other content or a header that is cut short or claims no pixels.
std::optional<PictureHeader> read_picture_header(std::string_view bytes);

// Reads the file: PNG, JPEG, GIF and BMP are kept as stored, anything else the image library
// can open becomes PNG. Raises DocxError with the reason otherwise.
Picture read_picture(const std::filesystem::path& path);

// The MIME type of a stored picture extension.
std::string picture_content_type(const std::string& extension);

}  // namespace clickory::docx
