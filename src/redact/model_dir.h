#pragma once
// Where this system keeps the English OCR model when CLICKORY_TESSDATA does not say;
// model_dir_linux.cpp and model_dir_windows.cpp are chosen by CMake.

#include <filesystem>

namespace clickory::redact {

std::filesystem::path system_model_dir();

}  // namespace clickory::redact
