#include "gui/launcher.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

#include "common/base64.h"
#include "common/console.h"
#include "common/utf8_path.h"
#include "gui/ico_file.h"
#include "gui/pictograms.h"
#include "launcher/product.h"
#include "launcher/resources.h"
#include "modes/recording_line.h"
#include "platform/app_identity.h"
#include "platform/process_exit.h"
#include "platform/user_folders.h"
#include "tk/mailbox.h"
#include "tracker/capture_folder.h"
#include "tracker/screenshot.h"
#include "util/message_boxes.h"

namespace clickory::gui {
namespace {

namespace fs = std::filesystem;
using tk::Word;

// The window's colours.
constexpr const char* PRIMARY = "#DC2626";
constexpr const char* SECONDARY = "#1E3A8A";
constexpr const char* SUCCESS = "#10B981";
constexpr const char* BACKGROUND = "#f5f5f5";
constexpr const char* BORDER = "#e0e0e0";
constexpr const char* TEXT_PRIMARY = "#212529";
constexpr const char* TEXT_SECONDARY = "#6c757d";
constexpr const char* CARD = "white";

constexpr const char* TITLE = launcher::MAIN_WINDOW_TITLE;
constexpr const char* FOOTER = launcher::FOOTER_TEXT;
using launcher::APP_USER_MODEL_ID;
constexpr const char* MODE_VAR = "::clickory_screenshot_mode";
constexpr const char* MARKER_VAR = "::clickory_click_marker";
constexpr const char* FOLDER_VAR = "::clickory_capture_dir";
constexpr const char* COVER_VAR = "::clickory_cover_text";

constexpr const char* START_DESKTOP_MODE = "\xF0\x9F\x96\xA5\xEF\xB8\x8F  Start Desktop Mode";
constexpr const char* START_WEB_MODE = "\xF0\x9F\x8C\x90  Start Web Mode";
// U+25A0: Tk's fonts on every system have the black square, unlike the stop pictogram.
constexpr const char* STOP_DESKTOP_MODE = "\xE2\x96\xA0  Stop Desktop Mode";
constexpr const char* STOP_WEB_MODE = "\xE2\x96\xA0  Stop Web Mode";
constexpr int BUTTON_WIDTH = 20;
constexpr int WINDOW_WIDTH = 950;

Word font(int points, bool bold = false) {
  if (bold) return Word::list({"Segoe UI", std::to_string(points), "bold"});
  return Word::list({"Segoe UI", std::to_string(points)});
}

Word pair(int a, int b) { return Word::list({std::to_string(a), std::to_string(b)}); }

std::string child_path(const std::string& parent, const std::string& name) {
  return parent == "." ? "." + name : parent + "." + name;
}

// A child name not yet taken under `parent`: stem1, stem2, ...
std::string unique_child(tk::Interpreter& tk, const std::string& parent, const std::string& stem) {
  for (int n = 1;; ++n) {
    std::string path = child_path(parent, stem + std::to_string(n));
    if (tk.call({"winfo", "exists", path}) == "0") return path;
  }
}

std::string trim(const std::string& text) {
  const char* space = " \t\n\r\f\v";
  auto first = text.find_first_not_of(space);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// A script that runs `words` as one command, each word kept whole.
std::string command_script(tk::Interpreter& tk, std::vector<Word> words) {
  words.insert(words.begin(), Word("list"));
  return tk.call(words);
}

void print_callback_failure(const std::string& handler, const std::string& what) {
  console::line("Exception in Tk callback");
  console::line("Traceback (most recent call last):");
  console::line("  in " + handler);
  console::line("Error: " + what);
}

// A Tcl command whose failures go to the console as a trace and leave the window usable,
// rather than reaching Tk's error dialog.
void add_handler(tk::Interpreter& tk, const std::string& name,
                 std::function<void(const tk::Args&)> fn) {
  tk.create_command("clickory_" + name, [name, fn = std::move(fn)](const tk::Args& args) {
    try {
      fn(args);
    } catch (const std::exception& e) {
      print_callback_failure(name, e.what());
    } catch (...) {
      print_callback_failure(name, "unknown failure");
    }
    return std::string();
  });
}

// Modes run until the process ends; nothing may escape their thread.
void start_detached(const std::string& what, std::function<void()> fn) {
  std::thread([what, fn = std::move(fn)] {
    try {
      fn();
    } catch (const std::exception& e) {
      console::line("[ERROR] " + what + " stopped: " + e.what());
    } catch (...) {
      console::line("[ERROR] " + what + " stopped: unknown failure");
    }
  }).detach();
}

bool on_windows(tk::Interpreter& tk) { return tk.call({"tk", "windowingsystem"}) == "win32"; }

void setup_root(tk::Interpreter& tk) {
  tk.call({"wm", "title", ".", TITLE});
  tk.call({"wm", "geometry", ".", std::to_string(WINDOW_WIDTH) + "x750"});
  tk.call({".", "configure", "-bg", BACKGROUND});
  tk.call({"wm", "resizable", ".", 0, 0});
}

// Tk takes the .ico file itself only on Windows; elsewhere the icon's PNG-coded pictures
// become the window's icon photos.
void set_icon_from_ico(tk::Interpreter& tk, const fs::path& ico) {
  if (on_windows(tk)) {
    tk.call({"wm", "iconbitmap", ".", "-default", ico.string()});
    return;
  }
  auto pictures = read_ico_png_entries(ico);
  if (pictures.empty()) throw std::runtime_error("the icon file holds no PNG-coded picture");
  std::vector<Word> words{"wm", "iconphoto", ".", "-default"};
  for (const auto& picture : pictures) {
    std::string name = "clickory_icon_" + std::to_string(picture.size);
    tk.call(
        {"image", "create", "photo", name, "-format", "png", "-data", base64_encode(picture.png)});
    words.emplace_back(name);
  }
  tk.call(words);
}

void set_window_icon(tk::Interpreter& tk) {
  fs::path ico = launcher::get_resource_path("clickory.ico");
  std::error_code ec;
  if (!fs::is_regular_file(ico, ec)) return;  // the default icon stays
  try {
    set_icon_from_ico(tk, ico);
  } catch (const std::exception& e) {
    console::line("[WARN] Could not use the window icon " + ico.string() + ": " + e.what());
  }
}

// Windows shows the taskbar and Alt+Tab icons from WM_SETICON, which Tk does not send.
void set_native_window_icons(tk::Interpreter& tk) {
  try {
    fs::path ico = launcher::get_resource_path("clickory.ico");
    if (!on_windows(tk) || !fs::is_regular_file(ico)) return;
    tk.call({"update", "idletasks"});
    tk.call({"update"});
    std::uint64_t handle = std::stoull(tk.call({"wm", "frame", "."}), nullptr, 16);
    platform::set_window_icons(handle, ico.string());
  } catch (...) {
    // The window works with Tk's icon alone.
  }
}

// The button's text, its leading pictogram drawn as an image where there is one.
void set_button_text(tk::Interpreter& tk, const std::string& button, const std::string& text,
                     int width = BUTTON_WIDTH) {
  if (auto split = split_pictogram(text)) {
    if (auto image = pictogram_image(tk, split->key)) {
      // With an image Tk counts -width in pixels; keep the width of `width` characters.
      int zero = std::stoi(tk.call({"font", "measure", tk.call({button, "cget", "-font"}), "0"}));
      tk.call({button, "configure", "-text", split->rest, "-image", *image, "-compound", "left",
               "-width", width * zero});
      return;
    }
  }
  tk.call({button, "configure", "-text", text, "-image", "", "-compound", "none", "-width", width});
}

void build_header(tk::Interpreter& tk) {
  tk.call({"frame", ".header", "-bg", PRIMARY, "-height", 85});
  tk.call({"pack", "propagate", ".header", 0});
  tk.call({"pack", ".header", "-fill", "x"});
  tk.call({"frame", ".header.inner", "-bg", PRIMARY});
  tk.call({"place", ".header.inner", "-relx", "0.5", "-rely", "0.5", "-anchor", "center"});
  tk.call({"label", ".header.inner.title", "-text", "Clickory", "-font", font(24, true), "-fg",
           "white", "-bg", PRIMARY});
  tk.call({"label", ".header.inner.subtitle", "-text", "Every Step on Record", "-font", font(10),
           "-fg", "white", "-bg", PRIMARY});
  tk.call({"pack", ".header.inner.title"});
  tk.call({"pack", ".header.inner.subtitle", "-pady", pair(2, 0)});
}

constexpr const char* SCROLLBAR = ".scrollbar";
constexpr const char* CONTENT_ITEM = "content";

// The content column stands centred in the canvas; the scroll bar shows only while the
// content is taller than the canvas (system fonts larger than those the layout was drawn for).
void fit_scroll_area(tk::Interpreter& tk, const MainWindow& w) {
  int canvas_width = std::stoi(tk.call({"winfo", "width", w.canvas}));
  int canvas_height = std::stoi(tk.call({"winfo", "height", w.canvas}));
  if (canvas_width <= 1) return;  // not laid out yet
  tk.call({w.canvas, "coords", CONTENT_ITEM, canvas_width / 2, 0});
  tk.call({w.canvas, "configure", "-scrollregion", tk.call({w.canvas, "bbox", "all"})});
  bool needed = std::stoi(tk.call({"winfo", "reqheight", w.content})) > canvas_height;
  bool shown = tk.call({"winfo", "manager", SCROLLBAR}) == "pack";
  if (needed && !shown)
    tk.call({"pack", SCROLLBAR, "-side", "right", "-fill", "y", "-before", w.canvas});
  if (!needed && shown) tk.call({"pack", "forget", SCROLLBAR});
  if (!needed) tk.call({w.canvas, "yview", "moveto", 0});
}

// The canvas scrolls the content frame, which keeps its own requested width.
void build_scroll_area(tk::Interpreter& tk, MainWindow& w) {
  w.canvas = ".canvas";
  w.content = ".canvas.content";
  tk.call({"ttk::scrollbar", SCROLLBAR, "-orient", "vertical", "-command", ".canvas yview"});
  tk.call({"canvas", ".canvas", "-bg", BACKGROUND, "-highlightthickness", 0, "-yscrollcommand",
           ".scrollbar set"});
  tk.call({"pack", ".canvas", "-side", "left", "-fill", "both", "-expand", 1});
  tk.call({"frame", w.content, "-bg", BACKGROUND});
  // Centred from the first drawing on (the canvas fills the fixed-width window); later
  // changes of size centre it again.
  tk.call({w.canvas, "create", "window", WINDOW_WIDTH / 2, 0, "-window", w.content, "-anchor", "n",
           "-tags", CONTENT_ITEM});
  tk.create_command("clickory__fit_scroll_area", [&tk, w](const tk::Args&) {
    fit_scroll_area(tk, w);
    return std::string();
  });
  tk.call({"bind", w.content, "<Configure>", "clickory__fit_scroll_area"});
  tk.call({"bind", w.canvas, "<Configure>", "clickory__fit_scroll_area"});
}

void card_title(tk::Interpreter& tk, const std::string& card, const std::string& text) {
  std::string label = child_path(card, "title");
  tk.call({"label", label, "-text", text, "-font", font(12, true), "-fg", TEXT_PRIMARY, "-bg", CARD,
           "-anchor", "w"});
  tk.call({"pack", label, "-anchor", "w", "-padx", 20, "-pady", pair(10, 8)});
}

struct ModeRow {
  const char* text;
  const char* value;
  const char* description;
};

constexpr ModeRow MODE_ROWS[] = {
    {"Focused Window Only", "focused", "Capture only the active window"},
    {"Entire Screen", "always", "Capture the full screen"},
    {"No Screenshots", "none", "Disable screenshot capture"},
};

// The radio buttons and the check box share one flat look on the white card.
void apply_indicator_look(tk::Interpreter& tk, const std::string& path) {
  tk.call({path, "configure", "-font", font(10), "-bg", CARD, "-highlightthickness", 0, "-bd", 0,
           "-selectcolor", CARD});
}

void build_mode_card(tk::Interpreter& tk, MainWindow& w) {
  std::string card = create_card(tk, w.content, BACKGROUND);
  card_title(tk, card, "Screenshot Mode");
  tk.set_var(MODE_VAR, "focused");
  for (size_t i = 0; i < std::size(MODE_ROWS); ++i) {
    const ModeRow& m = MODE_ROWS[i];
    std::string row = child_path(card, "mode" + std::to_string(i));
    tk.call({"frame", row, "-bg", CARD});
    tk.call({"pack", row, "-fill", "x", "-padx", 20, "-pady", 3});
    w.mode_radios[i] = row + ".radio";
    tk.call({"radiobutton", w.mode_radios[i], "-text", m.text, "-variable", MODE_VAR, "-value",
             m.value, "-command", command_script(tk, {"clickory_on_mode", m.value})});
    apply_indicator_look(tk, w.mode_radios[i]);
    tk.call({"pack", w.mode_radios[i], "-side", "left"});
    std::string description = std::string("  \xE2\x80\x94  ") + m.description;  // em dash
    tk.call({"label", row + ".description", "-text", description, "-font", font(9), "-fg",
             TEXT_SECONDARY, "-bg", CARD});
    tk.call({"pack", row + ".description", "-side", "left"});
  }
  w.marker_check = child_path(card, "marker");
  tk.set_var(MARKER_VAR, "1");
  tk.call({"checkbutton", w.marker_check, "-text",
           "Show red click marker on mouse clicks (Desktop mode)", "-variable", MARKER_VAR,
           "-onvalue", 1, "-offvalue", 0, "-command", "clickory_on_toggle_marker"});
  apply_indicator_look(tk, w.marker_check);
  tk.call({"pack", w.marker_check, "-anchor", "w", "-padx", 20, "-pady", pair(3, 12)});
}

void field_label(tk::Interpreter& tk, const std::string& path, const std::string& text) {
  tk.call({"label", path, "-text", text, "-font", font(10), "-fg", TEXT_PRIMARY, "-bg", CARD});
  tk.call({"pack", path, "-anchor", "w", "-padx", 20, "-pady", pair(10, 5)});
}

// An entry filling the row and its Browse button; returns {entry, button}.
std::pair<std::string, std::string> field_row(tk::Interpreter& tk, const std::string& row,
                                              const std::string& command) {
  tk.call({"frame", row, "-bg", CARD});
  std::string entry = row + ".entry", browse = row + ".browse";
  tk.call({"entry", entry, "-font", font(10), "-relief", "solid", "-bd", 1, "-highlightthickness",
           1, "-highlightbackground", BORDER, "-highlightcolor", PRIMARY});
  tk.call({"button", browse,  "-text",   "Browse", "-font",    font(10), "-bg",   SECONDARY,
           "-fg",    "white", "-relief", "flat",   "-bd",      0,        "-padx", 15,
           "-pady",  8,       "-cursor", "hand2",  "-command", command});
  tk.call({"pack", entry, "-side", "left", "-fill", "x", "-expand", 1, "-ipady", 8, "-padx",
           pair(0, 10)});
  tk.call({"pack", browse, "-side", "left"});
  return {entry, browse};
}

void build_file_card(tk::Interpreter& tk, MainWindow& w) {
  std::string card = create_card(tk, w.content, BACKGROUND);
  card_title(tk, card, "File & Directory Settings");
  field_label(tk, child_path(card, "folder_label"), "Screenshots Save Folder");
  std::string folder_row = child_path(card, "folder");
  std::tie(w.folder_entry, w.folder_browse) = field_row(tk, folder_row, "clickory_browse_folder");
  tk.set_var(FOLDER_VAR, tracker::get_capture_directory());
  tk.call({w.folder_entry, "configure", "-textvariable", FOLDER_VAR});
  tk.call({"pack", folder_row, "-fill", "x", "-padx", 20});

  field_label(tk, child_path(card, "report_label"), "Exported Report Filename (optional)");
  w.report_hint = child_path(card, "report_hint");
  tk.call({"label", w.report_hint, "-text", report_folder_hint(), "-font", font(8), "-fg",
           TEXT_SECONDARY, "-bg", CARD});
  tk.call({"pack", w.report_hint, "-anchor", "w", "-padx", 20, "-pady", pair(0, 5)});
  std::string report_row = child_path(card, "report");
  std::tie(w.report_entry, w.report_browse) =
      field_row(tk, report_row, "clickory_browse_report_path");
  tk.call({w.report_entry, "insert", 0, "session_summary.docx"});
  tk.call({"pack", report_row, "-fill", "x", "-padx", 20, "-pady", pair(0, 5)});
  w.cover_check = child_path(card, "cover");
  tk.set_var(COVER_VAR, "0");
  tk.call({"checkbutton", w.cover_check, "-text", "Cover sensitive text in the report", "-variable",
           COVER_VAR, "-onvalue", 1, "-offvalue", 0});
  apply_indicator_look(tk, w.cover_check);
  tk.call({"pack", w.cover_check, "-anchor", "w", "-padx", 20, "-pady", pair(0, 15)});
}

void build_actions_card(tk::Interpreter& tk, MainWindow& w) {
  std::string card = create_card(tk, w.content, BACKGROUND);
  card_title(tk, card, "Actions");
  std::string row = child_path(card, "actions");
  tk.call({"frame", row, "-bg", CARD});
  tk.call({"pack", row, "-fill", "x", "-padx", 20, "-pady", pair(0, 12)});
  struct Action {
    const char* text;
    const char* color;
    const char* command;
  };
  const Action actions[] = {
      {START_DESKTOP_MODE, PRIMARY, "clickory_launch_desktop_mode"},
      {START_WEB_MODE, PRIMARY, "clickory_launch_web_mode"},
      {"\xF0\x9F\x93\x84  Export Report", SUCCESS, "clickory_on_export"},
  };
  for (size_t i = 0; i < std::size(actions); ++i) {
    w.action_buttons[i] =
        create_modern_button(tk, row, actions[i].text, actions[i].command, actions[i].color);
    tk.call({"pack", w.action_buttons[i], "-side", "left", "-padx",
             pair(0, i + 1 < std::size(actions) ? 10 : 0)});
  }
  // Packed below the buttons only while a mode records.
  w.recording_label = child_path(card, "recording");
  tk.call({"label",    w.recording_label,
           "-text",    "",
           "-font",    font(10, true),
           "-fg",      "#B91C1C",
           "-bg",      "#FEE2E2",
           "-relief",  "solid",
           "-bd",      1,
           "-padx",    10,
           "-pady",    6,
           "-justify", "center"});
}

void build_footer(tk::Interpreter& tk, MainWindow& w) {
  std::string footer = child_path(w.content, "footer");
  tk.call({"frame", footer, "-bg", BACKGROUND});
  tk.call({"pack", footer, "-fill", "x", "-pady", pair(8, 0)});
  w.footer_label = footer + ".label";
  tk.call({"label", w.footer_label, "-text", FOOTER, "-font", font(9), "-fg", TEXT_SECONDARY, "-bg",
           BACKGROUND});
  tk.call({"pack", w.footer_label, "-pady", 10});
}

// Shows an error box worded for the user and prints its one console line.
void show_error(const std::string& title, const std::string& text, const std::string& line) {
  console::line("[ERROR] " + line);
  util::show_message_box(util::BoxKind::error, title, text);
}

// The folder the field names, created and checked for writing; nothing, after a box that says
// which folder and why, when shots cannot be saved there.
std::optional<std::string> usable_capture_folder(tk::Interpreter& tk, const std::string& title,
                                                 const std::string& what) {
  const fs::path folder = tracker::capture_folder_from_field(tk.get_var(FOLDER_VAR));
  try {
    tracker::make_capture_folder_ready(folder);
  } catch (const tracker::CaptureFolderError& e) {
    show_error(title, e.what(), "Cannot " + what + ": the capture folder " + e.summary());
    return std::nullopt;
  }
  return utf8_of(folder);
}

void add_settings_handlers(tk::Interpreter& tk, const MainWindow& w, const Services& services) {
  add_handler(tk, "on_mode",
              [](const tk::Args& args) { tracker::set_screenshot_mode(args.at(0)); });
  add_handler(tk, "on_toggle_marker", [&tk](const tk::Args&) {
    tracker::set_click_marker_enabled(tk.get_var(MARKER_VAR) == "1");
  });
  add_handler(tk, "browse_folder", [&tk, choose = services.choose_folder](const tk::Args&) {
    auto folder = choose(tk);
    if (!folder || folder->empty()) return;
    tk.set_var(FOLDER_VAR, *folder);
    if (auto ready = usable_capture_folder(tk, "Cannot Use Folder", "use the chosen folder"))
      tracker::set_capture_directory(*ready);
  });
  add_handler(tk, "browse_report_path",
              [&tk, entry = w.report_entry, choose = services.choose_report_path](const tk::Args&) {
                auto path = choose(tk);
                if (!path || path->empty()) return;
                tk.call({entry, "delete", 0, "end"});
                tk.call({entry, "insert", 0, *path});
              });
}

// What the window shows of the running modes, and how capture threads ask it to look again:
// they post to the window's own event loop and never touch a widget themselves.
struct RecordingView {
  RecordingView(tk::Interpreter& tk, MainWindow w, Services services)
      : tk(tk), w(std::move(w)), services(std::move(services)), mailbox(tk) {}

  tk::Interpreter& tk;
  const MainWindow w;
  const Services services;
  tk::Mailbox mailbox;
  modes::RecordingState shown;
  bool shown_once = false;
  bool web_running = false;  // a web mode started here runs
  int web_run = 0;           // the latest start; an older, stopped run that ends later owns nothing
  bool beat_due = false;
  // Set while a refresh is on its way, so that a burst of shots posts one.
  std::shared_ptr<std::atomic<bool>> pending = std::make_shared<std::atomic<bool>>(false);
};

void refresh_recording(RecordingView& v);

// Callable from any thread; runs refresh_recording on the window's thread, at most one queued.
std::function<void()> refresh_poster(const std::shared_ptr<RecordingView>& view) {
  return [post = view->mailbox.poster(), pending = view->pending,
          weak = std::weak_ptr<RecordingView>(view)] {
    if (pending->exchange(true)) return;
    post([pending, weak] {
      pending->store(false);
      if (auto v = weak.lock()) refresh_recording(*v);
    });
  };
}

void refresh_recording(RecordingView& v) {
  modes::RecordingState state;
  if (v.services.desktop_mode_status) {
    modes::DesktopModeStatus desktop = v.services.desktop_mode_status();
    state.desktop = desktop.running;
    state.desktop_title = desktop.title;
    state.desktop_shots = static_cast<std::uint64_t>(desktop.shots);
  }
  if (v.web_running) {
    state.web = true;
    if (v.services.web_mode_status) {
      web::WebModeStatus web = v.services.web_mode_status();
      state.web_driver_seen = web.driver_seen;
      state.web_windows = web.windows;
      state.web_shots = web.shots;
    }
  }
  // Web mode tells nothing by itself: while anything records, the line is read on a beat too.
  if (state.recording() && !v.beat_due) {
    v.beat_due = true;
    v.tk.call({"after", 500, "clickory__recording_beat"});
  }
  if (v.shown_once && state == v.shown) return;
  v.shown_once = true;
  v.shown = state;
  set_button_text(v.tk, v.w.action_buttons[0],
                  state.desktop ? STOP_DESKTOP_MODE : START_DESKTOP_MODE);
  set_button_text(v.tk, v.w.action_buttons[1], state.web ? STOP_WEB_MODE : START_WEB_MODE);
  v.tk.call({v.w.recording_label, "configure", "-text", modes::recording_line(state)});
  const bool packed = v.tk.call({"winfo", "manager", v.w.recording_label}) == "pack";
  if (state.recording() && !packed)
    v.tk.call({"pack", v.w.recording_label, "-fill", "x", "-padx", 20, "-pady", pair(0, 12)});
  if (!state.recording() && packed) v.tk.call({"pack", "forget", v.w.recording_label});
  v.tk.call({"wm", "title", ".", modes::recording_title(TITLE, state.recording())});
}

// The main window's frame on the screen, for the chooser to open over it.
std::optional<platform::Rect> window_frame(tk::Interpreter& tk) {
  try {
    auto number = [&](const char* what) { return std::stoi(tk.call({"winfo", what, "."})); };
    int x = number("rootx"), y = number("rooty");
    return platform::Rect{x, y, x + number("width"), y + number("height")};
  } catch (const std::exception&) {
    return std::nullopt;  // the chooser opens where the system puts it
  }
}

void launch_desktop_mode(const std::shared_ptr<RecordingView>& view) {
  RecordingView& v = *view;
  if (v.shown.desktop && v.services.stop_desktop_mode) {
    v.services.stop_desktop_mode();
    refresh_recording(v);
    return;
  }
  auto folder = usable_capture_folder(v.tk, "Cannot Start", "start desktop mode");
  if (!folder) return;
  modes::DesktopModeRequest request{*folder, window_frame(v.tk), refresh_poster(view)};
  start_detached("Desktop mode", [mode = v.services.desktop_mode, request] { mode(request); });
}

void launch_web_mode(const std::shared_ptr<RecordingView>& view) {
  RecordingView& v = *view;
  if (v.web_running) {
    if (v.services.stop_web_modes) v.services.stop_web_modes();
    v.web_running = false;
    console::line("[WEB] Web mode stopped from the main window");
    refresh_recording(v);
    return;
  }
  auto folder = usable_capture_folder(v.tk, "Cannot Start", "start web mode");
  if (!folder) return;
  tracker::set_capture_directory(*folder);
  const int run = ++v.web_run;
  v.web_running = true;
  refresh_recording(v);
  auto post = v.mailbox.poster();
  std::weak_ptr<RecordingView> weak = view;
  start_detached("Web mode", [mode = v.services.web_mode, post, weak, run] {
    // Told however the run ends, also when it failed.
    struct Ended {
      tk::Mailbox::Post post;
      std::weak_ptr<RecordingView> weak;
      int run;
      ~Ended() {
        post([weak = weak, run = run] {
          auto v = weak.lock();
          if (!v) return;
          if (run == v->web_run) v->web_running = false;
          refresh_recording(*v);
        });
      }
    } ended{post, weak, run};
    mode();
  });
}

void add_action_handlers(tk::Interpreter& tk, const MainWindow& w, const Services& services) {
  auto view = std::make_shared<RecordingView>(tk, w, services);
  add_handler(tk, "launch_desktop_mode", [view](const tk::Args&) { launch_desktop_mode(view); });
  add_handler(tk, "launch_web_mode", [view](const tk::Args&) { launch_web_mode(view); });
  add_handler(tk, "_recording_beat", [view](const tk::Args&) {
    view->beat_due = false;
    refresh_recording(*view);
  });
  add_handler(tk, "_refresh_recording", [view](const tk::Args&) { refresh_recording(*view); });
  add_handler(tk, "on_export",
              [&tk, entry = w.report_entry, exporter = services.export_summary](const tk::Args&) {
                auto folder = usable_capture_folder(tk, "Export Error", "export the report");
                if (!folder) return;
                std::string report = trim(tk.call({entry, "get"}));
                try {
                  exporter(*folder,
                           report.empty() ? std::nullopt : std::optional<std::string>(report),
                           tk.get_var(COVER_VAR) == "1");
                } catch (const std::exception& e) {
                  show_error("Export Failed",
                             "The report was not written.\n\nThe screenshots of\n" + *folder +
                                 "\ncould not be put into a report.\n\n(" + e.what() + ")",
                             "Report not written: " + std::string(e.what()));
                }
              });
  add_handler(tk, "_on_mousewheel", [&tk, canvas = w.canvas](const tk::Args& args) {
    // Whole notches only: a smaller delta (a fine-grained wheel) does not scroll.
    int units = static_cast<int>(-(std::stoi(args.at(0)) / 120.0));
    if (units != 0) tk.call({canvas, "yview", "scroll", units, "units"});
  });
  refresh_recording(*view);
}

// The chooser leaves out this program's windows; on X11 Tk does not say whose window it is.
void claim_window_when_mapped(tk::Interpreter& tk) {
  add_handler(tk, "_claim_window", [&tk](const tk::Args&) {
    platform::current()->claim_window(std::stoull(tk.call({"winfo", "id", "."}), nullptr, 16));
  });
  // Children carry the toplevel's binding tag too; only the toplevel's own mapping counts.
  tk.call({"bind", ".", "<Map>", "+if {\"%W\" eq \".\"} clickory__claim_window"});
}

void bind_mouse_wheel(tk::Interpreter& tk) {
  tk.call({"bind", "all", "<MouseWheel>", "clickory__on_mousewheel %D"});
  // X11 reports wheel notches as buttons 4 and 5.
  if (tk.call({"tk", "windowingsystem"}) == "x11") {
    tk.call({"bind", "all", "<Button-4>", "clickory__on_mousewheel 120"});
    tk.call({"bind", "all", "<Button-5>", "clickory__on_mousewheel -120"});
  }
}

}  // namespace

std::string darken_color(const std::string& hex_color) {
  std::string digits = hex_color.starts_with('#') ? hex_color.substr(1) : hex_color;
  if (digits.size() != 6 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    throw std::invalid_argument("not a six-digit hexadecimal colour: " + hex_color);
  char out[8];
  int channels[3];
  for (int i = 0; i < 3; ++i) {
    int value = std::stoi(digits.substr(2 * i, 2), nullptr, 16);
    channels[i] = std::max(0, static_cast<int>(value * 0.85));
  }
  std::snprintf(out, sizeof out, "#%02x%02x%02x", channels[0], channels[1], channels[2]);
  return out;
}

std::string report_folder_hint() {
  auto home = platform::home_directory();
  // In the running system's own path form, also without a home folder.
  if (!home)
    return "Default: " + (fs::path("Documents") / "Clickory" / "Reports").make_preferred().string();
  return "Default: " + (*home / "Documents" / "Clickory" / "Reports").make_preferred().string();
}

std::string create_card(tk::Interpreter& tk, const std::string& parent,
                        const std::string& bg_color) {
  std::string outer = unique_child(tk, parent, "card");
  tk.call({"frame", outer, "-bg", bg_color, "-relief", "flat", "-bd", 0});
  tk.call({"pack", outer, "-fill", "x", "-padx", 40, "-pady", 8});
  std::string inner = outer + ".inner";
  tk.call({"frame", inner, "-bg", CARD, "-relief", "solid", "-bd", 1, "-highlightthickness", 0});
  tk.call({"pack", inner, "-fill", "both", "-expand", 1, "-padx", 1, "-pady", 1});
  return inner;
}

std::string create_modern_button(tk::Interpreter& tk, const std::string& parent,
                                 const std::string& text, const std::string& command,
                                 const std::string& bg, const std::string& fg, int width) {
  std::string button = unique_child(tk, parent, "button");
  Word font_word = font(11, true);
  tk.call({"button",
           button,
           "-text",
           text,
           "-command",
           command,
           "-bg",
           bg,
           "-fg",
           fg,
           "-font",
           font_word,
           "-relief",
           "flat",
           "-bd",
           0,
           "-padx",
           20,
           "-pady",
           12,
           "-cursor",
           "hand2",
           "-width",
           width,
           "-activebackground",
           bg,
           "-activeforeground",
           fg});
  set_button_text(tk, button, text, width);
  tk.call({"bind", button, "<Enter>",
           command_script(tk, {button, "configure", "-bg", darken_color(bg)})});
  tk.call({"bind", button, "<Leave>", command_script(tk, {button, "configure", "-bg", bg})});
  return button;
}

MainWindow build_main_window(tk::Interpreter& tk, Services services) {
  MainWindow w;
  setup_root(tk);
  set_window_icon(tk);
  build_header(tk);
  build_scroll_area(tk, w);
  build_mode_card(tk, w);
  build_file_card(tk, w);
  build_actions_card(tk, w);
  build_footer(tk, w);
  add_settings_handlers(tk, w, services);
  add_action_handlers(tk, w, services);
  tracker::set_click_marker_enabled(tk.get_var(MARKER_VAR) == "1");
  bind_mouse_wheel(tk);
  claim_window_when_mapped(tk);
  return w;
}

void start_gui() {
  platform::set_app_user_model_id(APP_USER_MODEL_ID);  // does nothing off Windows
  tk::Interpreter tk;
  build_main_window(tk, default_services());
  set_native_window_icons(tk);
  tk.main_loop();
  if (tk.display_lost()) {
    // Nothing can be shown any more and capture has nothing to follow: say so and end
    // with a failure, rather than leave as if the user had closed the window.
    console::line("[ERROR] The display went away; Clickory ends.");
    exit_process(1);
  }
}

}  // namespace clickory::gui
