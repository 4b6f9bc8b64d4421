#include "util/session_exporter.h"

#include <nlohmann/json.hpp>

#include "common/clock.h"
#include "common/console.h"
#include "common/temporary_file.h"
#include "common/time_format.h"
#include "common/utf8_path.h"
#include "docx/docx_writer.h"
#include "platform/user_folders.h"
#include "util/export_pictures.h"
#include "util/image_list.h"
#include "util/message_boxes.h"
#include "util/ollama_client.h"
#include "util/progress.h"
#include "util/text.h"

namespace clickory::util {

const std::string VLM_PROMPT_TEMPLATE =
    "You are a QA analyst. Given the application screenshot, produce a concise, testable case.\n"
    "\n"
    "Additional context from the user (may include target language, system name, naming conventions, or "
    "constraints):\n"
    "{USER_CONTEXT}\n"
    "\n"
    "Return with these sections in plain text (no markdown formatting required):\n"
    "- Test Case Title\n"
    "- Preconditions (if any)\n"
    "- Steps (numbered 1., 2., 3., based strictly on what is visible)\n"
    "- Expected Result\n"
    "\n"
    "Important:\n"
    "- Follow the user\u2019s language and naming guidance above.\n"
    "- Avoid speculation. If something is ambiguous, state the assumption explicitly.\n";

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr std::int64_t kPictureWidth = static_cast<std::int64_t>(5.8 * docx::kEmuPerInch);
// Room a picture leaves on its page for what always stands with it: the empty line and the
// caption line above it (12 pt each, with their leading) and the descent of its own line.
constexpr std::int64_t kRoomBesidePicture = 42 * docx::kEmuPerPoint;
constexpr const char* kWarmUpPrompt = "(warm up, no output)";
constexpr const char* kServerHints =
    "\n\u2022 Make sure Ollama is running (try: ollama serve)"
    "\n\u2022 Pull a vision model (e.g., ollama pull qwen2-vl  or  ollama pull llava:13b)";

// A reply of a shape other than the one expected.
struct ShapeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

json parsed_reply(const ChatReply& reply) {
  if (!to_lower(reply.content_type).starts_with("application/json")) return json::object();
  return json::parse(reply.body);
}

std::string answer_of(const json& reply) {
  if (!reply.is_object()) throw ShapeError("reply is not a JSON object");
  auto message = reply.find("message");
  if (message == reply.end() || message->is_null()) return "";
  if (!message->is_object()) throw ShapeError("'message' in the reply is not an object");
  auto content = message->find("content");
  if (content == message->end() || content->is_null()) return "";
  if (!content->is_string()) throw ShapeError("'content' in the reply is not text");
  return trim(content->get<std::string>());
}

std::string describe(const std::string& model, const fs::path& image, const std::string& prompt, double timeout) {
  std::string body = chat_request_body(model, prompt, base64_of_file(image));
  ChatReply reply;
  try {
    reply = post_chat(body, timeout);
  } catch (const ExchangeError& e) {
    return std::string("[AI ERROR] ") + e.what() + kServerHints;
  }
  if (reply.status >= 400)
    return "[AI ERROR] " + std::to_string(reply.status) + " error from " + chat_endpoint_url() + kServerHints;
  json parsed = parsed_reply(reply);
  std::string answer = answer_of(parsed);
  if (!answer.empty()) return answer;
  std::string raw = parsed.dump(-1, ' ', false, json::error_handler_t::replace);
  return "[AI ERROR] Empty response for " + image.filename().string() + ". Raw: " + first_characters(raw, 200) + "...";
}

std::string default_name(const std::string& timestamp) { return "session_summary_" + timestamp + ".docx"; }

// The absolute form with "." and ".." resolved and no trailing separator.
fs::path absolute_clean(const fs::path& path) {
  fs::path clean = fs::absolute(path).lexically_normal();
  if (!clean.has_filename() && clean.has_relative_path()) clean = clean.parent_path();
  return clean;
}

// Where the report goes, and a note for the user when it could not go where they expect.
struct ReportPlace {
  fs::path path;
  std::string note;
};

ReportPlace reports_folder_or_current(const fs::path& name) {
  auto folder = platform::documents_clickory_folder("Reports");
  if (!folder) return {absolute_clean(name), "Your home folder is unknown, so the report went to the current folder."};
  std::error_code ec;
  fs::create_directories(*folder, ec);
  if (!ec && !fs::is_directory(*folder, ec)) ec = std::make_error_code(std::errc::not_a_directory);
  if (!ec) return {*folder / name, ""};
  return {absolute_clean(name), "The folder " + folder->string() + " could not be made (" +
                                    save_failure_words(*folder / name, ec) +
                                    "), so the report went to the current folder."};
}

ReportPlace report_place(const std::optional<std::string>& export_name, const std::string& timestamp) {
  std::string name = export_name && !export_name->empty() ? *export_name : default_name(timestamp);
  if (!to_lower(name).ends_with(".docx")) name += ".docx";
  fs::path path = path_from_utf8(name);
  if (!path.has_parent_path()) return reports_folder_or_current(path);
  return {absolute_clean(path), ""};
}

void add_header(docx::Document& doc, const fs::path& capture_dir, bool include_ai, const std::string& model,
                const std::string& context) {
  doc.add_heading("Session Summary", 0);
  doc.add_paragraph("Exported on " + format_local_time(clock()->now(), "%Y-%m-%d %H:%M:%S"));
  doc.add_paragraph("Screenshots directory: " + capture_dir.string());
  if (!include_ai) return;
  doc.add_paragraph("AI Model: " + model);
  if (!context.empty()) doc.add_paragraph("AI Context: " + context);
}

// The empty line and the caption keep to the page of the picture they stand above. Returns
// the picture as written, or nothing where the failure's paragraph took its place.
std::optional<fs::path> add_image(docx::Document& doc, size_t idx, const fs::path& image,
                                  ExportPictures& pictures) {
  doc.add_paragraph().keep_with_next = true;
  doc.add_paragraph(std::to_string(idx) + ". " + image.filename().string()).keep_with_next = true;
  try {
    fs::path written = pictures.picture(image);
    // A tall picture is scaled down to fit one page with its caption; taller, it would be cut
    // and its caption left on the page before.
    doc.add_picture(written, kPictureWidth,
                    docx::writable_height_emu(doc.section) - kRoomBesidePicture);
    return written;
  } catch (const std::exception& e) {
    doc.add_paragraph(std::string("(Failed to insert image: ") + e.what() + ")");
    // Uncovered, it goes to no one when covering was asked for.
    if (pictures.covers()) return std::nullopt;
    return image;
  }
}

// The model sees what the report shows: with covering, a picture left out is not sent and
// the others go covered, so that its answer cannot quote what was covered.
std::string describe_written(const std::string& model, const std::optional<fs::path>& written,
                             const std::string& prompt, double timeout) {
  if (!written) return "[AI ERROR] The picture was left out, so it was not sent to the model.";
  return _vlm_describe_image(model, *written, prompt, timeout);
}

void add_images(docx::Document& doc, const std::vector<fs::path>& images, bool include_ai,
                const std::string& model, const std::string& prompt, ExportPictures& pictures) {
  double timeout = model_server_settings().timeout_s;
  report_progress(0, images.size());
  if (include_ai) {
    std::optional<fs::path> first;
    try {
      first = pictures.picture(images.front());
    } catch (const std::exception&) {
      // Warmed up by the first real request instead.
    }
    if (first) _vlm_describe_image(model, *first, kWarmUpPrompt, timeout);
  }
  for (size_t i = 0; i < images.size(); ++i) {
    std::optional<fs::path> written = add_image(doc, i + 1, images[i], pictures);
    if (include_ai) doc.add_paragraph(describe_written(model, written, prompt, timeout));
    report_progress(i + 1, images.size(), images[i].filename().string());
  }
}

// Saves and tells the user; `log` adds the console lines.
void save_and_report(const docx::Document& doc, const ReportPlace& place, bool log) {
  const fs::path& path = place.path;
  if (!place.note.empty()) console::line("[WARN] " + place.note);
  try {
    docx::save_docx(doc, path);
  } catch (const std::exception& e) {
    if (log) console::line(std::string("[ERROR] Export failed: ") + e.what());
    show_message_box(BoxKind::error, "Export Error", e.what());
    return;
  }
  if (log) console::line("[EXPORT] Saved to: " + path.string());
  std::string text = "Exported to:\n" + path.string();
  if (!place.note.empty()) text += "\n\n" + place.note;
  show_message_box(BoxKind::info, "Export Complete", text);
}

}  // namespace

