#pragma once
// Covering part of a shot so that nothing of what was there can be read back: an opaque box
// (Redact) or coarse blocks (Pixelate).

#include <QColor>
#include <QImage>
#include <QRect>
#include <cstdint>

class QPainter;

namespace clickory::modern {

// The smallest block Pixelate makes, in picture pixels, on each side.
inline constexpr int PIXEL_BLOCK = 16;

// Fills `area` with `color`, made opaque, so every pixel there takes exactly that colour.
void paint_redaction(QPainter& painter, const QRect& area, const QColor& color);

// Turns `area` of a 32-bit `image` into opaque blocks of PIXEL_BLOCK x PIXEL_BLOCK pixels or
// more (a narrower area gives narrower blocks), each of one colour: the block's mean moved by
// a random offset drawn from `seed`, and never the colour of a pixel the block covers. The
// same seed on the same pixels gives the same blocks. Parts outside the image are skipped.
void pixelate(QImage& image, const QRect& area, std::uint32_t seed);

}  // namespace clickory::modern
