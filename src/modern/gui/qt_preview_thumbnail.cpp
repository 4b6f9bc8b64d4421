#include "modern/gui/qt_preview_thumbnail.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFuture>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <cmath>
#include <cstring>
#include <list>
#include <mutex>

#include "platform/memory.h"

namespace clickory::modern {

QByteArray pack_thumbnail(const QImage& image) {
  QByteArray packed;
  QBuffer buffer(&packed);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG", 80);  // light compression: packing must stay cheap
  return packed;
}

QImage unpack_thumbnail(const QByteArray& packed) { return QImage::fromData(packed, "PNG"); }

std::optional<Thumbnail> decode_packed_thumbnail(const std::filesystem::path& image) {
  std::optional<QImage> decoded = decode_thumbnail(image);
  if (!decoded) return std::nullopt;
  return Thumbnail{decoded->size(), pack_thumbnail(*decoded)};
}

namespace {

// The labels holding unpacked pixels, most recently painted last (UI thread only).
std::list<const ThumbnailLabel*>& unpacked_labels() {
  static std::list<const ThumbnailLabel*> labels;
  return labels;
}

void forget(const ThumbnailLabel* label) { unpacked_labels().remove(label); }

}  // namespace

ThumbnailLabel::ThumbnailLabel(QWidget* parent) : BoxLabel(PANEL_LOOK, parent) {
  setCursor(Qt::PointingHandCursor);
}

ThumbnailLabel::~ThumbnailLabel() { forget(this); }

void ThumbnailLabel::set_thumbnail(const Thumbnail& thumbnail) {
  packed_ = thumbnail.packed;
  size_ = thumbnail.size;
  drop_pixels();
  setText({});
  updateGeometry();
  update();
}

QImage ThumbnailLabel::image() const {
  if (packed_.isEmpty()) return {};
  return unpack_thumbnail(packed_);
}

QSize ThumbnailLabel::shown_size() const {
  if (!size_.isValid() || display_width_ <= 0 || display_width_ == size_.width()) return size_;
  return {display_width_,
          std::max(1, static_cast<int>(
                          std::lround(double(size_.height()) * display_width_ / size_.width())))};
}

void ThumbnailLabel::set_display_width(int width) {
  if (width == display_width_) return;
  display_width_ = width;
  drop_pixels();
  updateGeometry();
  update();
}

void ThumbnailLabel::unpack() const {
  if (packed_.isEmpty()) return;
  if (shown_.isNull()) {
    shown_ = unpack_thumbnail(packed_);
    if (shown_size() != shown_.size())
      shown_ = shown_.scaled(shown_size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  forget(this);
  unpacked_labels().push_back(this);
  // Larger cards hold larger pixels: the bound is on pixels, so fewer stay unpacked then.
  qint64 pixels = 0;
  for (const ThumbnailLabel* label : unpacked_labels())
    pixels += qint64(label->shown_.width()) * label->shown_.height();
  while (unpacked_labels().size() > MAX_UNPACKED_THUMBNAILS ||
         (unpacked_labels().size() > 1 && pixels > MAX_UNPACKED_PIXELS)) {
    const ThumbnailLabel* oldest = unpacked_labels().front();
    pixels -= qint64(oldest->shown_.width()) * oldest->shown_.height();
    oldest->drop_pixels();
  }
}

void ThumbnailLabel::drop_pixels() const {
  shown_ = QImage();
  forget(this);
}

QSize ThumbnailLabel::sizeHint() const {
  if (!size_.isValid()) return QLabel::sizeHint();
  return shown_size().grownBy(contentsMargins());
}

QSize ThumbnailLabel::minimumSizeHint() const {
  return size_.isValid() ? sizeHint() : QLabel::minimumSizeHint();
}

void ThumbnailLabel::paintEvent(QPaintEvent* event) {
  BoxLabel::paintEvent(event);  // box and any text
  if (packed_.isEmpty()) return;
  unpack();
  QPainter painter(this);
  QRect area = contentsRect();
  QPoint corner(area.x() + (area.width() - shown_.width()) / 2,
                area.y() + (area.height() - shown_.height()) / 2);
  painter.drawImage(corner, shown_);
}

void ThumbnailLabel::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  BoxLabel::mousePressEvent(event);
}

// A release outside the label is a change of mind, as with a button.
void ThumbnailLabel::mouseReleaseEvent(QMouseEvent* event) {
  const bool click =
      pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  BoxLabel::mouseReleaseEvent(event);
  if (click) emit clicked();
}

namespace {

// Thumbnails decode on a pool of their own. Qt's painting hands large fills to the global
// pool and waits for them, so decodes queued there would stall every repaint of the screen
// until they were done. Each decode in flight holds a share of a full-size picture; the pool
// has a few threads whatever the number of cores, so that the memory of a long session's
// screen is the same on a laptop and on a workstation.
//
// The pool and its threads last as long as the process. Threads of a pool ended at exit
// (joined by its destructor or by waitForDone) can hang in the C++ runtime's shutdown on
// Windows, and the process never ends. The application's end only drops the decodes not
// yet started and lets those under way finish, while everything they use is still there.
QThreadPool& thumbnail_pool() {
  static QThreadPool* const pool = [] {
    auto* made = new QThreadPool;
    made->setMaxThreadCount(std::min(QThread::idealThreadCount(), MAX_DECODES_IN_FLIGHT));
    qAddPostRoutine([] {
      thumbnail_pool().clear();
      while (thumbnail_pool().activeThreadCount() > 0) QThread::yieldCurrentThread();
    });
    return made;
  }();
  return *pool;
}

// Decodes asked for and not yet ended.
std::atomic<int>& decodes_queued() {
  static std::atomic<int> queued{0};
  return queued;
}

// Where finished decodes are handed over: an object of the thread that asks for them (the
// GUI thread) that lives as long as the program. Qt 6.4 requires a continuation's context to
// be alive when the work ends (it asserts so), and a card may be gone by then, so the
// receiver is watched on its own instead.
QObject* continuation_context() {
  static QObject* context = new QObject;  // never destroyed: a decode may still end at exit
  return context;
}

}  // namespace

void decode_thumbnail_async(const std::filesystem::path& image, QObject* receiver,
                            std::shared_ptr<std::atomic<bool>> cancelled,
                            ThumbnailCallback on_done) {
  // Decoding frees a full-size picture per file; it must go back to the system, not linger.
  static std::once_flag heap_tuned;
  std::call_once(heap_tuned, platform::return_large_blocks_promptly);
  auto promise = std::make_shared<QPromise<std::optional<Thumbnail>>>();
  QFuture<std::optional<Thumbnail>> future = promise->future();
  // The continuation runs on the receiver's thread and is dropped if the receiver is gone.
  future.then(continuation_context(),
              [receiver = QPointer<QObject>(receiver),
               on_done = std::move(on_done)](std::optional<Thumbnail> thumb) {
                if (receiver) on_done(std::move(thumb));
              });
  decodes_queued().fetch_add(1);
  thumbnail_pool().start([promise, image, cancelled] {
    promise->start();
    promise->addResult(cancelled->load() ? std::nullopt : decode_packed_thumbnail(image));
    promise->finish();
    // The last of a burst: what the decoders freed goes back instead of staying resident.
    if (decodes_queued().fetch_sub(1) == 1) platform::return_free_memory();
  });
}

}  // namespace clickory::modern
