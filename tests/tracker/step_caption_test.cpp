#include <gtest/gtest.h>

#include "tracker/step_caption.h"

namespace clickory::tracker {
namespace {

using platform::AccessibleElement;

struct SentenceCase {
  const char* name;
  std::string press;
  std::optional<AccessibleElement> element;
  std::string title;
  std::string expected;
};

class Sentences : public ::testing::TestWithParam<SentenceCase> {};

TEST_P(Sentences, NameWhatWasPressedAndWhere) {
  const auto& c = GetParam();
  EXPECT_EQ(compose_caption(c.press, c.element, c.title), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Sentences,
    ::testing::Values(
        SentenceCase{"Button", "Left click", AccessibleElement{"Save", "button"}, "Untitled - Notepad",
                     "Left click on 'Save' (button) in 'Untitled - Notepad'"},
        SentenceCase{"MenuPath", "Left click",
                     AccessibleElement{"Save As…", "menu item", {{"Recent", "menu"}, {"File", "menu"}, {"", "menu bar"}}},
                     "Untitled - Notepad",
                     "Left click on 'Save As…' (menu item) in menu 'File > Recent' in 'Untitled - Notepad'"},
        SentenceCase{"Dialog", "Double click",
                     AccessibleElement{"OK", "button", {{"Options", "group"}, {"Preferences", "dialog"}}}, "Editor",
                     "Double click on 'OK' (button) in dialog 'Preferences' in 'Editor'"},
        SentenceCase{"DialogThatIsTheWindowItself", "Left click",
                     AccessibleElement{"OK", "button", {{"Save As", "dialog"}}}, "Save As",
                     "Left click on 'OK' (button) in 'Save As'"},
        SentenceCase{"PasswordNeverNamed", "Left click",
                     AccessibleElement{"hunter2", "password field", {}, true}, "Login",
                     "Left click on a password field in 'Login'"},
        SentenceCase{"UnnamedControl", "Right click", AccessibleElement{"", "text field"}, "Form",
                     "Right click on a text field in 'Form'"},
        SentenceCase{"UnnamedIconTakesAn", "Left click", AccessibleElement{"", "icon"}, "Files",
                     "Left click on an icon in 'Files'"},
        SentenceCase{"RoleUnknown", "Left click", AccessibleElement{"Zoom", ""}, "Viewer",
                     "Left click on 'Zoom' in 'Viewer'"},
        SentenceCase{"NothingKnown", "Left click", std::nullopt, "Calculator", "Left click in 'Calculator'"},
        SentenceCase{"VagueElement", "Middle click", AccessibleElement{"", "group"}, "Calculator",
                     "Middle click in 'Calculator'"},
        SentenceCase{"TheWindowItself", "Left click", AccessibleElement{"Calculator", "window"}, "Calculator",
                     "Left click in 'Calculator'"},
        SentenceCase{"NoTitle", "Left click", AccessibleElement{"Go", "button"}, "", "Left click on 'Go' (button)"},
        SentenceCase{"NothingAtAll", "Left click", std::nullopt, "", "Left click"},
        SentenceCase{"NamesCleanedToo", "Left click", AccessibleElement{"Save\n\tnow\x1b", "button"}, "A\x07 B",
                     "Left click on 'Save now' (button) in 'A B'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PressWords, ButtonAndMergedPresses) {
  EXPECT_EQ(press_words("Button.left", false), "Left click");
  EXPECT_EQ(press_words("Button.left", true), "Double click");
  EXPECT_EQ(press_words("Button.right", false), "Right click");
  EXPECT_EQ(press_words("Button.right", true), "Right double click");
  EXPECT_EQ(press_words("Button.middle", false), "Middle click");
  EXPECT_EQ(press_words("Button.x1", false), "Side button click");
}

struct NameCase {
  const char* name;
  std::string raw;
  std::string expected;
};

class Names : public ::testing::TestWithParam<NameCase> {};

TEST_P(Names, AreCleaned) { EXPECT_EQ(clean_name(GetParam().raw), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Table, Names,
    ::testing::Values(
        NameCase{"Plain", "Save", "Save"},
        NameCase{"ControlsGone", std::string("a\0b\x01" "c\x7f" "d\u0085e", 10), "abcd e"},
        NameCase{"SpacesCollapsedAndTrimmed", "  two \r\n words  ", "two words"},
        NameCase{"DirectionOverridesGone", "abc\u202Egnp.exe", "abcgnp.exe"},
        NameCase{"RightToLeftIsolated", "שמור", "\u2068שמור\u2069"},
        NameCase{"MixedIsolated", "File קובץ", "\u2068File קובץ\u2069"},
        NameCase{"InvalidUtf8Replaced", "a\xff" "b\xc3", "a\uFFFDb\uFFFD"},
        NameCase{"OverlongReplaced", "\xc0\xaf", "\uFFFD\uFFFD"},
        NameCase{"Emoji", "🗑️ Delete", "🗑️ Delete"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NameLength, LongNamesAreCutOnACharacter) {
  std::string ten_thousand;
  for (int i = 0; i < 10000; ++i) ten_thousand += "é";
  std::string cut = clean_name(ten_thousand);
  std::string expected;
  for (std::size_t i = 0; i + 1 < MAX_NAME_CHARACTERS; ++i) expected += "é";
  EXPECT_EQ(cut, expected + "…");
  std::string exactly(MAX_NAME_CHARACTERS, 'x');
  EXPECT_EQ(clean_name(exactly), exactly);
}

}  // namespace
}  // namespace clickory::tracker
