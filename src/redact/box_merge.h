#pragma once
// Hits found more than once (in both readings of a line, in several passes over a picture)
// become one box each; every box ends up inside the picture.

#include <vector>

#include "redact/sensitive_text.h"

namespace clickory::redact {

Box union_of(const Box& a, const Box& b);
bool boxes_overlap(const Box& a, const Box& b);

// Overlapping hits merged into their union under the most specific of their kinds; sorted
// top to bottom, then left to right.
std::vector<Hit> merge_hits(std::vector<Hit> hits);

// The box grown by `margin` on each side and cut to a width x height picture; empty when
// nothing of it is inside.
Box clipped(const Box& box, int width, int height, int margin = 0);

// Hits with their boxes grown and clipped, those left empty dropped.
std::vector<Hit> clipped_hits(const std::vector<Hit>& hits, int width, int height, int margin);

}  // namespace clickory::redact
