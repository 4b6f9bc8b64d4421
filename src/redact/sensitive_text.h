#pragma once
// Sensitive text in screenshots: the words OCR reads, matched against what should not leave
// the machine (mail addresses, phone and card numbers, IBANs, keys and tokens, addresses in
// logs, secret values in links), each hit a box in picture pixels. Covering happens only
// where the caller asks for it; the finder itself never changes a picture.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/rgb_image.h"

namespace clickory::redact {

enum class HitKind { email, phone, card, iban, key, token, ip_address, secret_value };

// The kind as listings write it: "email", "phone", "card", "iban", "key", "token", "ip",
// "secret".
std::string_view kind_name(HitKind kind);

struct Box {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Box&) const = default;
};

struct Hit {
  HitKind kind = HitKind::email;
  Box box;  // inside the picture, never empty
  bool operator==(const Hit&) const = default;
};

// OCR cannot start: the language model is missing or damaged. The text is for the user and
// names the model file.
class FinderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The most pixels the finder reads: beyond this OCR's time and memory grow past any use
// (a picture of several 4K screens still passes).
constexpr long long MAX_OCR_PIXELS = 40'000'000;

// A picture above MAX_OCR_PIXELS; callers skip it with a line and go on.
class PictureTooLarge : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the English model is looked for unless one is given: beside the program on Windows,
// Debian's tessdata folder on Linux; CLICKORY_TESSDATA overrides both.
std::filesystem::path default_model_dir();

// One OCR engine with its model loaded. Loading takes a moment, so keep one for many
// pictures; it is not for several threads at once (find_in_pictures runs one per thread).
class SensitiveTextFinder {
 public:
  // Raises FinderError when the model in model_dir cannot be loaded.
  explicit SensitiveTextFinder(const std::filesystem::path& model_dir = default_model_dir());
  ~SensitiveTextFinder();
  SensitiveTextFinder(const SensitiveTextFinder&) = delete;
  SensitiveTextFinder& operator=(const SensitiveTextFinder&) = delete;

  // Every hit in the picture, top to bottom. An empty or blank picture has none; one above
  // MAX_OCR_PIXELS raises PictureTooLarge. Checks for cancellation between its passes.
  std::vector<Hit> find(const RgbImage& picture);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// One picture's outcome in a batch: its hits, or why it was skipped (unreadable, too large).
struct PictureHits {
  std::filesystem::path file;
  std::vector<Hit> hits;
  std::optional<std::string> skipped;
};

// The hits of each file, in the order given, found on every core (threads = 0) with one
// finder a thread. on_progress(done, total) is called after each picture, one call at a time.
// Raises FinderError before any picture is read when the model cannot be loaded, and
// WorkCancelled when cancelled.
std::vector<PictureHits> find_in_pictures(
    const std::vector<std::filesystem::path>& files,
    const std::function<void(std::size_t done, std::size_t total)>& on_progress = {},
    unsigned threads = 0, const std::filesystem::path& model_dir = default_model_dir());

// Paints each hit's box over the picture in an opaque colour, clipped to the picture.
void cover_hits(RgbImage& picture, const std::vector<Hit>& hits,
                std::array<std::uint8_t, 3> color = {0, 0, 0});

}  // namespace clickory::redact
