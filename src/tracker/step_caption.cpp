#include "tracker/step_caption.h"

#include <algorithm>
#include <array>
#include <vector>

namespace clickory::tracker {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;
constexpr char32_t FIRST_STRONG_ISOLATE = 0x2068;
constexpr char32_t POP_DIRECTIONAL_ISOLATE = 0x2069;

// Roles that say nothing a reader could look for when the element has no name either.
constexpr std::array<std::string_view, 6> VAGUE_ROLES = {"", "group", "window", "label", "unknown", "filler"};

std::u32string decode(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    auto byte = static_cast<unsigned char>(text[i]);
    int length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
    char32_t c = length == 1 ? byte : length == 2 ? byte & 0x1F : length == 3 ? byte & 0x0F : byte & 0x07;
    bool valid = length > 0 && i + length <= text.size();
    for (int k = 1; valid && k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    static constexpr char32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    valid = valid && c >= SMALLEST[length] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    out.push_back(valid ? c : REPLACEMENT);
    i += valid ? length : 1;
  }
  return out;
}

std::string encode(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

bool is_space(char32_t c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x2028 || c == 0x2029;
}

// Controls, and the marks that change the direction of the text around them.
bool is_dropped(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

bool is_right_to_left(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFE) ||
         (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}

std::u32string collapsed(const std::u32string& text) {
  std::u32string out;
  bool pending_space = false;
  for (char32_t c : text) {
    if (is_space(c)) {
      pending_space = !out.empty();
    } else if (!is_dropped(c)) {
      if (pending_space) out.push_back(' ');
      pending_space = false;
      out.push_back(c);
    }
  }
  return out;
}

std::string in_quotes(std::string_view name) { return "'" + clean_name(name) + "'"; }

std::string with_article(const std::string& role) {
  bool vowel = !role.empty() && std::string_view("aeiou").find(role[0]) != std::string_view::npos;
  return (vowel ? "an " : "a ") + role;
}

// " in menu 'File > Recent'" and " in dialog 'Options'" where the element lies in them.
std::string context_words(const platform::AccessibleElement& e, const std::string& window_title) {
  std::vector<std::string> menus;
  std::string dialog;
  for (const auto& ancestor : e.ancestors) {
    if (ancestor.role == "menu") menus.insert(menus.begin(), clean_name(ancestor.name));
    if (ancestor.role == "dialog" && dialog.empty() && ancestor.name != window_title) dialog = ancestor.name;
  }
  std::string words;
  if (!menus.empty()) {
    std::string path;
    for (const auto& menu : menus) path += (path.empty() ? "" : " > ") + menu;
    words += " in menu '" + path + "'";
  }
  if (!dialog.empty()) words += " in dialog " + in_quotes(dialog);
  return words;
}

bool says_something(const platform::AccessibleElement& e) {
  if (e.is_password) return true;
  if (!clean_name(e.name).empty()) return e.role != "window";
  return std::find(VAGUE_ROLES.begin(), VAGUE_ROLES.end(), e.role) == VAGUE_ROLES.end();
}

std::string element_words(const platform::AccessibleElement& e) {
  if (e.is_password) return "on a password field";
  std::string name = clean_name(e.name);
  if (name.empty()) return "on " + with_article(e.role);
  return "on '" + name + "'" + (e.role.empty() ? "" : " (" + e.role + ")");
}

}  // namespace

std::string press_words(const std::string& button, bool doubled) {
  std::string which = button == "Button.left" ? "" : button == "Button.right" ? "Right " : button == "Button.middle" ? "Middle " : "Side button ";
  if (doubled) return which.empty() ? "Double click" : which + "double click";
  return which.empty() ? "Left click" : which + "click";
}

std::string clean_name(std::string_view name) {
  std::u32string text = collapsed(decode(name));
  if (text.size() > MAX_NAME_CHARACTERS) {
    text.resize(MAX_NAME_CHARACTERS - 1);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    text.push_back(U'…');
  }
  if (std::any_of(text.begin(), text.end(), is_right_to_left))
    text = FIRST_STRONG_ISOLATE + text + POP_DIRECTIONAL_ISOLATE;
  return encode(text);
}

std::string compose_caption(const std::string& press, const std::optional<platform::AccessibleElement>& element,
                            const std::string& window_title) {
  std::string sentence = press;
  if (element && says_something(*element))
    sentence += " " + element_words(*element) + context_words(*element, window_title);
  std::string title = clean_name(window_title);
  if (!title.empty()) sentence += " in '" + title + "'";
  return sentence;
}

}  // namespace clickory::tracker
