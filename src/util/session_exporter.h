#pragma once
// The session summary: every image of the capture directory in one Word document, with an
// optional test case per picture written by the local model server.

#include <filesystem>
#include <optional>
#include <string>

namespace clickory::util {

// The prompt sent with each picture; "{USER_CONTEXT}" stands for the user's guidance.
extern const std::string VLM_PROMPT_TEMPLATE;

// Writes the summary and tells the user the outcome in a message box. Failures before the
// save (the capture directory cannot be created, sensitive text asked to be covered cannot
// be) are raised; a failed save is only reported. With `cover_sensitive_text` the pictures
// go in, and to the model, with the sensitive text found in them covered.
void export_session_summary(const std::string& capture_dir = "captures",
                            const std::optional<std::string>& export_name = std::nullopt,
                            bool include_ai = false, const std::string& model = "qwen2-vl",
                            std::optional<int> limit = std::nullopt,
                            const std::string& ai_context = "", bool cover_sensitive_text = false);

// The prompt with the trimmed context, or "(none provided)", in place of the placeholder.
std::string session_prompt(const std::string& ai_context);

// Where the summary goes for the given name (see export_session_summary).
std::filesystem::path session_report_path(const std::optional<std::string>& export_name,
                                          const std::string& timestamp);

// One model request: the answer, or an "[AI ERROR] ..." text; never raises.
std::string _vlm_describe_image(const std::string& model, const std::filesystem::path& image_path,
                                const std::string& prompt, std::optional<double> timeout_s = std::nullopt);

}  // namespace clickory::util
