#pragma once
// UTF-8 inside the program, UTF-16 at the Windows API.

#include <string>
#include <string_view>

namespace clickory::platform::win32 {

std::string to_utf8(std::wstring_view wide);
std::wstring to_wide(std::string_view utf8);

// "what failed (error N: system message)" for the calling thread's last error.
std::string last_error_text(std::string_view what);

}  // namespace clickory::platform::win32
