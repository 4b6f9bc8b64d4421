#include "modern/gui/qt_preview_edit_delete.h"

#include <QMessageBox>
#include <filesystem>
#include <optional>

#include "common/console.h"
#include "common/utf8_path.h"
#include "platform/trash.h"
#include "util/sidecar.h"

namespace clickory::modern {
namespace {

namespace fs = std::filesystem;

QString name_of(const fs::path& file) { return QString::fromStdString(utf8_of(file.filename())); }

bool agrees_to_delete_for_good(QWidget* parent, const fs::path& picture) {
  auto answer = QMessageBox::question(parent, "Delete Screenshot",
                                      "This screenshot's folder has no trash, so a deleted "
                                      "screenshot cannot be restored.\n\nDelete " +
                                          name_of(picture) + " for good?",
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  return answer == QMessageBox::Yes;
}

void tell_refusal(QWidget* parent, const fs::path& picture, const std::string& reason) {
  console::line("[PREVIEW ERROR] Could not delete " + utf8_of(picture) + ": " + reason +
                " (it stays)");
  QMessageBox::critical(parent, "Delete Failed",
                        "Could not move " + name_of(picture) +
                            " to the trash: " + QString::fromStdString(reason) +
                            "\n\nThe screenshot stays where it is.");
}

// Where the picture went, for the log line; nothing when it stays.
struct Gone {
  std::string where;
  bool for_good = false;
};

std::optional<Gone> remove_picture(QWidget* parent, platform::Trash& trash,
                                   const fs::path& picture) {
  std::error_code ec;
  if (!fs::exists(picture, ec)) return Gone{"already gone: another program removed it"};
  try {
    return Gone{"moved into " + trash.move_to_trash(picture)};
  } catch (const platform::TrashError& e) {
    if (!e.no_trash) {
      tell_refusal(parent, picture, e.what());
      return std::nullopt;
    }
    console::line("[PREVIEW] " + utf8_of(picture) + " cannot go into a trash: " + e.what());
  }
  if (!agrees_to_delete_for_good(parent, picture)) return std::nullopt;
  try {
    trash.delete_for_good(picture);
  } catch (const platform::TrashError& e) {
    tell_refusal(parent, picture, e.what());
    return std::nullopt;
  }
  return Gone{"deleted for good: its folder has no trash", true};
}

// The sidecar follows its picture; should it stay behind, it only holds a description.
void remove_sidecar(platform::Trash& trash, const fs::path& picture, bool for_good) {
  fs::path sidecar = util::sidecar_path(picture);
  std::error_code ec;
  if (!fs::is_regular_file(sidecar, ec)) return;
  try {
    if (for_good) {
      trash.delete_for_good(sidecar);
    } else {
      trash.move_to_trash(sidecar);
    }
  } catch (const platform::TrashError& e) {
    console::line("[PREVIEW ERROR] Could not delete " + utf8_of(sidecar) + ": " + e.what() +
                  " (it stays)");
  }
}

}  // namespace

bool remove_screenshot_files(QWidget* parent, const std::string& path) {
  const fs::path picture = path_from_utf8(path);
  std::shared_ptr<platform::Trash> trash = platform::trash();
  std::optional<Gone> gone = remove_picture(parent, *trash, picture);
  if (!gone) return false;
  remove_sidecar(*trash, picture, gone->for_good);
  console::line("[PREVIEW] Deleted screenshot: " + path + " (" + gone->where + ")");
  return true;
}

}  // namespace clickory::modern
