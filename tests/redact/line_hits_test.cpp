#include "redact/line_hits.h"

#include <gtest/gtest.h>

#include "redact/box_merge.h"

namespace clickory::redact {
namespace {

// Words of a line 20 pixels high, each character 10 pixels wide, `gap` pixels apart.
OcrLine line_of(const std::vector<std::string>& words, const std::vector<int>& gaps) {
  OcrLine line;
  int x = 100;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const int width = static_cast<int>(words[i].size()) * 10;
    line.push_back({words[i], {x, 50, width, 20}, 90});
    x += width + (i < gaps.size() ? gaps[i] : 12);
  }
  return line;
}

TEST(LineHits, APartOfAWordIsCoveredInProportion) {
  // "mail:ann@example.org" is one word; only its last 15 characters are the address.
  const OcrLine line = line_of({"mail:ann@example.org"}, {});
  const auto hits = hits_in_line(line);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].kind, HitKind::email);
  EXPECT_EQ(hits[0].box, (Box{150, 50, 150, 20}));
}

TEST(LineHits, WordsSplitByOcrAreJoinedAndCoveredWhole) {
  struct Split {
    std::vector<std::string> words;
    std::vector<int> gaps;
    HitKind kind;
    int first_word, last_word;  // the words the hit must cover
  };
  const Split splits[] = {
      {{"key", "ghp_x7Kq2LmN9v", "R4tB8wZ3cY6pD1fH5jS0aE"}, {12, 2}, HitKind::key, 1, 2},
      {{"to", "jane.doe", "@example.com"}, {12, 1}, HitKind::email, 1, 2},
      {{"eyJhbGciOiJIUzI1NiJ9.", "eyJzdWIiOiIxMjM0In0"}, {3}, HitKind::token, 0, 1},
  };
  for (const Split& s : splits) {
    const OcrLine line = line_of(s.words, s.gaps);
    const auto hits = hits_in_line(line);
    ASSERT_EQ(hits.size(), 1u) << s.words[1];
    EXPECT_EQ(hits[0].kind, s.kind) << s.words[1];
    const Box& first = line[s.first_word].box;
    const Box& last = line[s.last_word].box;
    EXPECT_EQ(hits[0].box, (Box{first.x, 50, last.x + last.width - first.x, 20})) << s.words[1];
  }
}

TEST(LineHits, WordsAWholeSpaceApartStaySeparate) {
  // A long token followed, after a typed space, by a word that would extend it.
  const auto hits = hits_in_line(line_of({"Zx81Qa0pLm4Tr7Vb2Nc9Kd3H", "Expires"}, {12}));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].box.width, 240);
}

TEST(BoxMerge, MergesOverlapsClipsToThePictureAndSorts) {
  std::vector<Hit> hits = {{HitKind::phone, {50, 40, 30, 10}},
                           {HitKind::email, {10, 10, 20, 10}},
                           {HitKind::token, {25, 15, 20, 10}}};
  const auto merged = merge_hits(hits);
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0], (Hit{HitKind::email, {10, 10, 35, 15}}));
  EXPECT_EQ(merged[1].kind, HitKind::phone);

  const std::vector<Hit> edge = {{HitKind::key, {90, -5, 30, 20}}, {HitKind::key, {200, 0, 5, 5}}};
  const auto inside = clipped_hits(edge, 100, 50, 2);
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_EQ(inside[0].box, (Box{88, 0, 12, 17}));
}

}  // namespace
}  // namespace clickory::redact
