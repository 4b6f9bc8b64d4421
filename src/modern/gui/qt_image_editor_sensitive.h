#pragma once
// Finding sensitive text in the editor's picture: OCR on a thread of the pool while the
// window goes on, each hit then proposed as a Redact shape the user may remove.

#include <QColor>
#include <QFuture>
#include <QImage>
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

#include "common/rgb_image.h"
#include "modern/gui/qt_image_editor_shapes.h"
#include "redact/sensitive_text.h"

namespace clickory::modern {

// The hits in a picture; may raise redact::FinderError and redact::PictureTooLarge. Called
// on a pool thread, so it must not touch the window.
using TextSearch = std::function<std::vector<redact::Hit>(const RgbImage& picture)>;

// The OCR finder with the shipped model, loaded for each search.
TextSearch ocr_text_search();

struct TextSearchOutcome {
  std::vector<redact::Hit> hits;
  QString model_failure;  // the model could not be loaded: the finder's text
  QString other_failure;  // the picture could not be searched: a line for the status
};

// The picture's pixels as the finder reads them.
RgbImage rgb_pixels(const QImage& picture);

// Runs `search` on a copy of `picture` on a pool thread; never raises.
QFuture<TextSearchOutcome> start_text_search(const QImage& picture, TextSearch search);

// A Redact shape in `color` over each hit that reaches into `area` (the part of the picture
// that is saved).
std::vector<Shape> proposed_redactions(const std::vector<redact::Hit>& hits, const QRect& area,
                                       const QColor& color);

// "No sensitive text found", "1 item found", "3 items found".
QString found_line(std::size_t count);

}  // namespace clickory::modern
