#include "redact/flat_panels.h"

#include <gtest/gtest.h>

namespace clickory::redact {
namespace {

void fill(RgbImage& picture, const Box& box, std::array<std::uint8_t, 3> colour) {
  for (int y = box.y; y < box.y + box.height; ++y)
    for (int x = box.x; x < box.x + box.width; ++x)
      std::copy(colour.begin(), colour.end(), picture.at(x, y));
}

// A button with bars for letters: the panel is the button, its letters light or dark.
TEST(FlatPanels, FindsButtonsWithTheirLettersPolarityAndNothingElse) {
  RgbImage picture(400, 200);
  fill(picture, {0, 0, 400, 200}, {250, 250, 250});
  fill(picture, {20, 20, 160, 32}, {11, 99, 206});  // blue button, white letters
  for (int x = 34; x < 160; x += 9) fill(picture, {x, 30, 4, 12}, {255, 255, 255});
  fill(picture, {20, 80, 160, 32}, {240, 200, 60});  // yellow button, dark letters
  for (int x = 34; x < 160; x += 9) fill(picture, {x, 90, 4, 12}, {20, 20, 20});
  fill(picture, {220, 20, 160, 32}, {200, 30, 30});   // a plain red block: nothing on it
  fill(picture, {20, 150, 360, 4}, {120, 120, 120});  // a rule: too thin
  const auto panels = flat_panels(picture);
  ASSERT_EQ(panels.size(), 2u);
  EXPECT_EQ(panels[0].box, (Box{20, 20, 160, 32}));
  EXPECT_TRUE(panels[0].light_text);
  EXPECT_EQ(panels[1].box, (Box{20, 80, 160, 32}));
  EXPECT_FALSE(panels[1].light_text);
  EXPECT_TRUE(flat_panels(RgbImage()).empty());
}

}  // namespace
}  // namespace clickory::redact
