#pragma once
// Writing a Document as a .docx package.

#include <filesystem>

#include "docx/document.h"

namespace clickory::docx {

// Writes the package to a temporary file beside `path` and renames it into place, so an
// earlier file of that name survives any failure. Raises DocxError or filesystem_error.
void save_docx(const Document& document, const std::filesystem::path& path);

}  // namespace clickory::docx
