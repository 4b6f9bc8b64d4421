#include "platform/program_path.h"
#include "redact/system_paths.h"

namespace clickory::redact {

// The installer puts the model into "tessdata" beside the program.
std::filesystem::path system_model_dir() {
  const auto program = platform::program_directory();
  return (program ? *program : std::filesystem::path()) / "tessdata";
}

// The installer writes "eng.traineddata.md5" beside the model instead.
std::filesystem::path system_package_fingerprints() { return {}; }

const char* null_device_name() { return "NUL"; }

}  // namespace clickory::redact
