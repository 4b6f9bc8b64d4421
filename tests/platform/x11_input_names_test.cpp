// How the X11 listeners name buttons and keys and which characters keys type.

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "platform/x11/x11_input.h"

namespace clickory::platform::x11 {
namespace {

TEST(X11ButtonNames, PressesAreNamedAndWheelStepsAreNot) {
  struct Case {
    unsigned int button;
    std::optional<std::string> name;
  } cases[] = {{1, "Button.left"}, {2, "Button.middle"}, {3, "Button.right"},
               {4, std::nullopt}, {5, std::nullopt},     {6, std::nullopt},
               {7, std::nullopt}, {8, "Button.x1"},      {9, "Button.x2"},
               {10, "Button.button10"}};
  for (auto& c : cases) EXPECT_EQ(button_name(c.button), c.name) << c.button;
}

TEST(X11KeyNames, SpecialKeysHaveListenerNames) {
  struct Case {
    KeySym keysym;
    const char* name;
  } cases[] = {{XK_Return, "Key.enter"}, {XK_KP_Enter, "Key.enter"}, {XK_Shift_L, "Key.shift"},
               {XK_Shift_R, "Key.shift_r"}, {XK_Control_L, "Key.ctrl"}, {XK_F1, "Key.f1"},
               {XK_F12, "Key.f12"}, {XK_Escape, "Key.esc"}, {XK_BackSpace, "Key.backspace"},
               {XK_Page_Down, "Key.page_down"}, {XK_a, "Key.a"}, {XK_A, "Key.a"},
               {XK_exclam, "Key.exclam"}, {NoSymbol, "Key.keycode_93"}};
  for (auto& c : cases) EXPECT_EQ(key_name(c.keysym, 93), c.name) << c.name;
}

TEST(X11KeyCharacters, PrintableKeysTypeUtf8AndControlsNothing) {
  struct Case {
    KeySym keysym;
    std::string character;
  } cases[] = {{XK_a, "a"},           {XK_Q, "Q"},          {XK_space, " "},
               {XK_exclam, "!"},      {XK_eacute, "é"},     {XK_EuroSign, "€"},
               {XK_Cyrillic_ya, "я"}, {0x0101f642, "🙂"},  {XK_KP_7, "7"},
               {XK_Return, ""},       {XK_Tab, ""},         {XK_Escape, ""},
               {XK_BackSpace, ""},    {XK_Delete, ""},      {XK_Shift_L, ""},
               {XK_F1, ""},           {NoSymbol, ""}};
  for (auto& c : cases) EXPECT_EQ(key_character(c.keysym), c.character) << std::hex << c.keysym;
}

}  // namespace
}  // namespace clickory::platform::x11
