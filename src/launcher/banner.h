#pragma once
// The start-up banner on the console.

#include <string>

namespace clickory::launcher {

// Rule, product line, rule, "UI Framework: {NAME}", rule, empty line.
void print_banner(const std::string& ui_name);

}  // namespace clickory::launcher
