#include "common/temporary_file.h"

#include <atomic>
#include <string>

namespace clickory {

std::filesystem::path temporary_path_beside(const std::filesystem::path& path, bool keep_extension) {
  static std::atomic<unsigned> counter{0};
  std::string unique = "." + std::to_string(++counter) + ".part";
  std::filesystem::path tmp = path;
  if (keep_extension)
    tmp.replace_filename("." + path.stem().string() + unique + path.extension().string());
  else
    tmp.replace_filename("." + path.filename().string() + unique);
  return tmp;
}

}  // namespace clickory
