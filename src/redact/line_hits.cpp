#include "redact/line_hits.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "redact/box_merge.h"
#include "redact/text_patterns.h"

namespace clickory::redact {
namespace {

// OCR leaves gaps inside one token that are a small part of the letters' height, where a
// typed space in a proportional font is about twice as wide.
constexpr double CLOSE_GAP_OF_HEIGHT = 0.22;

// In fixed-width fonts OCR splits tokens far more often, with gaps of up to half the
// height, as wide as a typed space in proportional fonts; joined at that width are only
// pieces that cannot be words of a sentence.
constexpr double WIDE_GAP_OF_HEIGHT = 0.6;

// Letters only, no capital after the first: "for", "Deploy", but not "rKoOEuxN" or "API".
bool plain_word(const std::string& text) {
  if (text.empty()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!std::isalpha(c) || (i > 0 && std::isupper(c))) return false;
  }
  return true;
}

bool joined(const OcrWord& left, const OcrWord& right, Reading reading) {
  const int gap = right.box.x - (left.box.x + left.box.width);
  const int height = std::max(left.box.height, right.box.height);
  switch (reading) {
    case Reading::as_spaced:
      return false;
    case Reading::close_joined:
      return gap <= CLOSE_GAP_OF_HEIGHT * height;
    case Reading::wide_joined:
      return gap <= WIDE_GAP_OF_HEIGHT * height && !plain_word(left.text) &&
             !plain_word(right.text);
  }
  return false;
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

LineText line_text(const OcrLine& line, Reading reading) {
  LineText out;
  for (std::size_t w = 0; w < line.size(); ++w) {
    if (w > 0 && !joined(line[w - 1], line[w], reading)) append(out, ' ', -1, 0);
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
  for (Reading reading : {Reading::as_spaced, Reading::close_joined, Reading::wide_joined}) {
    const LineText text = line_text(line, reading);
    for (const TextMatch& m : match_sensitive_text(text.text))
      hits.push_back({m.kind, box_of_range(line, text, m.begin, m.end)});
  }
  return merge_hits(std::move(hits));
}

}  // namespace clickory::redact
