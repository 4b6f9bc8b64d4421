#pragma once
// Names for files written beside their final place and renamed into it once complete,
// so that no reader ever sees a partial file under the final name.

#include <filesystem>

namespace clickory {

// A hidden name in the same folder, unique within the process: ".name.N.part". With
// `keep_extension` the final extension stays last (".stem.N.part.ext") for writers that
// choose the format by it; otherwise no lister of that extension picks the file up.
std::filesystem::path temporary_path_beside(const std::filesystem::path& path,
                                            bool keep_extension = false);

}  // namespace clickory
