// libvips pulls in GLib, whose headers use the word Qt defines as a macro: include it first.
#include "imaging/vips_image.h"
#include "modern/gui/qt_preview_thumbnail.h"

#include <cstring>

#include <QFuture>
#include <QPainter>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>

namespace clickory::modern {
namespace {

using imaging::VipsRef;

// Any colour layout libvips reads (grey, 16-bit, palette, alpha) as 8-bit sRGB.
bool to_srgb8(VipsRef& image) {
  VipsRef srgb;
  if (vips_colourspace(image.get(), srgb.out(), VIPS_INTERPRETATION_sRGB, nullptr) != 0) return false;
  VipsRef cast;
  if (vips_cast_uchar(srgb.get(), cast.out(), nullptr) != 0) return false;
  image = std::move(cast);
  return true;
}

std::optional<QImage> to_qimage(VipsImage* image) {
  int bands = vips_image_get_bands(image);
  if (bands != 3 && bands != 4) return std::nullopt;
  size_t size = 0;
  void* pixels = vips_image_write_to_memory(image, &size);
  if (!pixels) return std::nullopt;
  int w = vips_image_get_width(image), h = vips_image_get_height(image);
  QImage out(w, h, bands == 3 ? QImage::Format_RGB888 : QImage::Format_RGBA8888);
  size_t row = static_cast<size_t>(w) * bands;
  for (int y = 0; y < h; ++y)
    std::memcpy(out.scanLine(y), static_cast<const unsigned char*>(pixels) + row * y, row);
  g_free(pixels);
  return out;
}

}  // namespace

std::optional<QImage> decode_thumbnail(const std::filesystem::path& image, int width) {
  imaging::ensure_vips();
  VipsRef thumb;
  // The height bound never binds, so the width decides; truncated files count as broken.
  int failed = vips_thumbnail(image.c_str(), thumb.out(), width, "height", VIPS_MAX_COORD, "size",
                              VIPS_SIZE_BOTH, "fail_on", VIPS_FAIL_ON_TRUNCATED, nullptr);
  std::optional<QImage> result;
  if (failed == 0 && to_srgb8(thumb)) result = to_qimage(thumb.get());
  if (!result) vips_error_clear();
  return result;
}

ThumbnailLabel::ThumbnailLabel(QWidget* parent) : QLabel(parent) {}

void ThumbnailLabel::set_image(QImage image) {
  image_ = std::move(image);
  setText({});
  updateGeometry();
  update();
}

QSize ThumbnailLabel::sizeHint() const {
  if (image_.isNull()) return QLabel::sizeHint();
  QMargins m = contentsMargins();
  return image_.size().grownBy(m);
}

QSize ThumbnailLabel::minimumSizeHint() const {
  return image_.isNull() ? QLabel::minimumSizeHint() : sizeHint();
}

void ThumbnailLabel::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);  // frame, background and any text
  if (image_.isNull()) return;
  QPainter painter(this);
  QRect area = contentsRect();
  QPoint corner(area.x() + (area.width() - image_.width()) / 2, area.y() + (area.height() - image_.height()) / 2);
  painter.drawImage(corner, image_);
}

void decode_thumbnail_async(const std::filesystem::path& image, QObject* receiver,
                            std::shared_ptr<std::atomic<bool>> cancelled, ThumbnailCallback on_done) {
  auto promise = std::make_shared<QPromise<std::optional<QImage>>>();
  QFuture<std::optional<QImage>> future = promise->future();
  // The continuation runs on the receiver's thread and is dropped if the receiver is gone.
  future.then(receiver, [on_done = std::move(on_done)](std::optional<QImage> thumb) { on_done(std::move(thumb)); });
  QThreadPool::globalInstance()->start([promise, image, cancelled] {
    promise->start();
    promise->addResult(cancelled->load() ? std::nullopt : decode_thumbnail(image));
    promise->finish();
  });
}

}  // namespace clickory::modern
