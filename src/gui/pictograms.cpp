#include "gui/pictograms.h"

#include <array>

#include "common/base64.h"

namespace clickory::gui {
namespace {

struct Pictogram {
  const char* utf8;
  const char* key;
};

// U+1F5A5 desktop computer, U+1F310 globe with meridians, U+1F4C4 page facing up.
constexpr std::array<Pictogram, 3> PICTOGRAMS{{
    {"\xF0\x9F\x96\xA5", "desktop"},
    {"\xF0\x9F\x8C\x90", "web"},
    {"\xF0\x9F\x93\x84", "report"},
}};
constexpr std::string_view VARIATION_SELECTOR_16 = "\xEF\xB8\x8F";

}  // namespace

std::optional<PictogramSplit> split_pictogram(const std::string& text) {
  std::string_view view(text);
  for (const auto& p : PICTOGRAMS) {
    if (!view.starts_with(p.utf8)) continue;
    view.remove_prefix(std::string_view(p.utf8).size());
    if (view.starts_with(VARIATION_SELECTOR_16)) view.remove_prefix(VARIATION_SELECTOR_16.size());
    return PictogramSplit{p.key, std::string(view)};
  }
  return std::nullopt;
}

std::optional<std::string> pictogram_image(tk::Interpreter& tk, const std::string& key) {
  auto png = embedded_pictogram_png(key);
  if (png.empty()) return std::nullopt;
  std::string name = "clickory_pictogram_" + key;
  try {
    tk.call({"image", "type", name});
    return name;
  } catch (const tk::TkError&) {
    // not made yet
  }
  try {
    tk.call({"image", "create", "photo", name, "-format", "png", "-data", base64_encode(png)});
    return name;
  } catch (const tk::TkError&) {
    return std::nullopt;
  }
}

}  // namespace clickory::gui
