#include "modern/gui/qt_preview_edit_animation.h"

#include <filesystem>
#include <optional>

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QVBoxLayout>
#include <filesystem>
#include <optional>

#include "common/clock.h"
#include "common/time_format.h"
#include "common/utf8_path.h"
#include "modern/gui/qt_busy_cursor.h"
#include "modern/styles/fonts.h"
#include "util/video_exporter.h"

namespace clickory::modern {

const char* const MP4_UNAVAILABLE_TIP =
    "The H.264 encoder (OpenH264) is not installed. Install OpenH264 and FFmpeg's libavformat "
    "(libopenh264-7, libavformat59), or build Clickory with libopenh264-dev and "
    "-DCLICKORY_WITH_MP4=ON to export MP4 videos.";

const char* const COVER_TEXT_OPTION = "Cover sensitive text";

namespace {

struct Format {
  QString name;       // "GIF" or "MP4"
  QString extension;  // ".gif" or ".mp4"
  std::string type;   // the exporter's format_type
  bool cover = false;  // sensitive text covered in the frames
};

QRadioButton* add_option(QVBoxLayout* layout, const QString& text) {
  auto* option = new QRadioButton(text);
  option->setFont(create_font("label"));
  layout->addWidget(option);
  return option;
}

std::optional<Format> ask_format(QWidget* parent) {
  bool mp4_available = util::mp4_export_available();
  QDialog dialog(parent);
  dialog.setWindowTitle("Choose Export Format");
  dialog.setMinimumWidth(350);
  auto* layout = new QVBoxLayout(&dialog);
  auto* label = new QLabel("Select animation format:");
  label->setFont(create_font("label"));
  layout->addWidget(label);
  add_option(layout, "GIF - Animated GIF (always available)")->setChecked(true);
  QRadioButton* mp4 =
      add_option(layout, mp4_available ? "MP4 - Video file (H.264)"
                                       : "MP4 - Video file (requires the H.264 encoder)");
  mp4->setEnabled(mp4_available);
  if (!mp4_available) mp4->setToolTip(MP4_UNAVAILABLE_TIP);
  auto* cover = new QCheckBox(COVER_TEXT_OPTION);
  cover->setFont(create_font("label"));
  cover->setToolTip(
      "Find mail addresses, phone and card numbers, keys and tokens in the screenshots and "
      "cover them in the animation; the screenshots stay as they are");
  layout->addWidget(cover);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  if (mp4->isChecked()) return Format{"MP4", ".mp4", "mp4", cover->isChecked()};
  return Format{"GIF", ".gif", "gif", cover->isChecked()};
}

std::optional<double> ask_duration(QWidget* parent, const Format& format) {
  bool ok = false;
  double seconds =
      QInputDialog::getDouble(parent, format.name + " Export Settings",
                              "Duration per screenshot (seconds):", 2.0, 0.5, 10.0, 1, &ok);
  if (!ok) return std::nullopt;
  return seconds;
}

// The chosen file without the format's extension, or nothing when the user cancelled.
std::optional<std::string> ask_output(QWidget* parent, const Format& format,
                                      const std::string& capture_dir) {
  std::string suggested =
      "Clickory_Animation_" + export_timestamp(clock()->now()) + format.extension.toStdString();
  QString initial = QString::fromStdString(utf8_of(path_from_utf8(capture_dir) / suggested));
  QString chosen = QFileDialog::getSaveFileName(parent, "Save Animation As " + format.name, initial,
                                                format.name + " Files (*" + format.extension + ")");
  if (chosen.isEmpty()) return std::nullopt;
  if (chosen.endsWith(format.extension, Qt::CaseSensitive)) chosen.chop(format.extension.size());
  // Qt's dialog separates with "/" on every system; the path goes on into the box that
  // tells the user where the file is.
  return QDir::toNativeSeparators(chosen).toStdString();
}

}  // namespace

void run_animation_export(QWidget* parent, const std::vector<ScreenshotRecord>& records,
                          const std::string& capture_dir) {
  std::optional<Format> format = ask_format(parent);
  if (!format) return;
  std::optional<double> duration = ask_duration(parent, *format);
  if (!duration) return;
  std::optional<std::string> output = ask_output(parent, *format, capture_dir);
  if (!output) return;
  try {
    // The whole chosen path goes to the exporter, so the file lands in the folder picked.
    std::string path;
    {
      BusyCursor busy(format->cover);  // finding the text reads every picture first
      path = util::export_screenshots_as_video(records, capture_dir, output, *duration,
                                               format->type, format->cover);
    }
    QMessageBox::information(parent, format->name + " Export Successful",
                             QString("Successfully exported %1 screenshots to %2 animation!\n\n%3")
                                 .arg(records.size())
                                 .arg(format->name, QString::fromStdString(path)));
  } catch (const std::exception& e) {
    QMessageBox::critical(parent, format->name + " Export Failed",
                          "Failed to export " + format->name + ": " + QString::fromUtf8(e.what()));
  }
}

}  // namespace clickory::modern
