// Sidecar JSON beside a screenshot comes from outside: any content gives a description or
// nothing and an edited mark or none, never a failure; reading the file agrees with reading
// its text, and marking an edit keeps the description.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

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
  std::optional<bool> edited = util::parse_sidecar_edited(fuzz::as_text(data, size));
  if (util::read_sidecar_edited(image) != edited.value_or(false)) {
    std::fprintf(stderr, "sidecar: the file and its text give different edited marks\n");
    std::abort();
  }
  try {
    std::optional<std::string> marked = util::updated_sidecar_description(fuzz::as_text(data, size), from_text, true);
    if (!marked || util::parse_sidecar_text(*marked) != from_text || util::parse_sidecar_edited(*marked) != true) {
      std::fprintf(stderr, "sidecar: marking an edit lost the description or the mark\n");
      std::abort();
    }
  } catch (const std::invalid_argument&) {
    // content that is no JSON object is refused, never overwritten
  }
  return 0;
}
