#pragma once
// The small screenshot the finder's tests read (drawn by make_fixture.py), with where its
// sensitive items lie, and the check that a hit covers one of them and little else.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "redact/sensitive_text.h"

namespace clickory::redact {

inline std::filesystem::path fixture_picture(const char* name = "sensitive_lines.png") {
  const char* source = std::getenv("CLICKORY_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / "tests/redact/data" / name;
}

// The letters' boxes as Pillow drew them.
inline constexpr Box FIXTURE_EMAIL{79, 17, 183, 14};
inline constexpr Box FIXTURE_KEY{100, 49, 340, 15};
// In buttons.png: white letters on an orange button.
inline constexpr Box FIXTURE_BUTTON_EMAIL{100, 24, 148, 14};

// Whether `hit` covers all of `truth` and reaches no more than `slack` pixels past it.
inline ::testing::AssertionResult covers_snugly(const Box& hit, const Box& truth, int slack = 10) {
  const bool covers = hit.x <= truth.x && hit.y <= truth.y &&
                      hit.x + hit.width >= truth.x + truth.width &&
                      hit.y + hit.height >= truth.y + truth.height;
  const bool snug = hit.x >= truth.x - slack && hit.y >= truth.y - slack &&
                    hit.x + hit.width <= truth.x + truth.width + slack &&
                    hit.y + hit.height <= truth.y + truth.height + slack;
  if (covers && snug) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "box {" << hit.x << ", " << hit.y << ", " << hit.width << ", " << hit.height
         << "} for {" << truth.x << ", " << truth.y << ", " << truth.width << ", " << truth.height
         << "}: " << (covers ? "reaches too far" : "leaves letters uncovered");
}

}  // namespace clickory::redact
