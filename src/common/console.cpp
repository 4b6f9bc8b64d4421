#include "common/console.h"

#include <cstdio>
#include <mutex>

namespace clickory::console {
namespace {

struct State {
  std::mutex mutex;
  Sink sink;
  bool echo = true;
};

// Never destroyed: detached capture threads may still log while the process exits.
State& state() {
  static State* s = new State();
  return *s;
}

}  // namespace

void line(std::string_view text) {
  std::string whole(text);
  whole.push_back('\n');
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (s.echo) {
    std::fwrite(whole.data(), 1, whole.size(), stdout);
    std::fflush(stdout);
  }
  if (s.sink) {
    whole.pop_back();
    s.sink(whole);
  }
}

std::string printable(std::string_view text, size_t limit) {
  std::string shown;
  for (unsigned char c : text.substr(0, limit)) {
    if (c == '\n') shown += "\\n";
    else if (c == '\r') shown += "\\r";
    else if (c == '\t') shown += "\\t";
    else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    } else {
      shown += static_cast<char>(c);
    }
  }
  if (text.size() > limit) shown += "...";
  return shown;
}

void set_sink(Sink sink) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.sink = std::move(sink);
}

void set_echo(bool echo) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.echo = echo;
}

}  // namespace clickory::console
