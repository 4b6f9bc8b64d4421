#include "launcher/banner.h"

#include <algorithm>
#include <cctype>

#include "common/console.h"

namespace clickory::launcher {

void print_banner(const std::string& ui_name) {
  const std::string rule(60, '=');
  std::string upper = ui_name;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // The name comes from a file anyone may edit: it must not be able to forge console lines.
  std::string shown = console::printable(upper, 40);
  console::line(rule);
  console::line("Clickory - Smart Documentation Tool");
  console::line(rule);
  console::line("UI Framework: " + shown);
  console::line(rule);
  console::line("");
}

}  // namespace clickory::launcher
