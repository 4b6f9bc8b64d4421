// Speed of the image editor on a 3840 x 2160 screenshot, each figure beside its floor in the
// same run, on a private X server:
//   open:     the editor until its canvas is shown   vs  QImage load + a bare QLabel shown
//   freehand: one pointer move of a stroke, painted   vs  QPainter drawing that segment into
//             and its dirty rectangle repainted            a QImage of the same size
//   move:     one pointer move dragging a shape among  vs  rendering those 200 shapes once
//             200 shapes, re-rendered and repainted        into a QImage of the same size
//   fit:      the editor opened and fitted to its view  vs  QImage load + a QLabel showing it
//             (Ctrl+0), until shown                         scaled to the same view
//   zoom:     one zoom step with 200 shapes, repainted  vs  QPainter drawing the scaled picture
//                                                           and the shapes once
//   pixelate: a 1920 x 1080 area                        vs  a plain block-mean loop over it
// Run by hand: build-dir/bench/editor/editor_bench [rounds]; the Windows build under Wine
// on the Wine session's display (scripts/windows-bench.sh).
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QSpinBox>
#include <QWidget>
#include <QtTest/QTest>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "modern/gui/qt_image_editor.h"
#include "modern/gui/qt_image_editor_redact.h"
#include "modern/gui/qt_image_editor_zoom.h"
#include "support/temp_dir.h"
#ifndef _WIN32
#include "support/xvfb_session.h"
#endif

namespace {

using clickory::modern::ImageEditorCanvas;
using clickory::modern::ImageEditorDialog;

constexpr int WIDTH = 3840, HEIGHT = 2160;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double ms_since(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

// A screenshot-like picture: gradients, panels and text, so PNG decoding costs what it does
// on real shots.
void write_shot(const QString& path) {
  QImage image(WIDTH, HEIGHT, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, WIDTH, HEIGHT);
  gradient.setColorAt(0, QColor(30, 60, 120));
  gradient.setColorAt(1, QColor(240, 240, 235));
  painter.fillRect(image.rect(), gradient);
  for (int i = 0; i < 60; ++i) {
    const QRect panel((i * 397) % (WIDTH - 400), (i * 211) % (HEIGHT - 300), 380, 260);
    painter.fillRect(panel, QColor::fromHsv((i * 37) % 360, 40, 250));
    painter.setPen(Qt::black);
    for (int line = 0; line < 10; ++line)
      painter.drawText(panel.x() + 10, panel.y() + 24 * (line + 1),
                       "Invoice 2024-118 total 1,234.56");
  }
  painter.end();
  image.save(path);
}

void flush() { QCoreApplication::processEvents(); }

// Opening: the whole dialog until shown and painted, against a bare label of the same size.
void bench_open(const QString& path, int rounds) {
  std::vector<double> ours, floor;
  for (int round = 0; round < rounds; ++round) {
    QElapsedTimer timer;
    timer.start();
    {
      QLabel label;
      label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
      label.setPixmap(QPixmap::fromImage(QImage(path)));
      label.resize(1200, 800);
      label.show();
      QTest::qWaitForWindowExposed(&label);
      flush();
      floor.push_back(ms_since(timer));
    }
    timer.start();
    {
      ImageEditorDialog editor(path);
      editor.show();
      QTest::qWaitForWindowExposed(&editor);
      flush();
      ours.push_back(ms_since(timer));
    }
    flush();
  }
  const double m_ours = median(ours), m_floor = median(floor);
  std::printf("open 3840x2160 PNG until shown, median of %d\n", rounds);
  std::printf("  editor dialog                 %9.2f ms\n", m_ours);
  std::printf("  floor: QImage + bare QLabel   %9.2f ms\n", m_floor);
  std::printf("  ratio                         %9.2fx  (goal: within 1.5x)\n", m_ours / m_floor);
}

// Counts the pixels the canvas repaints.
class PaintArea : public QObject {
 public:
  long long pixels = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
        pixels += r.width() * r.height();
    }
    return false;
  }
};

QPoint zigzag(int i) { return QPoint(100 + (i * 8) % 900, 100 + ((i * 8) / 900) * 12 % 500); }

// The least a widget showing the image can do for a dirty rectangle: draw that part of it.
class BareImageWidget : public QWidget {
 public:
  explicit BareImageWidget(const QImage* image) : image_(image) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(1200, 800);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.drawImage(event->rect().topLeft(), *image_, event->rect());
  }

 private:
  const QImage* image_;
};

