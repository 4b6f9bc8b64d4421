#include "redact/line_hits.h"

#include <algorithm>
#include <optional>

#include "redact/box_merge.h"
#include "redact/text_patterns.h"

namespace clickory::redact {
namespace {

// Gaps OCR leaves inside one token are a small part of the letters' height; a typed space
// is well above it, even in narrow fonts.
constexpr double CLOSE_GAP_OF_HEIGHT = 0.22;

bool close(const OcrWord& left, const OcrWord& right) {
  const int gap = right.box.x - (left.box.x + left.box.width);
  const int height = std::max(left.box.height, right.box.height);
  return gap <= CLOSE_GAP_OF_HEIGHT * height;
}

void append(LineText& out, char c, int word, int offset) {
  out.text += c;
  out.word.push_back(word);
  out.offset.push_back(offset);
}

Box word_part(const OcrWord& word, int first, int last_exclusive) {
  const auto size = static_cast<double>(std::max<std::size_t>(word.text.size(), 1));
  const int x0 = word.box.x + static_cast<int>(word.box.width * (first / size));
  const int x1 = word.box.x + static_cast<int>(word.box.width * (last_exclusive / size) + 0.999);
  return {x0, word.box.y, std::max(1, x1 - x0), word.box.height};
}

}  // namespace

LineText line_text(const OcrLine& line, bool join_close) {
  LineText out;
  for (std::size_t w = 0; w < line.size(); ++w) {
    if (w > 0 && !(join_close && close(line[w - 1], line[w]))) append(out, ' ', -1, 0);
    for (std::size_t i = 0; i < line[w].text.size(); ++i)
      append(out, line[w].text[i], static_cast<int>(w), static_cast<int>(i));
  }
  return out;
}

Box box_of_range(const OcrLine& line, const LineText& text, std::size_t begin, std::size_t end) {
  std::optional<Box> box;
  for (std::size_t at = begin; at < end;) {
    const int w = text.word[at];
    if (w < 0) {
      ++at;
      continue;
    }
    const int first = text.offset[at];
    while (at < end && text.word[at] == w) ++at;
    const Box part = word_part(line[static_cast<std::size_t>(w)], first, text.offset[at - 1] + 1);
    box = box ? union_of(*box, part) : part;
  }
  return box.value_or(Box{});
}

std::vector<Hit> hits_in_line(const OcrLine& line) {
  std::vector<Hit> hits;
  for (bool join : {false, true}) {
    const LineText text = line_text(line, join);
    for (const TextMatch& m : match_sensitive_text(text.text))
      hits.push_back({m.kind, box_of_range(line, text, m.begin, m.end)});
  }
  return merge_hits(std::move(hits));
}

}  // namespace clickory::redact
