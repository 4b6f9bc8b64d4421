#include "redact/model_check.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "common/utf8_path.h"
#include "platform/digest.h"
#include "redact/system_paths.h"

namespace clickory::redact {
namespace {

std::string text_of(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::optional<std::string> first_word(const std::string& text) {
  std::istringstream in(text);
  std::string word;
  if (!(in >> word) || word.size() != 32) return std::nullopt;
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word;
}

}  // namespace

std::string fingerprint_of(std::string_view data) {
  const platform::Md5 md5 =
      platform::md5_digest({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (std::uint8_t b : md5) hex += {digits[b >> 4], digits[b & 15]};
  return hex;
}

std::optional<std::string> fingerprint_in_md5sums(std::string_view md5sums,
                                                  const std::filesystem::path& model) {
  const std::string wanted = utf8_of(model.relative_path().generic_string());
  std::istringstream lines{std::string(md5sums)};
  for (std::string line; std::getline(lines, line);) {
    const auto space = line.find("  ");
    if (space != std::string::npos && line.substr(space + 2) == wanted)
      return first_word(line.substr(0, space));
  }
  return std::nullopt;
}

std::optional<std::string> recorded_fingerprint(const std::filesystem::path& model) {
  std::filesystem::path beside = model;
  beside += ".md5";
  std::error_code ec;
  if (std::filesystem::is_regular_file(beside, ec)) return first_word(text_of(beside));
  const std::filesystem::path md5sums = system_package_fingerprints();
  if (md5sums.empty() || !std::filesystem::is_regular_file(md5sums, ec)) return std::nullopt;
  return fingerprint_in_md5sums(text_of(md5sums), model);
}

}  // namespace clickory::redact