struct FreehandTimes {
  std::vector<double> handler, shown;
  long long pixels_per_move = 0;
};

FreehandTimes time_editor_stroke(ImageEditorCanvas* canvas, int moves) {
  PaintArea area;
  canvas->installEventFilter(&area);
  FreehandTimes times;
  QTest::mousePress(canvas, Qt::LeftButton, {}, zigzag(0));
  QTest::mouseMove(canvas, zigzag(1));  // the first segment detaches the working image
  flush();
  area.pixels = 0;
  for (int i = 2; i < moves; ++i) {
    QElapsedTimer timer;
    timer.start();
    QTest::mouseMove(canvas, zigzag(i));
    times.handler.push_back(ms_since(timer));
    flush();
    times.shown.push_back(ms_since(timer));
  }
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, zigzag(moves - 1));
  flush();
  times.pixels_per_move = area.pixels / (moves - 2);
  canvas->removeEventFilter(&area);
  return times;
}

FreehandTimes time_floor_stroke(int moves) {
  QImage image(WIDTH, HEIGHT, QImage::Format_RGB32);
  image.fill(Qt::white);
  BareImageWidget widget(&image);
  widget.show();
  QTest::qWaitForWindowExposed(&widget);
  flush();
  const QPen pen = clickory::modern::stroke_pen("pen", Qt::red, 3, 3);
  FreehandTimes times;
  for (int i = 2; i < moves; ++i) {
    QElapsedTimer timer;
    timer.start();
    QPainter painter(&image);
    painter.setPen(pen);
    painter.drawLine(zigzag(i - 1), zigzag(i));
    painter.end();
    times.handler.push_back(ms_since(timer));
    widget.update(QRect(zigzag(i - 1), zigzag(i)).normalized().adjusted(-3, -3, 3, 3));
    flush();
    times.shown.push_back(ms_since(timer));
  }
  return times;
}

void bench_freehand(ImageEditorDialog& editor, int moves) {
  const FreehandTimes ours = time_editor_stroke(editor.canvas(), moves);
  const FreehandTimes floor = time_floor_stroke(moves);
  const double h_ours = median(ours.handler), h_floor = median(floor.handler);
  const double s_ours = median(ours.shown), s_floor = median(floor.shown);
  std::printf("one freehand pointer move (8 px segment), median of %d\n", moves - 2);
  std::printf("  editor: move handled (segment painted, dirty rectangle queued)  %8.4f ms\n",
              h_ours);
  std::printf("  floor: QPainter segment into a 3840x2160 QImage                 %8.4f ms\n",
              h_floor);
  std::printf(
      "  ratio                                                           %8.2fx  (goal: within "
      "2x)\n",
      h_ours / h_floor);
  std::printf(
      "  editor: ... and repainted on the X server                       %8.4f ms  (%lld pixels "
      "per move)\n",
      s_ours, ours.pixels_per_move);
  std::printf("  floor: ... and a bare image widget repainting the same rectangle %7.4f ms\n",
              s_floor);
  std::printf("  ratio                                                           %8.2fx\n",
              s_ours / s_floor);
}

// Lays 200 shapes of every kind over the shot through the mouse, as a user would.
void draw_shapes(ImageEditorDialog& editor) {
  ImageEditorCanvas* canvas = editor.canvas();
  const QString tools[] = {"", "line", "rectangle", "circle", "arrow"};
  for (int i = 0; i < 200; ++i) {
    const QPoint at(200 + (i * 613) % (WIDTH - 600), 150 + (i * 379) % (HEIGHT - 400));
    canvas->set_shape_tool(tools[i % 5]);
    QTest::mousePress(canvas, Qt::LeftButton, {}, at);
    QTest::mouseMove(canvas, at + QPoint(60, 20));
    QTest::mouseMove(canvas, at + QPoint(150, 90));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, at + QPoint(220, 160));
  }
  canvas->set_shape_tool("move");
  flush();
}

