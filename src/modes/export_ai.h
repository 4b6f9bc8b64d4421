#pragma once
// The analysis export: copies of a screenshot folder and, on request, a Markdown and an HTML
// report with a test case per image written by the local model server.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace clickory::modes {

// The prompt sent with each image.
extern const std::string VLM_PROMPT;

using Notify = std::function<void(const std::string& title, const std::string& message)>;

// Returns `export_dir` unchanged. Failed model answers go into the reports as "[AI ERROR] ..."
// texts; other failures are raised after the notifications sent so far. With
// `cover_sensitive_text` the copies, and the pictures the model sees, have the sensitive text
// found in them covered (a picture that cannot be searched is neither copied nor sent); when
// covering cannot be done, it is raised before anything is copied.
std::filesystem::path export_with_optional_analysis(const std::filesystem::path& screenshots_dir,
                                                    const std::filesystem::path& export_dir,
                                                    bool include_analysis = true,
                                                    const std::string& model = "llava:13b",
                                                    std::optional<int> limit = std::nullopt,
                                                    const Notify& notify = nullptr,
                                                    bool cover_sensitive_text = false);

// One model request: the answer, or an "[AI ERROR] ..." text; never raises.
std::string _chat_vision(const std::string& model, const std::filesystem::path& image_path,
                         const std::string& prompt, std::optional<double> timeout_s = std::nullopt);

// The Markdown report: a header, then one block per image paired with its text.
std::string build_markdown_report(const std::vector<std::filesystem::path>& images,
                                  const std::vector<std::string>& per_image_md);

// A plain HTML page showing the Markdown as escaped preformatted text.
std::string _markdown_to_light_html(const std::string& md_text);

}  // namespace clickory::modes
