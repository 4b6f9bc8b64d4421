#pragma once
// The pictograms at the start of the action buttons' texts, shown as small pictures.
// Tk 8.6 on X11 draws characters beyond U+FFFF as a replacement mark whatever fonts are
// installed, so the buttons carry each pictogram as an image left of the words.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tk/interpreter.h"

namespace clickory::gui {

struct PictogramSplit {
  std::string key;   // "desktop", "web" or "report"
  std::string rest;  // the text after the pictogram (and its variation selector), as given
};

// Splits a known leading pictogram off `text`; nothing when the text starts with none.
std::optional<PictogramSplit> split_pictogram(const std::string& text);

// The PNG bytes shipped for `key` (empty for an unknown key). Built from resources/pictograms.
std::span<const std::uint8_t> embedded_pictogram_png(std::string_view key);

// The Tk photo image showing `key`, made on first use; nothing when Tk cannot make it.
std::optional<std::string> pictogram_image(tk::Interpreter& tk, const std::string& key);

}  // namespace clickory::gui
