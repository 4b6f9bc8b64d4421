#pragma once
// The large view of the review screen's shots: one picture at a time, fitted to the screen,
// the arrow keys going through the shots in the screen's order.

#include <QDialog>
#include <QImage>
#include <string>
#include <vector>

class QLabel;

namespace clickory::modern {

// Paints a picture as large as fits, its aspect kept, on a dark ground; or a text.
class PictureView : public QWidget {
  Q_OBJECT

 public:
  explicit PictureView(QWidget* parent = nullptr);
  void set_picture(QImage picture);
  void set_text(const QString& text);
  const QImage& picture() const { return picture_; }
  const QString& text() const { return text_; }
  // Where the picture is drawn in the widget.
  QRect picture_rect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
  QString text_;
};

class ScreenshotViewer : public QDialog {
  Q_OBJECT

 public:
  // Shows `paths[index]`; Left and Right go to the one before and after, Escape closes.
  ScreenshotViewer(std::vector<std::string> paths, size_t index, QWidget* parent = nullptr);

  size_t current_index() const { return index_; }
  void show_step(size_t index);
  PictureView* picture_view() const { return view_; }
  QLabel* caption_label() const { return caption_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::vector<std::string> paths_;
  size_t index_ = 0;
  PictureView* view_ = nullptr;
  QLabel* caption_ = nullptr;
};

}  // namespace clickory::modern
