#pragma once
// Pictures for the package: size from the file header alone, other formats turned into PNG.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "docx/document.h"
#include "imaging/picture_header.h"

namespace clickory::docx {

using imaging::PictureHeader;
using imaging::read_picture_header;

// Reads and checks the file: PNG, JPEG, GIF and BMP are stored as they are (the picture names
// the file, its size and CRC-32), anything else the image library can open becomes PNG bytes.
// `buffer` holds the file while it is checked and may be handed to every call, so that its
// memory serves them all. Raises DocxError with the reason otherwise.
Picture read_picture(const std::filesystem::path& path, std::string& buffer);

// The CRC-32 of a stored file's bytes, as zip archives give it.
std::uint32_t file_crc_of(std::string_view bytes);

// The MIME type of a stored picture extension.
std::string picture_content_type(const std::string& extension);

}  // namespace clickory::docx
