#include "modern/gui/qt_image_editor_sensitive.h"

#include <QPromise>
#include <QThreadPool>
#include <cstring>
#include <exception>
#include <memory>
#include <utility>

namespace clickory::modern {

TextSearch ocr_text_search() {
  return [](const RgbImage& picture) {
    redact::SensitiveTextFinder finder;
    return finder.find(picture);
  };
}

RgbImage rgb_pixels(const QImage& picture) {
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
  RgbImage out(rgb.width(), rgb.height());
  const std::size_t row = static_cast<std::size_t>(rgb.width()) * 3;
  for (int y = 0; y < rgb.height(); ++y) std::memcpy(out.at(0, y), rgb.constScanLine(y), row);
  return out;
}

namespace {

TextSearchOutcome search_outcome(const QImage& picture, const TextSearch& search) {
  TextSearchOutcome outcome;
  try {
    outcome.hits = search(rgb_pixels(picture));
  } catch (const redact::FinderError& e) {
    outcome.model_failure = QString::fromUtf8(e.what());
  } catch (const redact::PictureTooLarge&) {
    outcome.other_failure = "This picture is too large to be searched for sensitive text.";
  } catch (const std::exception& e) {
    outcome.other_failure =
        "Sensitive text could not be searched for: " + QString::fromUtf8(e.what());
  } catch (...) {
    outcome.other_failure = "Sensitive text could not be searched for.";
  }
  return outcome;
}

}  // namespace

QFuture<TextSearchOutcome> start_text_search(const QImage& picture, TextSearch search) {
  // The pool wants a copyable task; the promise is not.
  auto promise = std::make_shared<QPromise<TextSearchOutcome>>();
  QFuture<TextSearchOutcome> future = promise->future();
  promise->start();
  // The copy shares the pixels until the window paints on its own image again.
  QThreadPool::globalInstance()->start([promise, picture, search = std::move(search)] {
    promise->addResult(search_outcome(picture, search));
    promise->finish();
  });
  return future;
}

std::vector<Shape> proposed_redactions(const std::vector<redact::Hit>& hits, const QRect& area,
                                       const QColor& color) {
  std::vector<Shape> shapes;
  for (const redact::Hit& hit : hits) {
    const QRect box(hit.box.x, hit.box.y, hit.box.width, hit.box.height);
    if (!box.intersects(area)) continue;
    shapes.push_back(Shape{.type = ShapeType::redact, .rect = box, .color = color});
  }
  return shapes;
}

QString found_line(std::size_t count) {
  if (count == 0) return "No sensitive text found";
  if (count == 1) return "1 item found";
  return QString("%1 items found").arg(count);
}

}  // namespace clickory::modern
