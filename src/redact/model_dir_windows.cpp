#include "platform/program_path.h"
#include "redact/model_dir.h"

namespace clickory::redact {

// The installer puts the model into "tessdata" beside the program.
std::filesystem::path system_model_dir() {
  const auto program = platform::program_directory();
  return (program ? *program : std::filesystem::path()) / "tessdata";
}

}  // namespace clickory::redact
