// Sidecar JSON beside a screenshot comes from outside: any content gives a description or
// nothing, never a failure, and reading the file agrees with reading its text.

#include <cstdio>
#include <cstdlib>

#include "fuzz_support.h"
#include "util/sidecar.h"

using namespace clickory;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quiet_console();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string from_text = util::parse_sidecar_text(fuzz::as_text(data, size));
  std::filesystem::path image = fuzz::scratch_dir() / "screenshot.png";
  fuzz::write_file(util::sidecar_path(image), fuzz::as_text(data, size));
  if (util::read_sidecar_text(image) != from_text) {
    std::fprintf(stderr, "sidecar: the file and its text give different descriptions\n");
    std::abort();
  }
  return 0;
}
