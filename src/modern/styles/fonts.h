#pragma once
// The font table of the modern front end.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <QFont>

namespace clickory::modern {

struct FontEntry {
  std::string family;
  int point_size;
  std::optional<QFont::Weight> weight;  // absent: Qt's default weight
};

// Font entries by role ("default", "header_small", "button", "label", ...).
extern const std::map<std::string, FontEntry, std::less<>> FONTS;

// A new font for the role; an unknown or empty role gives the "default" entry.
QFont create_font(std::string_view font_key);

}  // namespace clickory::modern
