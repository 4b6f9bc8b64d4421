#include "launcher/banner.h"

#include <algorithm>
#include <cctype>

#include "common/console.h"

namespace clickory::launcher {

void print_banner(const std::string& ui_name) {
  const std::string rule(60, '=');
  std::string shown = ui_name;
  std::transform(shown.begin(), shown.end(), shown.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  console::line(rule);
  console::line("Clickory - Smart Documentation Tool");
  console::line(rule);
  console::line("UI Framework: " + shown);
  console::line(rule);
  console::line("");
}

}  // namespace clickory::launcher
