#pragma once
// Small text helpers shared by the exporters.

#include <string>

namespace clickory::util {

// Text with white space removed from both ends.
std::string trim(const std::string& text);

// The first `count` characters (not bytes) of UTF-8 text.
std::string first_characters(const std::string& text, size_t count);

// Lower-cased ASCII letters.
std::string to_lower(std::string text);

}  // namespace clickory::util
