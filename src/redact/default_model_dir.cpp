#include "platform/user_folders.h"
#include "redact/sensitive_text.h"
#include "redact/system_paths.h"

namespace clickory::redact {

std::filesystem::path default_model_dir() {
  if (auto chosen = platform::environment_path("CLICKORY_TESSDATA")) return *chosen;
  return system_model_dir();
}

}  // namespace clickory::redact
