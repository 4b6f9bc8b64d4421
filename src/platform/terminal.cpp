#include "platform/terminal.h"

#include <cstdlib>
#include <mutex>
#include <string_view>

#include "platform/fake/fake_terminal.h"

namespace clickory::platform {
namespace {

struct TerminalSlot {
  std::mutex mutex;
  std::shared_ptr<Terminal> current;
};

TerminalSlot& terminal_slot() {
  static TerminalSlot* s = new TerminalSlot();  // stop requests may arrive while the process exits
  return *s;
}

std::shared_ptr<Terminal> choose_terminal() {
  const char* wanted = std::getenv("CLICKORY_PLATFORM");
  if (wanted && std::string_view(wanted) == "fake") return std::make_shared<FakeTerminal>();
  return make_native_terminal();
}

}  // namespace

std::shared_ptr<Terminal> terminal() {
  TerminalSlot& s = terminal_slot();
  std::lock_guard lock(s.mutex);
  if (!s.current) s.current = choose_terminal();
  return s.current;
}

void set_terminal(std::shared_ptr<Terminal> t) {
  TerminalSlot& s = terminal_slot();
  std::lock_guard lock(s.mutex);
  s.current = std::move(t);
}

}  // namespace clickory::platform