void bench_move(ImageEditorDialog& editor, int moves) {
  draw_shapes(editor);
  ImageEditorCanvas* canvas = editor.canvas();
  std::vector<double> ours, floor, full;
  QPoint at = canvas->shapes()[2].rect.topLeft();  // a rectangle's edge
  QTest::mousePress(canvas, Qt::LeftButton, {}, at);
  for (int i = 0; i < moves; ++i) {
    at += QPoint(i % 40 < 20 ? 3 : -3, 2 * (i % 10 < 5 ? 1 : -1));
    QElapsedTimer timer;
    timer.start();
    QTest::mouseMove(canvas, at);
    flush();
    ours.push_back(ms_since(timer));
  }
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, at);
  flush();

  QImage image(WIDTH, HEIGHT, QImage::Format_RGB32);
  image.fill(Qt::white);
  for (int i = 0; i < 15; ++i) {
    QElapsedTimer timer;
    timer.start();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto& shape : canvas->shapes()) clickory::modern::paint_shape(painter, shape);
    painter.end();
    floor.push_back(ms_since(timer));
    timer.start();
    canvas->redraw();
    flush();
    full.push_back(ms_since(timer));
  }
  const double m_ours = median(ours), m_floor = median(floor);
  std::printf("dragging one of %zu shapes, median of %d pointer moves\n", canvas->shapes().size(),
              moves);
  std::printf("  editor: re-render + repaint   %9.3f ms\n", m_ours);
  std::printf("  floor: render 200 shapes once %9.3f ms\n", m_floor);
  std::printf("  ratio                         %9.2fx  (goal: within 4x)\n", m_ours / m_floor);
  std::printf("  (for reference: a full re-render from the base image and repaint %.3f ms)\n",
              median(full));
}

// Opening fitted: the dialog shown with its picture fitted to the view, against a label
// showing the picture scaled to that view.
void bench_open_fitted(const QString& path, int rounds) {
  std::vector<double> ours, floor;
  for (int round = 0; round < rounds; ++round) {
    QElapsedTimer timer;
    timer.start();
    QSize view;
    {
      ImageEditorDialog editor(path);
      editor.show();
      QTest::qWaitForWindowExposed(&editor);
      editor.zoom()->fit();
      flush();
      ours.push_back(ms_since(timer));
      view = editor.findChild<QScrollArea*>()->maximumViewportSize();
    }
    flush();
    timer.start();
    {
      QLabel label;
      label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
      label.setPixmap(QPixmap::fromImage(
          QImage(path).scaled(view, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
      label.resize(1200, 800);
      label.show();
      QTest::qWaitForWindowExposed(&label);
      flush();
      floor.push_back(ms_since(timer));
    }
    flush();
  }
  const double m_ours = median(ours), m_floor = median(floor);
  std::printf("open 3840x2160 PNG fitted to the view until shown, median of %d\n", rounds);
  std::printf("  editor dialog, Ctrl+0                  %9.2f ms\n", m_ours);
  std::printf("  floor: QImage + QLabel scaled to fit   %9.2f ms\n", m_floor);
  std::printf("  ratio                                  %9.2fx  (goal: within 1.5x)\n",
              m_ours / m_floor);
}

// The least a view can do to show the picture and its shapes at a scale: paint both scaled,
// once, on the screen.
class ScaledShapesWidget : public QWidget {
 public:
  ScaledShapesWidget(QImage base, std::vector<clickory::modern::Shape> shapes, QSize size)
      : base_(std::move(base)), shapes_(std::move(shapes)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(size);
  }
  double scale = 1.0;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(0, 0, base_);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto& shape : shapes_) clickory::modern::paint_shape(painter, shape);
  }

 private:
  QImage base_;
  std::vector<clickory::modern::Shape> shapes_;
};

// One zoom step among 200 shapes, repainted, against painting the picture and the shapes
// scaled into an image as large as the view, once.
void bench_zoom(ImageEditorDialog& editor, int steps, double from, double to, const char* what) {
  auto* zoom = editor.zoom();
  auto* view = editor.findChild<QScrollArea*>()->viewport();
  std::vector<double> ours, floor;
  const double levels[] = {from, to};
  for (int i = 0; i < steps; ++i) {
    zoom->zoom_to(levels[i % 2], view->rect().center());
    flush();
    QElapsedTimer timer;
    timer.start();
    zoom->zoom_to(levels[(i + 1) % 2], view->rect().center());
    flush();
    ours.push_back(ms_since(timer));
  }
  ScaledShapesWidget floor_widget(QImage(editor.image_path()), editor.canvas()->shapes(),
                                  view->size());
  floor_widget.show();
  QTest::qWaitForWindowExposed(&floor_widget);
  flush();
  for (int i = 0; i < steps; ++i) {
    QElapsedTimer timer;
    timer.start();
    floor_widget.scale = levels[(i + 1) % 2];
    floor_widget.update();
    flush();
    floor.push_back(ms_since(timer));
  }
  const double m_ours = median(ours), m_floor = median(floor);
  std::printf("one zoom step (%.0f %% <-> %.0f %%, %s) with %zu shapes, repainted, median of %d\n",
              from * 100, to * 100, what, editor.canvas()->shapes().size(), steps);
  std::printf("  editor: zoom + repaint of the view          %9.3f ms  (goal: under 16 ms)\n",
              m_ours);
  std::printf("  floor: QPainter scaled picture + shapes, shown %6.3f ms\n", m_floor);
  std::printf("  ratio                                       %9.2fx  (goal: within 2x)\n",
              m_ours / m_floor);
}

// The least a block mean can cost: one pass summing each 16 x 16 block, one filling it.
void plain_block_mean(QImage& image, const QRect& area) {
  constexpr int B = clickory::modern::PIXEL_BLOCK;
  for (int top = area.top(); top <= area.bottom(); top += B) {
    for (int left = area.left(); left <= area.right(); left += B) {
      const int right = std::min(left + B, area.right() + 1),
                bottom = std::min(top + B, area.bottom() + 1);
      std::uint32_t r = 0, g = 0, b = 0;
      for (int y = top; y < bottom; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = left; x < right; ++x) {
          r += qRed(line[x]);
          g += qGreen(line[x]);
          b += qBlue(line[x]);
        }
      }
      const std::uint32_t n = std::uint32_t(right - left) * std::uint32_t(bottom - top);
      const QRgb mean = qRgb(int(r / n), int(g / n), int(b / n));
      for (int y = top; y < bottom; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(line + left, line + right, mean);
      }
    }
  }
}

