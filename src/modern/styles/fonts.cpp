#include "modern/styles/fonts.h"

namespace clickory::modern {

const std::map<std::string, FontEntry, std::less<>> FONTS = {
    {"default", {"Segoe UI", 10, std::nullopt}},
    {"header_large", {"Segoe UI Semibold", 28, QFont::DemiBold}},
    {"header_medium", {"Segoe UI Semibold", 20, QFont::DemiBold}},
    {"header_small", {"Segoe UI Semibold", 15, QFont::DemiBold}},
    {"button", {"Segoe UI", 11, QFont::Normal}},
    {"button_large", {"Segoe UI Semibold", 12, QFont::DemiBold}},
    {"label", {"Segoe UI", 10, QFont::Normal}},
    {"label_small", {"Segoe UI", 9, QFont::Normal}},
    {"label_bold", {"Segoe UI", 10, QFont::DemiBold}},
    {"monospace", {"Consolas", 10, std::nullopt}},
};

QFont create_font(std::string_view font_key) {
  auto found = FONTS.find(font_key);
  const FontEntry& entry = found != FONTS.end() ? found->second : FONTS.at("default");
  QFont font(QString::fromStdString(entry.family), entry.point_size);
  if (entry.weight) font.setWeight(*entry.weight);
  return font;
}

}  // namespace clickory::modern
