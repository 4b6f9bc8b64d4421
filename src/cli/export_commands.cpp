#include "cli/export_commands.h"
#include "common/utf8_path.h"

#include <iostream>

#include "cli/inputs.h"
#include "cli/progress_display.h"
#include "common/clock.h"
#include "common/console.h"
#include "common/temporary_file.h"
#include "common/time_format.h"
#include "modes/export_ai.h"
#include "platform/new_file.h"
#include "platform/terminal.h"
#include "platform/user_folders.h"
#include "util/custom_exporter.h"
#include "util/message_boxes.h"
#include "util/session_exporter.h"
#include "util/sidecar.h"
#include "util/video_exporter.h"

namespace clickory::cli {
namespace {

namespace fs = std::filesystem;

std::string one_line(std::string text) {
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

// The export's message boxes as console lines while it runs; an error box is the failure.
class ConsoleBoxes {
 public:
  ConsoleBoxes() {
    util::set_message_box_handler(
        [this](util::BoxKind kind, const std::string& title, const std::string& text) {
          if (kind == util::BoxKind::error)
            error_ = title + ": " + one_line(text);
          else
            console::line("[EXPORT] " + title + ": " + one_line(text));
        });
  }
  ~ConsoleBoxes() { util::set_message_box_handler(nullptr); }
  ConsoleBoxes(const ConsoleBoxes&) = delete;
  ConsoleBoxes& operator=(const ConsoleBoxes&) = delete;

  // Raises the error box's text as the command's failure.
  void raise_if_failed() const {
    if (!error_.empty()) throw CommandFailure(error_);
  }

 private:
  std::string error_;
};

// The progress display of one export, fed by the exports' progress reports.
class ProgressScope {
 public:
  explicit ProgressScope(const std::string& label)
      : display_(label, platform::terminal()->is_terminal(platform::StandardStream::error)) {
    util::set_progress_handler([this](const util::ProgressStep& step) { display_.on_step(step); });
  }
  ~ProgressScope() { util::set_progress_handler(nullptr); }

 private:
  ProgressDisplay display_;
};

std::string timestamp() { return export_timestamp(clock()->now()); }

std::optional<std::string> absolute_name(const std::optional<std::string>& output) {
  if (!output) return std::nullopt;
  return utf8_of(fs::absolute(path_from_utf8(*output)));
}

std::vector<ScreenshotRecord> records_of(const std::vector<fs::path>& images,
                                         bool with_descriptions) {
  std::vector<ScreenshotRecord> records;
  for (const fs::path& image : images)
    if (with_descriptions)
      records.push_back({image.string(), util::read_sidecar_text(image), true, util::read_sidecar_edited(image)});
    else
      records.push_back({image.string(), ""});
  return records;
}

// With `redact` no uncovered shot goes to the model, not even for this check.
void prepare_model(const std::string& model, const fs::path& first_image, bool redact) {
  apply_model_server_environment();
  console::line("[EXPORT] Checking the model server with " + model + "...");
  check_model_server(model, first_image, redact);
}

// "out/analysis/" as "<current folder>/out/analysis".
fs::path without_trailing_separator(const std::string& folder) {
  fs::path path = fs::absolute(path_from_utf8(folder)).lexically_normal();
  return path.has_filename() ? path : path.parent_path();
}

fs::path default_analysis_folder() {
  std::string name = "Clickory_Analysis_" + timestamp();
  auto reports = platform::documents_clickory_folder("Reports");
  if (!reports) return fs::absolute(name);
  fs::create_directories(*reports);
  return *reports / name;
}

// Moves what the analysis wrote into the staging folder to its final folder: the whole
// folder when the final one is new, otherwise file by file, replacing files of the same name.
void move_into_place(const fs::path& staging, const fs::path& final_dir) {
  if (!fs::exists(final_dir)) {
    fs::rename(staging, final_dir);
    return;
  }
  for (const auto& entry : fs::recursive_directory_iterator(staging)) {
    fs::path target = final_dir / fs::relative(entry.path(), staging);
    if (entry.is_directory())
      fs::create_directories(target);
    else
      fs::rename(entry.path(), target);
  }
  fs::remove_all(staging);
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The analysis's notifications as console lines, naming the final folder; the per-image
// ones are left to the progress display.
modes::Notify notifications(const fs::path& staging, const fs::path& final_dir) {
  return [staging = staging.string(), final_dir = final_dir.string()](const std::string& title,
                                                                      const std::string& message) {
    if (title == "Progress") return;
    std::string text = message;
    replace_all(text, staging, final_dir);
    console::line("[EXPORT] " + title + ": " + text);
  };
}

}  // namespace

int run_summary(const SummaryOptions& o) {
  std::vector<fs::path> images = input_images(o.dir, o.limit);
  std::optional<std::string> name = absolute_name(o.output);
  if (name) require_output_folder(util::session_report_path(name, timestamp()));
  if (o.ai) prepare_model(o.model, images.front(), o.redact);
  ConsoleBoxes boxes;
  {
    ProgressScope progress("summary");
    util::export_session_summary(o.dir, name, o.ai, o.model, o.limit, o.context, o.redact);
  }
  boxes.raise_if_failed();
  return EXIT_OK;
}

int run_report(const ReportOptions& o) {
  std::vector<fs::path> images = input_images(o.dir);
  std::optional<std::string> name = absolute_name(o.output);
  require_output_folder(path_from_utf8(o.dir) / path_from_utf8(util::report_file_name(name, timestamp())));
  std::string path;
  {
    ProgressScope progress("report");
    path = util::export_with_descriptions(records_of(images, true), o.dir, name, o.redact);
  }
  console::line("[EXPORT] Saved to: " + path);
  return EXIT_OK;
}

int run_animation(const AnimationOptions& o) {
  std::vector<fs::path> images = input_images(o.dir);
  std::optional<std::string> name = absolute_name(o.output);
  require_output_folder(path_from_utf8(o.dir) /
                        path_from_utf8(util::animation_file_name(name, o.format == "mp4", timestamp())));
  ProgressScope progress("animation");
  util::export_screenshots_as_video(records_of(images, false), o.dir, name, o.duration, o.format,
                                    o.redact);
  return EXIT_OK;
}

int run_analysis(const AnalysisOptions& o) {
  std::vector<fs::path> images = input_images(o.dir, o.limit);
  fs::path final_dir = o.output ? without_trailing_separator(*o.output) : default_analysis_folder();
  std::error_code ec;
  if (fs::exists(final_dir, ec) && !fs::is_directory(final_dir, ec))
    throw CommandFailure("output is a file, not a folder: '" + final_dir.string() + "'");
  require_folder(final_dir.parent_path());
  prepare_model(o.model, images.front(), o.redact);
  // Written beside the final folder and moved into place once complete, so that a failed or
  // cancelled run leaves nothing under the final name.
  // The reserved temporary name keeps the staging folder's name ours alone.
  platform::NamedTemporary reservation(final_dir);
  fs::path staging = reservation.path();
  staging.replace_extension(".d");
  try {
    ProgressScope progress("analysis");
    modes::export_with_optional_analysis(path_from_utf8(o.dir), staging, true, o.model, o.limit,
                                         notifications(staging, final_dir), o.redact);
    move_into_place(staging, final_dir);
  } catch (...) {
    fs::remove_all(staging, ec);
    throw;
  }
  return EXIT_OK;
}

}  // namespace clickory::cli
