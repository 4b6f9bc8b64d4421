#pragma once
// From a line of OCR words to hits with boxes: the words are read as a text twice, once as
// OCR spaced them and once with the words that nearly touch joined (OCR splits keys and
// puts spaces into mail addresses), and each match's characters are mapped back onto the
// part of the words they came from.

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

// The words joined by single spaces; with `join_close` words closer than a fraction of the
// line's height are joined without one.
LineText line_text(const OcrLine& line, bool join_close);

// The box of the bytes [begin, end) of `text`: the words they touch, a partly taken word
// cut in proportion to its bytes.
Box box_of_range(const OcrLine& line, const LineText& text, std::size_t begin, std::size_t end);

// Every hit in the line, from both readings, overlapping hits of one kind merged.
std::vector<Hit> hits_in_line(const OcrLine& line);

}  // namespace clickory::redact
