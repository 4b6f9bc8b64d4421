// Placeholder until the OCR finder lands: finds nothing.
#include <algorithm>

#include "redact/sensitive_text.h"

namespace clickory::redact {

std::string_view kind_name(HitKind kind) {
  switch (kind) {
    case HitKind::email:
      return "email";
    case HitKind::phone:
      return "phone";
    case HitKind::card:
      return "card";
    case HitKind::iban:
      return "iban";
    case HitKind::key:
      return "key";
    case HitKind::token:
      return "token";
    case HitKind::ip_address:
      return "ip";
    case HitKind::secret_value:
      return "secret";
  }
  return "unknown";
}

std::filesystem::path default_model_dir() { return {}; }

struct SensitiveTextFinder::Impl {};
SensitiveTextFinder::SensitiveTextFinder(const std::filesystem::path&)
    : impl_(std::make_unique<Impl>()) {}
SensitiveTextFinder::~SensitiveTextFinder() = default;
std::vector<Hit> SensitiveTextFinder::find(const RgbImage&) { return {}; }

std::vector<PictureHits> find_in_pictures(
    const std::vector<std::filesystem::path>& files,
    const std::function<void(std::size_t, std::size_t)>& on_progress, unsigned,
    const std::filesystem::path&) {
  std::vector<PictureHits> out;
  for (const auto& f : files) {
    out.push_back({f, {}, std::nullopt});
    if (on_progress) on_progress(out.size(), files.size());
  }
  return out;
}

void cover_hits(RgbImage& picture, const std::vector<Hit>& hits,
                std::array<std::uint8_t, 3> color) {
  for (const auto& h : hits) {
    const int x0 = std::max(0, h.box.x), y0 = std::max(0, h.box.y);
    const int x1 = std::min(picture.width, h.box.x + h.box.width);
    const int y1 = std::min(picture.height, h.box.y + h.box.height);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) std::copy(color.begin(), color.end(), picture.at(x, y));
  }
}

}  // namespace clickory::redact
