#include "editor_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QInputDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest/QTest>
#include <fstream>
#include <sstream>

#include "support/host_program.h"

namespace clickory::modern::testing {

namespace {

const char* PILLOW_SCRIPT =
    "import sys\n"
    "from PIL import Image\n"
    "im = Image.open(sys.argv[1]); im.load()\n"
    "print(im.format, im.mode, im.width, im.height)\n"
    "rgb = im.convert('RGB')\n"
    "for i in range(2, len(sys.argv), 2):\n"
    "    print(*rgb.getpixel((int(sys.argv[i]), int(sys.argv[i + 1]))))\n";

}  // namespace

void write_image(const std::filesystem::path& path, QSize size, const QColor& fill) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(fill);
  ASSERT_TRUE(image.save(QString::fromStdString(path.string()))) << path;
}

std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

PillowView read_with_pillow(const std::filesystem::path& path, const std::vector<QPoint>& points) {
  std::vector<std::string> args = {"/usr/bin/python3", "-c", PILLOW_SCRIPT,
                                   clickory::testing::host_path(path)};
  for (const QPoint& p : points) {
    args.push_back(std::to_string(p.x()));
    args.push_back(std::to_string(p.y()));
  }
  int status = -1;
  const std::string out = clickory::testing::run_host_program(args, &status);
  PillowView view;
  EXPECT_EQ(status, 0) << "Pillow could not read " << path;
  std::istringstream in(out);
  in >> view.format >> view.mode >> view.width >> view.height;
  std::array<int, 3> rgb;
  while (in >> rgb[0] >> rgb[1] >> rgb[2]) view.pixels.push_back(rgb);
  return view;
}

bool near(const std::array<int, 3>& rgb, const QColor& expected, int tolerance) {
  return std::abs(rgb[0] - expected.red()) <= tolerance &&
         std::abs(rgb[1] - expected.green()) <= tolerance &&
         std::abs(rgb[2] - expected.blue()) <= tolerance;
}

std::shared_ptr<ModalSeen> answer_modal(std::function<bool(QWidget*, ModalSeen&)> answer) {
  auto seen = std::make_shared<ModalSeen>();
  auto* timer = new QTimer(qApp);
  auto* clock = new QElapsedTimer;
  clock->start();
  QObject::connect(timer, &QTimer::timeout, timer, [=] {
    QWidget* modal = QApplication::activeModalWidget();
    const bool done = modal && answer(modal, *seen);
    if (done) seen->answered = true;
    if (done || clock->elapsed() > 10000) {
      timer->stop();
      timer->deleteLater();
      delete clock;
    }
  });
  timer->start(10);
  return seen;
}

std::shared_ptr<ModalSeen> answer_message_box(int button) {
  return answer_modal([button](QWidget* modal, ModalSeen& seen) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) return false;
    seen.title = box->windowTitle();
    seen.text = box->text();
    if (button == 0)
      box->close();
    else
      box->button(static_cast<QMessageBox::StandardButton>(button))->click();
    return true;
  });
}

std::shared_ptr<ModalSeen> answer_text_dialog(const QString& text, bool confirm) {
  return answer_modal([=](QWidget* modal, ModalSeen& seen) {
    auto* dialog = qobject_cast<QInputDialog*>(modal);
    if (!dialog) return false;
    seen.title = dialog->windowTitle();
    seen.text = dialog->labelText();
    dialog->setTextValue(text);
    confirm ? dialog->accept() : dialog->reject();
    return true;
  });
}

std::shared_ptr<ModalSeen> answer_color_dialog(const QColor& color, bool confirm) {
  return answer_modal([=](QWidget* modal, ModalSeen& seen) {
    auto* dialog = qobject_cast<QColorDialog*>(modal);
    if (!dialog) return false;
    seen.title = dialog->windowTitle();
    seen.text = dialog->currentColor().name();  // the starting colour
    dialog->setCurrentColor(color);
    confirm ? dialog->accept() : dialog->reject();
    return true;
  });
}

void drag(QWidget* widget, const std::vector<QPoint>& path) {
  QTest::mousePress(widget, Qt::LeftButton, {}, path.front());
  for (std::size_t i = 1; i < path.size(); ++i) QTest::mouseMove(widget, path[i]);
  QTest::mouseRelease(widget, Qt::LeftButton, {}, path.back());
}

void click_at(QWidget* widget, QPoint point) { drag(widget, {point}); }

QPushButton* find_button(QWidget* root, const QString& tooltip_or_text) {
  const auto buttons = root->findChildren<QPushButton*>();
  // A tool's tip ends with its key: "Line (L)".
  static const QRegularExpression key_suffix(R"( \(.\)$)");
  for (QPushButton* b : buttons)
    if (b->toolTip() == tooltip_or_text ||
        QString(b->toolTip()).remove(key_suffix) == tooltip_or_text)
      return b;
  for (QPushButton* b : buttons)
    if (b->text() == tooltip_or_text || b->accessibleName() == tooltip_or_text) return b;
  ADD_FAILURE() << "no button " << tooltip_or_text.toStdString();
  return nullptr;
}

}  // namespace clickory::modern::testing
