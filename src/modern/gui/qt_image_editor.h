#pragma once
// STAND-IN for the image editor dialog, replaced by the real editor at merge: a dialog with
// the real one's interface that only closes. It lets the preview cards build and be tested.

#include <QDialog>
#include <QString>

namespace clickory::modern {

class ImageEditorDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ImageEditorDialog(const QString& image_path, QWidget* parent = nullptr);

  bool edited = false;
};

}  // namespace clickory::modern
