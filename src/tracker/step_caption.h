#pragma once
// The sentence that describes one press: what was pressed, where, and in which window.

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace clickory::tracker {

// Names longer than this many characters are cut and end in "…".
constexpr std::size_t MAX_NAME_CHARACTERS = 200;

// How the press is written: "Left click", "Right click", "Middle click", "Double click" (two
// left presses merged), "Right double click", ...; `button` is the listener's name for it.
std::string press_words(const std::string& button, bool doubled);

// A name as a sentence may quote it: invalid UTF-8 replaced, control characters and
// direction overrides removed, white space runs made one space, cut to
// MAX_NAME_CHARACTERS; text with right-to-left letters is isolated (U+2068 ... U+2069) so
// that it cannot reorder the sentence around it.
std::string clean_name(std::string_view name);

// The caption: "Left click on 'Save' (button) in 'Untitled - Notepad'", with the menu path
// and dialog where the element has them, or "Left click in 'Calculator'" when nothing
// useful is known about the element. A password field is never named.
std::string compose_caption(const std::string& press, const std::optional<platform::AccessibleElement>& element,
                            const std::string& window_title);

}  // namespace clickory::tracker
