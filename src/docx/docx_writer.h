#pragma once
// Writing a Document as a .docx package.

#include <filesystem>

#include "docx/document.h"

namespace clickory::docx {

// Writes the package so that it appears under `path` only when complete; an earlier file of
// that name survives any failure. Raises DocxError or SaveError.
void save_docx(const Document& document, const std::filesystem::path& path);

}  // namespace clickory::docx
