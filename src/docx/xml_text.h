#pragma once
// Text made safe for XML 1.0 element content and attribute values.

#include <string>
#include <string_view>

namespace clickory::docx {

// Escapes &, <, >, " and ', drops the characters XML 1.0 cannot hold (control characters
// other than tab, line feed and carriage return, U+FFFE, U+FFFF) and replaces bytes that
// are no valid UTF-8 with U+FFFD, so that any outside text yields a readable part.
std::string xml_escape(std::string_view text);

// The same cleaning without escaping: valid UTF-8 holding only characters XML allows.
std::string xml_clean(std::string_view text);

}  // namespace clickory::docx
