#pragma once
// From a line of OCR words to hits with boxes: the words are read as a text three times, as
// OCR spaced them, with the words that nearly touch joined, and with pieces as far apart as
// a space joined unless one is a plain word (OCR splits keys, above all in fixed-width fonts,
// and puts spaces into mail addresses), and each match's characters are mapped back onto the
// part of the words they came from.

#include <optional>
#include <string>
#include <vector>

#include "redact/ocr_word.h"

namespace clickory::redact {

// A line as one text, with for every byte the word it came from (-1: a space between words)
// and its byte offset in that word.
struct LineText {
  std::string text;
  std::vector<int> word;
  std::vector<int> offset;
};

enum class Reading {
  as_spaced,     // a space between every two words
  close_joined,  // words closer than a small part of their height joined
  wide_joined,   // also pieces as far apart as a space, unless either is a plain word
};

// The line in one reading.
LineText line_text(const OcrLine& line, Reading reading);

// The box of the bytes [begin, end) of `text`: the words they touch, a partly taken word
// cut in proportion to its bytes.
Box box_of_range(const OcrLine& line, const LineText& text, std::size_t begin, std::size_t end);

// Every hit in the line, from all readings, overlapping hits merged.
std::vector<Hit> hits_in_line(const OcrLine& line);

}  // namespace clickory::redact