std::string session_prompt(const std::string& ai_context) {
  std::string context = trim(ai_context);
  std::string prompt = VLM_PROMPT_TEMPLATE;
  const std::string placeholder = "{USER_CONTEXT}";
  prompt.replace(prompt.find(placeholder), placeholder.size(), context.empty() ? "(none provided)" : context);
  return prompt;
}

fs::path session_report_path(const std::optional<std::string>& export_name, const std::string& timestamp) {
  return report_place(export_name, timestamp).path;
}

std::string _vlm_describe_image(const std::string& model, const fs::path& image_path, const std::string& prompt,
                                std::optional<double> timeout_s) {
  try {
    return describe(model, image_path, prompt, timeout_s.value_or(model_server_settings().timeout_s));
  } catch (const std::exception& e) {
    return std::string("[AI ERROR] ") + e.what();
  }
}

void export_session_summary(const std::string& capture_dir,
                            const std::optional<std::string>& export_name, bool include_ai,
                            const std::string& model, std::optional<int> limit,
                            const std::string& ai_context, bool cover_sensitive_text) {
  fs::path directory = absolute_clean(path_from_utf8(capture_dir));
  fs::create_directories(directory);
  ReportPlace report = report_place(export_name, export_timestamp(clock()->now()));
  if (limit && *limit <= 0) limit.reset();
  std::vector<fs::path> images = list_images_sorted(directory, limit);

  docx::Document doc;
  add_header(doc, directory, include_ai, model, trim(ai_context));
  if (images.empty()) {
    doc.add_paragraph("No screenshots found.");
    save_and_report(doc, report, false);
    return;
  }
  ExportPictures pictures(images, cover_sensitive_text);
  add_images(doc, images, include_ai, model, session_prompt(ai_context), pictures);
  save_and_report(doc, report, true);
}

}  // namespace clickory::util
