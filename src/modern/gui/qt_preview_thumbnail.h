#pragma once
// Card-size thumbnails of screenshots: decoded with libvips (safe on any thread) and held as
// small 8-bit images, never as the full picture.

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>

#include <QImage>
#include <QLabel>

namespace clickory::modern {

// The width every card shows its screenshot at; the height keeps the aspect ratio.
inline constexpr int THUMBNAIL_WIDTH = 400;

// The image scaled to `width` (narrower images are enlarged), or nothing when the file is
// missing, unreadable, empty, truncated or no image. Callable from any thread.
std::optional<QImage> decode_thumbnail(const std::filesystem::path& image, int width = THUMBNAIL_WIDTH);

// A label that shows a thumbnail from its compact 3-byte pixels (a pixmap would double them)
// inside its own frame and padding, or a text as any label does.
class ThumbnailLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ThumbnailLabel(QWidget* parent = nullptr);
  void set_image(QImage image);
  const QImage& image() const { return image_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
};

// Decodes a thumbnail on Qt's global thread pool and hands it to `on_done` on the thread of
// `receiver`, unless the receiver is gone or `cancelled` was set before the job started.
using ThumbnailCallback = std::function<void(std::optional<QImage>)>;
void decode_thumbnail_async(const std::filesystem::path& image, QObject* receiver,
                            std::shared_ptr<std::atomic<bool>> cancelled, ThumbnailCallback on_done);

}  // namespace clickory::modern
