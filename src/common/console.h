#pragma once
// The console log: one whole line per event on standard output, flushed at once.
// Lines written from different threads never interleave.

#include <functional>
#include <string>
#include <string_view>

namespace clickory::console {

// Writes `text` followed by a line feed as one piece, then flushes.
void line(std::string_view text);

// `text` safe to print on one line: control characters (line breaks, escape sequences,
// NUL) shown as \n, \r, \t or \xNN, and text beyond `limit` bytes cut with "...".
std::string printable(std::string_view text, size_t limit = 200);

// Routes every line to `sink` as well as standard output (pass nullptr to stop).
// Tests use it to read what was printed.
using Sink = std::function<void(const std::string&)>;
void set_sink(Sink sink);

// Stops writing to standard output while a sink is set (for quiet tests).
void set_echo(bool echo);

}  // namespace clickory::console
