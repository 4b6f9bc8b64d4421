#include "modes/export_ai.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "common/clock.h"
#include "common/time_format.h"
#include "platform/file_times.h"
#include "util/export_pictures.h"
#include "util/image_list.h"
#include "util/ollama_client.h"
#include "util/progress.h"
#include "util/text.h"

namespace clickory::modes {

const std::string VLM_PROMPT =
    "You are a QA analyst. Given the application screenshot, produce a concise, testable case:\n"
    "\n"
    "Return with these sections in plain text (no markdown required):\n"
    "- Test Case Title\n"
    "- Preconditions (if any)\n"
    "- Steps (numbered 1., 2., 3., based strictly on what is visible)\n"
    "- Expected Result\n"
    "\n"
    "Avoid speculation. If something is ambiguous, state the assumption explicitly.\n";

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

std::string answer_of(const json& reply) {
  if (!reply.is_object()) throw std::runtime_error("reply is not a JSON object");
  auto message = reply.find("message");
  if (message == reply.end() || message->is_null()) return "";
  if (!message->is_object()) throw std::runtime_error("'message' in the reply is not an object");
  auto content = message->find("content");
  if (content == message->end() || content->is_null()) return "";
  if (!content->is_string()) throw std::runtime_error("'content' in the reply is not text");
  return util::trim(content->get<std::string>());
}

std::string ask(const std::string& model, const fs::path& image, const std::string& prompt, double timeout) {
  std::string body = util::chat_request_body(model, prompt, util::base64_of_file(image));
  util::ChatReply reply = util::post_chat(body, timeout);
  if (reply.status >= 400)
    throw std::runtime_error(std::to_string(reply.status) + " error from " + util::chat_endpoint_url());
  json parsed = json::parse(reply.body);
  std::string answer = answer_of(parsed);
  if (!answer.empty()) return answer;
  std::string raw = parsed.dump(-1, ' ', false, json::error_handler_t::replace);
  return "[AI ERROR] Empty response for " + image.filename().string() + ". Raw: " +
         util::first_characters(raw, 200) + "...";
}

// Text files with the platform's line ends, as the reports are read in an editor there.
void write_text_file(const fs::path& path, const std::string& text) {
#ifdef _WIN32
  std::ofstream out(path);  // text mode writes CR LF
#else
  std::ofstream out(path, std::ios::binary);
#endif
  out << text;
  out.close();
  if (!out) throw fs::filesystem_error("cannot write", path, std::make_error_code(std::errc::io_error));
}

// `like` gives the copy's permissions and times: the shot itself for its covered copy.
void copy_with_times(const fs::path& from, const fs::path& to, const fs::path& like) {
  std::error_code ec;
  fs::permissions(to, fs::perms::owner_write, fs::perm_options::add, ec);  // a read-only earlier copy
  // Removed rather than overwritten: libstdc++ on Windows, which has no inode numbers, takes
  // any earlier copy for the source itself and refuses to overwrite it.
  fs::remove(to, ec);
  fs::copy_file(from, to);
  fs::permissions(to, fs::status(like).permissions());
  platform::copy_file_times(like, to);
}

void send(const Notify& notify, const std::string& title, const std::string& message) {
  if (notify) notify(title, message);
}

// The model sees the pictures as copied: covered where covering was asked for, and none of
// those left out, so that its answers cannot quote what was covered.
std::vector<std::string> analyse(const std::vector<fs::path>& images,
                                 const std::vector<std::optional<fs::path>>& written,
                                 const std::string& model, const Notify& notify) {
  double timeout = util::model_server_settings().timeout_s;
  util::report_progress(0, images.size());
  if (written.front()) _chat_vision(model, *written.front(), "(warm up, no output)", timeout);
  std::vector<std::string> texts;
  std::string count = std::to_string(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    texts.push_back(written[i]
                        ? _chat_vision(model, *written[i], VLM_PROMPT, timeout)
                        : "[AI ERROR] The picture was left out, so it was not sent to the model.");
    util::report_progress(i + 1, images.size(), images[i].filename().string());
    send(notify, "Progress", std::to_string(i + 1) + "/" + count + " analyzed: " + images[i].filename().string());
  }
  return texts;
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

std::string _chat_vision(const std::string& model, const fs::path& image_path, const std::string& prompt,
                         std::optional<double> timeout_s) {
  try {
    return ask(model, image_path, prompt, timeout_s.value_or(util::model_server_settings().timeout_s));
  } catch (const std::exception& e) {
    return std::string("[AI ERROR] ") + e.what();
  }
}

std::string build_markdown_report(const std::vector<fs::path>& images, const std::vector<std::string>& per_image_md) {
  std::string md = "# Screenshot Test Report\n\n_Generated on " +
                   format_local_time(clock()->now(), "%Y-%m-%dT%H:%M:%S") + "_\n";
  for (size_t i = 0; i < images.size() && i < per_image_md.size(); ++i) {
    std::string name = images[i].filename().string();
    md += "\n---\n\n### " + name + "\n\n![" + name + "](./screenshots/" + name + ")\n\n" +
          util::trim(per_image_md[i]) + "\n";
  }
  return md;
}

std::string _markdown_to_light_html(const std::string& md_text) {
  std::string escaped = md_text;
  replace_all(escaped, "&", "&amp;");
  replace_all(escaped, "<", "&lt;");
  replace_all(escaped, ">", "&gt;");
  return "<!doctype html><meta charset='utf-8'><title>Screenshot Test Report</title><style>"
         "body{font-family:system-ui,Segoe UI,Roboto,Arial;margin:32px;line-height:1.5}"
         "img{max-width:100%;border:1px solid #ddd;border-radius:8px;padding:6px;background:#fff}"
         "code,pre{background:#f6f8fa;padding:8px;border-radius:6px;display:block;white-space:pre-wrap}"
         "hr{border:none;border-top:1px solid #eee;margin:32px 0}</style><pre>" +
         escaped + "</pre>";
}

fs::path export_with_optional_analysis(const fs::path& screenshots_dir, const fs::path& export_dir,
                                       bool include_analysis, const std::string& model,
                                       std::optional<int> limit, const Notify& notify,
                                       bool cover_sensitive_text) {
  fs::create_directories(export_dir);
  std::vector<fs::path> images = util::list_images_sorted(screenshots_dir, limit);
  if (images.empty()) {
    send(notify, "Export", "No screenshots found in: " + screenshots_dir.string());
    return export_dir;
  }
  util::ExportPictures pictures(images, cover_sensitive_text);
  fs::path shots_dst = export_dir / "screenshots";
  fs::create_directories(shots_dst);
  std::vector<std::optional<fs::path>> written;
  for (const fs::path& image : images) {
    try {
      written.push_back(pictures.picture(image));
    } catch (const util::PictureLeftOut&) {
      written.emplace_back();  // said on the console when the search skipped it
      continue;
    }
    // A covered copy keeps the shot's name, which the report links, and its times.
    copy_with_times(*written.back(), shots_dst / image.filename(), image);
  }
  std::string count = std::to_string(images.size());
  if (!include_analysis) {
    send(notify, "Export complete", "Copied " + count + " screenshots to " + shots_dst.string());
    return export_dir;
  }
  send(notify, "Export", "Running AI analysis on " + count + " images with " + model + "\u2026");
  std::string md = build_markdown_report(images, analyse(images, written, model, notify));
  write_text_file(export_dir / "report.md", md);
  write_text_file(export_dir / "report.html", _markdown_to_light_html(md));
  send(notify, "Export complete", "Saved report.md and report.html in " + export_dir.string());
  return export_dir;
}

}  // namespace clickory::modes
