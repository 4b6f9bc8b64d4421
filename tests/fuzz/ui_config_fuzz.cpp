// ui_config.json as anyone may have edited it: the front-end choice must come out as a name,
// with a warning at most, whatever the file holds.

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "fuzz_support.h"
#include "launcher/ui_config.h"

using namespace clickory;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quiet_console();
  // Started from the build tree, the program looks for its configuration in the current folder.
  std::filesystem::current_path(fuzz::scratch_dir());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::write_file(fuzz::scratch_dir() / "ui_config.json", fuzz::as_text(data, size));
  std::string name = launcher::load_ui_config();
  (void)launcher::is_modern_ui(name);
  return 0;
}
