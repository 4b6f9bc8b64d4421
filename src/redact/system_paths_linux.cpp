#include "redact/system_paths.h"

namespace clickory::redact {

// Debian's tesseract-ocr-eng package.
std::filesystem::path system_model_dir() { return "/usr/share/tesseract-ocr/5/tessdata"; }

std::filesystem::path system_package_fingerprints() {
  return "/var/lib/dpkg/info/tesseract-ocr-eng.md5sums";
}

const char* null_device_name() { return "/dev/null"; }

}  // namespace clickory::redact