void bench_pixelate(const QString& path, int rounds) {
  const QImage shot = QImage(path).convertToFormat(QImage::Format_RGB32);
  const QRect area(400, 300, 1920, 1080);
  std::vector<double> ours, floor;
  for (int round = 0; round < rounds; ++round) {
    QImage a = shot.copy(), b = shot.copy();
    QElapsedTimer timer;
    timer.start();
    clickory::modern::pixelate(a, area, 0x5eed + round);
    ours.push_back(ms_since(timer));
    timer.start();
    plain_block_mean(b, area);
    floor.push_back(ms_since(timer));
  }
  const double m_ours = median(ours), m_floor = median(floor);
  std::printf("pixelate a 1920x1080 area, median of %d\n", rounds);
  std::printf("  editor: blocks with random offsets     %9.3f ms\n", m_ours);
  std::printf("  floor: plain block-mean loop           %9.3f ms\n", m_floor);
  std::printf("  ratio                                  %9.2fx  (goal: within 2x)\n",
              m_ours / m_floor);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 9;
#ifndef _WIN32
  clickory::testing::PrivateDesktop desktop;
  desktop.start(1920, 1080);
#endif
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  clickory::testing::TempDir dir;
  const QString path = QString::fromStdString((dir / "screenshot_bench.png").string());
  write_shot(path);
  bench_open(path, rounds);
  {
    ImageEditorDialog editor(path);
    editor.show();
    QTest::qWaitForWindowExposed(&editor);
    flush();
    bench_freehand(editor, 200 * rounds / 3 + 3);
  }
  {
    ImageEditorDialog editor(path);
    editor.show();
    QTest::qWaitForWindowExposed(&editor);
    flush();
    bench_move(editor, 40 * rounds / 3 + 3);
  }
  bench_open_fitted(path, rounds);
  {
    ImageEditorDialog editor(path);
    editor.show();
    QTest::qWaitForWindowExposed(&editor);
    flush();
    draw_shapes(editor);
    bench_zoom(editor, 10 * rounds / 3 + 3, 1.0 / 3, 0.5, "scrolled at both");
    // the step where the scroll bars appear costs a second repaint when they have
    bench_zoom(editor, 10 * rounds / 3 + 3, 0.25, 1.0 / 3, "from fitted to scrolled");
  }
  bench_pixelate(path, rounds);
  return 0;
}
