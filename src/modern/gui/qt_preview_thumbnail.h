#pragma once
// Card-size thumbnails of screenshots: decoded with libvips (safe on any thread) and held as
// small 8-bit images, never as the full picture.

#include <QByteArray>
#include <QImage>
#include <QLabel>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "modern/styles/painted.h"

namespace clickory::modern {

// The width every card shows its screenshot at; the height keeps the aspect ratio.
inline constexpr int THUMBNAIL_WIDTH = 400;

// The image scaled to `width` (narrower images are enlarged), or nothing when the file is
// missing, unreadable, empty, truncated or no image. Callable from any thread.
std::optional<QImage> decode_thumbnail(const std::filesystem::path& image,
                                       int width = THUMBNAIL_WIDTH);

// The picture scaled down to fit `bounds` with its aspect kept (never enlarged), or nothing
// as decode_thumbnail. Callable from any thread.
std::optional<QImage> decode_picture_within(const std::filesystem::path& image, QSize bounds);

// A thumbnail as losslessly packed bytes (a few tens of kilobytes) and back.
QByteArray pack_thumbnail(const QImage& image);
QImage unpack_thumbnail(const QByteArray& packed);

// A decoded thumbnail in packed form, with its size in pixels.
struct Thumbnail {
  QSize size;
  QByteArray packed;
};
std::optional<Thumbnail> decode_packed_thumbnail(const std::filesystem::path& image);

// How many thumbnails decode at once at most (fewer on machines with fewer cores).
inline constexpr int MAX_DECODES_IN_FLIGHT = 4;

// How many thumbnails stay unpacked at once across all labels (those painted last); a long
// session then holds its thumbnails packed and only the few on screen as pixels. Shown larger
// than decoded, fewer stay: their pixels together stay within MAX_UNPACKED_PIXELS.
inline constexpr size_t MAX_UNPACKED_THUMBNAILS = 24;
inline constexpr qint64 MAX_UNPACKED_PIXELS =
    qint64(MAX_UNPACKED_THUMBNAILS) * THUMBNAIL_WIDTH * THUMBNAIL_WIDTH * 3 / 4;

// A label that shows a thumbnail inside its own frame and padding, or a text as any label
// does. It keeps the thumbnail packed and unpacks it when painted.
class ThumbnailLabel : public BoxLabel {
  Q_OBJECT

 public:
  explicit ThumbnailLabel(QWidget* parent = nullptr);
  ~ThumbnailLabel() override;
  void set_thumbnail(const Thumbnail& thumbnail);
  // The thumbnail's pixels as decoded (unpacked anew); null while there is none.
  QImage image() const;
  // Whether the pixels shown are held unpacked right now.
  bool unpacked() const { return !shown_.isNull(); }
  // Shows the thumbnail `width` pixels wide, its height in proportion (0: as decoded). The
  // cards grow with the window; the thumbnail keeps its decoded pixels and is drawn scaled.
  void set_display_width(int width);
  // The size the thumbnail is shown at; invalid while there is none.
  QSize shown_size() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  // A press and release of the left button on the label.
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void unpack() const;
  void drop_pixels() const;

  QByteArray packed_;
  QSize size_;
  int display_width_ = 0;
  mutable QImage shown_;  // at shown_size(); dropped when others were painted since
  bool pressed_ = false;
};

// Decodes a thumbnail on a pool of its own and hands it to `on_done` on the thread of
// `receiver`, unless the receiver is gone or `cancelled` was set before the job started.
using ThumbnailCallback = std::function<void(std::optional<Thumbnail>)>;
void decode_thumbnail_async(const std::filesystem::path& image, QObject* receiver,
                            std::shared_ptr<std::atomic<bool>> cancelled,
                            ThumbnailCallback on_done);

}  // namespace clickory::modern
