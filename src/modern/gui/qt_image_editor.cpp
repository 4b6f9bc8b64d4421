// STAND-IN for the image editor dialog, replaced by the real editor at merge.
#include "modern/gui/qt_image_editor.h"

#include <QFileInfo>

namespace clickory::modern {

ImageEditorDialog::ImageEditorDialog(const QString& image_path, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Edit Screenshot - " + QFileInfo(image_path).fileName());
}

}  // namespace clickory::modern
