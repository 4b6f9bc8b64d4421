#pragma once
// Card-size thumbnails of screenshots: decoded with libvips (safe on any thread) and held as
// small 8-bit images, never as the full picture.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QImage>
#include <QLabel>

#include "modern/styles/painted.h"

namespace clickory::modern {

// The width every card shows its screenshot at; the height keeps the aspect ratio.
inline constexpr int THUMBNAIL_WIDTH = 400;

// The image scaled to `width` (narrower images are enlarged), or nothing when the file is
// missing, unreadable, empty, truncated or no image. Callable from any thread.
std::optional<QImage> decode_thumbnail(const std::filesystem::path& image, int width = THUMBNAIL_WIDTH);

// A thumbnail as losslessly packed bytes (a few tens of kilobytes) and back.
QByteArray pack_thumbnail(const QImage& image);
QImage unpack_thumbnail(const QByteArray& packed);

// A decoded thumbnail in packed form, with its size in pixels.
struct Thumbnail {
  QSize size;
  QByteArray packed;
};
std::optional<Thumbnail> decode_packed_thumbnail(const std::filesystem::path& image);

// How many thumbnails stay unpacked at once across all labels (those painted last); a long
// session then holds its thumbnails packed and only the few on screen as pixels.
inline constexpr size_t MAX_UNPACKED_THUMBNAILS = 24;

// A label that shows a thumbnail inside its own frame and padding, or a text as any label
// does. It keeps the thumbnail packed and unpacks it when painted.
class ThumbnailLabel : public BoxLabel {
  Q_OBJECT

 public:
  explicit ThumbnailLabel(QWidget* parent = nullptr);
  ~ThumbnailLabel() override;
  void set_thumbnail(const Thumbnail& thumbnail);
  // The pixels shown (unpacked if need be); null while there is none.
  QImage image() const;
  // Whether the pixels are held unpacked right now.
  bool unpacked() const { return !image_.isNull(); }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void unpack() const;
  void drop_pixels() const;

  QByteArray packed_;
  QSize size_;
  mutable QImage image_;
};

// Decodes a thumbnail on Qt's global thread pool and hands it to `on_done` on the thread of
// `receiver`, unless the receiver is gone or `cancelled` was set before the job started.
using ThumbnailCallback = std::function<void(std::optional<Thumbnail>)>;
void decode_thumbnail_async(const std::filesystem::path& image, QObject* receiver,
                            std::shared_ptr<std::atomic<bool>> cancelled, ThumbnailCallback on_done);

}  // namespace clickory::modern
