#include <cstdlib>

#include "common/utf8_path.h"
#include "redact/sensitive_text.h"
#include "redact/system_paths.h"

namespace clickory::redact {

std::filesystem::path default_model_dir() {
  const char* chosen = std::getenv("CLICKORY_TESSDATA");
  if (chosen && *chosen) return path_from_utf8(chosen);
  return system_model_dir();
}

}  // namespace clickory::redact
