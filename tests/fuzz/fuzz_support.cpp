#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "common/console.h"
#include "support/temp_dir.h"

namespace clickory::fuzz {

void quiet_console() {
  console::set_sink([](const std::string&) {});
  console::set_echo(false);
}

const std::filesystem::path& scratch_dir() {
  static testing::TempDir dir;
  return dir.path();
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
    std::abort();
  }
}

}  // namespace clickory::fuzz
