#pragma once
// What OCR needs of the system it runs on; system_paths_linux.cpp and
// system_paths_windows.cpp are chosen by CMake.

#include <filesystem>

namespace clickory::redact {

// Where the English OCR model lies when CLICKORY_TESSDATA does not say.
std::filesystem::path system_model_dir();

// The list of fingerprints the system's package manager keeps for the model's package
// (dpkg's md5sums of tesseract-ocr-eng), or an empty path where there is none.
std::filesystem::path system_package_fingerprints();

// The name of the device that discards what is written to it ("/dev/null", "NUL"), where
// Tesseract's own messages go.
const char* null_device_name();

}  // namespace clickory::redact
