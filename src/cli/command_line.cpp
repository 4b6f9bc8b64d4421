#include "cli/command_line.h"

#include <CLI/CLI.hpp>

namespace clickory::cli {
namespace {

void add_folder(CLI::App& app, std::string& dir) {
  app.add_option("DIR", dir, "Folder that holds the screenshots")->required()->type_name("");
}

// The same flag on every export that writes pictures.
void add_redact(CLI::App& app, bool& redact) {
  app.add_flag("--redact", redact,
               "Cover sensitive text (mail addresses, phone and card numbers, keys, tokens) in the "
               "pictures written; the shots stay as they are");
}

template <typename T>
void add_optional(CLI::App& app, const std::string& name, std::optional<T>& value,
                  const std::string& help, const std::string& type) {
  app.add_option_function<T>(
         name, [&value](const T& v) { value = v; }, help)
      ->type_name(type);
}

CLI::App* summary_command(CLI::App& exports, SummaryOptions& o) {
  auto* app =
      exports.add_subcommand("summary", "Word summary of every image of DIR, in creation order");
  add_folder(*app, o.dir);
  add_optional(*app, "-o,--output", o.output,
               "Report file (default: Documents/Clickory/Reports in your home)", "PATH");
  app->add_flag("--ai", o.ai, "Add a test case per image, written by the local model server");
  app->add_option("--model", o.model, "Model name for --ai")
      ->capture_default_str()
      ->type_name("NAME");
  app->add_option_function<int>(
         "--limit", [&o](int n) { o.limit = n; }, "Use only the first N images")
      ->type_name("N")
      ->check(CLI::PositiveNumber);
  app->add_option("--context", o.context,
                  "Guidance for the model (language, system name, conventions)")
      ->type_name("TEXT");
  add_redact(*app, o.redact);
  return app;
}

CLI::App* report_command(CLI::App& exports, ReportOptions& o) {
  auto* app = exports.add_subcommand(
      "report",
      "Word report of every image of DIR with its description from the image's .json file");
  add_folder(*app, o.dir);
  add_optional(*app, "-o,--output", o.output, "Report file (default: in DIR)", "PATH");
  add_redact(*app, o.redact);
  return app;
}

CLI::App* animation_command(CLI::App& exports, AnimationOptions& o) {
  auto* app = exports.add_subcommand("animation", "GIF or MP4 animation of the images of DIR");
  add_folder(*app, o.dir);
  app->add_option("--format", o.format, "Animation format")
      ->check(CLI::IsMember({"gif", "mp4"}))
      ->capture_default_str()
      ->type_name("gif|mp4");
  app->add_option("--duration", o.duration, "Seconds each image is shown")
      ->check(CLI::Range(0.01, 655.35))
      ->capture_default_str()
      ->type_name("SECONDS");
  add_optional(*app, "-o,--output", o.output, "Animation file (default: in DIR)", "PATH");
  add_redact(*app, o.redact);
  return app;
}

CLI::App* analysis_command(CLI::App& exports, AnalysisOptions& o) {
  auto* app = exports.add_subcommand("analysis",
                                     "Copies of the images of DIR with a Markdown and HTML test "
                                     "report from the local model server");
  add_folder(*app, o.dir);
  add_optional(
      *app, "-o,--output", o.output,
      "Export folder (default: Documents/Clickory/Reports/Clickory_Analysis_<time> in your home)",
      "DIR");
  app->add_option_function<int>(
         "--limit", [&o](int n) { o.limit = n; }, "Use only the first N images")
      ->type_name("N")
      ->check(CLI::PositiveNumber);
  app->add_option("--model", o.model, "Model name")->capture_default_str()->type_name("NAME");
  add_redact(*app, o.redact);
  return app;
}

CLI::App* web_command(CLI::App& record, RecordWebOptions& o) {
  auto* app = record.add_subcommand("web",
                                    "Web mode without a window: shots of every browser window a "
                                    "WebDriver run opens; ends on Ctrl+C or "
                                    "SIGTERM");
  add_optional(*app, "--dir", o.dir,
               "Capture folder (default: Documents/Clickory/captures in your home)", "DIR");
  app->add_flag("--until-driver-exits", o.until_driver_exits,
                "Also end once every WebDriver process is gone after one was seen");
  app->add_flag("--no-captions{false}", o.captions, "No line per shot naming its page (the shot's .json file)");
  return app;
}

CLI::App* desktop_command(CLI::App& record, RecordDesktopOptions& o) {
  auto* app = record.add_subcommand(
      "desktop", "Desktop mode on the window with exactly this title; ends on Ctrl+C or SIGTERM");
  app->add_option("--window", o.window, "Title of the window to follow")
      ->required()
      ->type_name("TITLE");
  add_optional(*app, "--dir", o.dir,
               "Capture folder (default: Documents/Clickory/captures in your home)", "DIR");
  app->add_option("--mode", o.mode, "Shot of the window (focused) or of the whole desktop (always)")
      ->check(CLI::IsMember({"focused", "always"}))
      ->capture_default_str()
      ->type_name("focused|always");
  app->add_flag("--no-marker{false}", o.marker, "No red ring where the press landed");
  app->add_flag("--no-captions{false}", o.captions,
                "No sentence per shot naming what was pressed (the shot's .json file)");
  return app;
}

CLI::App* redact_command(CLI::App& app, RedactOptions& o) {
  auto* sub = app.add_subcommand(
      "redact", "Find mail addresses, card and phone numbers, keys and the like in DIR's images");
  add_folder(*sub, o.dir);
  auto* list = sub->add_flag("--list", o.list,
                             "Print each find as a JSON line (file, kind, box); writes nothing");
  auto* output = sub->add_option_function<std::string>(
                        "-o,--output", [&o](const std::string& v) { o.output = v; },
                        "Folder for covered copies of the images and their .json files")
                     ->type_name("OUTDIR");
  list->excludes(output);
  sub->callback([&o] {
    if (!o.list && !o.output) throw CLI::RequiredError("--list or --output");
  });
  return sub;
}

// "clickory export summary" when the summary's subcommand was given.
std::string command_path(const CLI::App* app) {
  while (!app->get_subcommands().empty()) app = app->get_subcommands().front();
  std::string path = app->get_name();
  for (const CLI::App* parent = app->get_parent(); parent; parent = parent->get_parent())
    path = parent->get_name() + " " + path;
  return path;
}

}  // namespace

Parsed parse_command_line(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app(
      "Clickory documents your steps in desktop programs and browser runs with screenshots.\n"
      "Without arguments it opens its window.",
      "clickory");
  app.set_version_flag("--version", std::string("clickory ") + CLICKORY_VERSION);
  app.require_subcommand(1);
  app.failure_message([](const CLI::App* failed, const CLI::Error& e) {
    return "clickory: " + std::string(e.what()) + "\nRun '" + command_path(failed) +
           " --help' for more information.\n";
  });
  auto* exports =
      app.add_subcommand("export", "Turn a folder of screenshots into a report or animation");
  exports->require_subcommand(1);
  auto* record = app.add_subcommand("record", "Take screenshots without a window");
  record->require_subcommand(1);

  SummaryOptions summary;
  ReportOptions report;
  AnimationOptions animation;
  AnalysisOptions analysis;
  RecordWebOptions web;
  RecordDesktopOptions desktop;
  RedactOptions redact;
  std::vector<std::pair<CLI::App*, std::function<Command()>>> commands = {
      {summary_command(*exports, summary), [&] { return Command(summary); }},
      {report_command(*exports, report), [&] { return Command(report); }},
      {animation_command(*exports, animation), [&] { return Command(animation); }},
      {analysis_command(*exports, analysis), [&] { return Command(analysis); }},
      {web_command(*record, web), [&] { return Command(web); }},
      {desktop_command(*record, desktop), [&] { return Command(desktop); }},
      {redact_command(app, redact), [&] { return Command(redact); }},
  };
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int status = app.exit(e, out, err);
    return {std::nullopt, status == 0 ? EXIT_OK : EXIT_USAGE};
  }
  for (auto& [sub, make] : commands)
    if (sub->parsed()) return {make(), EXIT_OK};
  return {std::nullopt, EXIT_USAGE};  // unreachable: a subcommand is required
}

}  // namespace clickory::cli
