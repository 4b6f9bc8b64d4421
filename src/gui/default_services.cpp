#include "gui/launcher.h"
#include "modes/desktop_mode.h"
#include "util/session_exporter.h"
#include "web/web_mode.h"

namespace clickory::gui {
namespace {

std::optional<std::string> chosen(const std::string& path) {
  if (path.empty()) return std::nullopt;  // the dialog was cancelled
  return path;
}

std::optional<std::string> choose_folder(tk::Interpreter& tk) {
  return chosen(
      tk.call({"tk_chooseDirectory", "-parent", ".", "-title", "Choose screenshots folder"}));
}

std::optional<std::string> choose_report_path(tk::Interpreter& tk) {
  return chosen(
      tk.call({"tk_getSaveFile", "-parent", ".", "-title", "Save Word report as\xE2\x80\xA6",
               "-defaultextension", ".docx", "-filetypes",
               tk::Word::list({"{Word Document} {*.docx}", "{All files} {*.*}"})}));
}

void export_summary(const std::string& capture_dir, const std::optional<std::string>& export_name,
                    bool cover) {
  // The classic window never asks the model, so the model name is only carried along.
  util::export_session_summary(capture_dir, export_name, false, "llava:13b", std::nullopt, "",
                               cover);
}

}  // namespace

Services default_services() {
  return Services{.choose_folder = choose_folder,
                  .choose_report_path = choose_report_path,
                  .desktop_mode = modes::start_desktop_mode_for,
                  .web_mode = web::start_web_mode,
                  .stop_desktop_mode = modes::stop_desktop_mode,
                  .stop_web_modes = web::stop_all_web_modes,
                  .desktop_mode_status = modes::desktop_mode_status,
                  .web_mode_status = web::web_mode_status,
                  .export_summary = export_summary};
}

}  // namespace clickory::gui
