#pragma once
// What counts as sensitive in a line of text: the patterns, their checks (Luhn, IBAN check
// digits, the ranges of an address) and what looks alike but is left alone (dates, times,
// amounts). Pure text work, so every case can be tried without OCR.

#include <cstddef>
#include <string_view>
#include <vector>

#include "redact/sensitive_text.h"

namespace clickory::redact {

// One hit in a text: its kind and the bytes [begin, end) it covers.
struct TextMatch {
  HitKind kind = HitKind::email;
  std::size_t begin = 0;
  std::size_t end = 0;
  bool operator==(const TextMatch&) const = default;
};

// The hits in `text`, left to right, none overlapping another; where two patterns claim the
// same characters the more specific one (a key before a long token, a card before a phone
// number) keeps them.
std::vector<TextMatch> match_sensitive_text(std::string_view text);

// Whether the text as a whole reads as a calendar date ("2024-01-15", "15.01.2024",
// "01/15/2024"), which digit patterns must not take for a number.
bool looks_like_date(std::string_view text);

}  // namespace clickory::redact
