#pragma once
// Whether a model file is whole. Tesseract aborts the whole program on a model whose network
// data is damaged, so a model with a recorded fingerprint is compared with it before it is
// loaded: the MD5 in "<model>.md5" beside it (the Windows installer writes one), or on
// Linux the one dpkg recorded when it installed Debian's package.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace clickory::redact {

// The fingerprint recorded for the model file (lower-case hex), if any.
std::optional<std::string> recorded_fingerprint(const std::filesystem::path& model);

// The fingerprint of a model's bytes, as recorded (lower-case hex MD5).
std::string fingerprint_of(std::string_view data);

// The fingerprint dpkg recorded for `model` in a package's md5sums text ("<md5>  <path
// without the leading slash>" a line), if it lists it.
std::optional<std::string> fingerprint_in_md5sums(std::string_view md5sums,
                                                  const std::filesystem::path& model);

}  // namespace clickory::redact
