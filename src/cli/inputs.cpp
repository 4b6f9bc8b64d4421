#include "cli/inputs.h"
#include "common/utf8_path.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "common/base64.h"
#include "common/temporary_file.h"
#include "imaging/picture_codec.h"
#include "platform/new_file.h"
#include "util/image_list.h"
#include "util/ollama_client.h"
#include "util/text.h"

namespace clickory::cli {
namespace {

namespace fs = std::filesystem;

std::string in_quotes(const fs::path& path) { return "'" + path.string() + "'"; }

double number_from_environment(const char* name, double low, double high) {
  const char* text = std::getenv(name);
  char* end = nullptr;
  double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(value >= low && value <= high))
    throw CommandFailure(std::string(name) + " is not a number from " + std::to_string(low) +
                         " to " + std::to_string(high) + ": '" + text + "'");
  return value;
}

// What a failed reply says about itself: the server's "error" member or the start of the body.
std::string reply_detail(const util::ChatReply& reply) {
  auto parsed = nlohmann::json::parse(reply.body, nullptr, false);
  if (parsed.is_object() && parsed.contains("error") && parsed["error"].is_string())
    return parsed["error"].get<std::string>();
  return util::first_characters(reply.body, 200);
}

}  // namespace

std::vector<fs::path> input_images(const std::string& dir_text, std::optional<int> limit) {
  fs::path dir = path_from_utf8(dir_text);
  std::error_code ec;
  if (!fs::exists(dir, ec)) throw CommandFailure("folder not found: " + in_quotes(dir));
  if (!fs::is_directory(dir, ec)) throw CommandFailure("not a folder: " + in_quotes(dir));
  std::vector<fs::path> images;
  try {
    images = util::list_images_sorted(dir, limit);
  } catch (const fs::filesystem_error& e) {
    throw CommandFailure("cannot read folder " + in_quotes(dir) + ": " + e.code().message());
  }
  if (images.empty())
    throw CommandFailure("no images in folder " + in_quotes(dir) +
                         " (looked for .png, .jpg, .jpeg, .bmp, .webp)");
  return images;
}

void require_folder(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec))
    throw CommandFailure("output folder does not exist: " + in_quotes(folder));
  // Tried at once, so that a long export does not find out only at its end.
  try {
    platform::NamedTemporary probe(folder / "clickory-write-test");
  } catch (const SaveError&) {
    throw CommandFailure("cannot write in the output folder " + in_quotes(folder));
  }
}

void require_output_folder(const fs::path& path) {
  require_folder(fs::absolute(path).parent_path());
  std::error_code ec;
  if (fs::is_directory(path, ec))
    throw CommandFailure("output is a folder, not a file: " + in_quotes(path));
}

void apply_model_server_environment() {
  util::ModelServerSettings settings = util::model_server_settings();
  if (std::getenv("CLICKORY_MODEL_PORT"))
    settings.port = static_cast<int>(number_from_environment("CLICKORY_MODEL_PORT", 1, 65535));
  if (std::getenv("CLICKORY_MODEL_TIMEOUT"))
    settings.timeout_s = number_from_environment("CLICKORY_MODEL_TIMEOUT", 0.1, 3600);
  util::set_model_server_settings(settings);
}

void check_model_server(const std::string& model, const fs::path& image, bool blank_picture) {
  std::string url = util::chat_endpoint_url();
  std::string picture;
  if (blank_picture) {
    RgbImage blank(16, 16);
    std::fill(blank.pixels.begin(), blank.pixels.end(), 255);
    std::string png = imaging::encode_png(blank);
    picture = base64_encode({reinterpret_cast<const std::uint8_t*>(png.data()), png.size()});
  } else {
    picture = util::base64_of_file(image);
  }
  std::string body = util::chat_request_body(model, "(warm up, no output)", picture);
  util::ChatReply reply;
  try {
    reply = util::post_chat(body, util::model_server_settings().timeout_s);
  } catch (const util::ExchangeError& e) {
    throw CommandFailure("cannot reach the model server at " + url + ": " + e.what() +
                         " (is Ollama running? try: ollama serve)");
  }
  if (reply.status >= 400)
    throw CommandFailure("the model server at " + url + " answered with HTTP status " +
                         std::to_string(reply.status) + ": " + reply_detail(reply));
  auto parsed = nlohmann::json::parse(reply.body, nullptr, false);
  if (!parsed.is_object() || !parsed.contains("message") || !parsed["message"].is_object())
    throw CommandFailure("the model server at " + url +
                         " sent no chat answer: " + reply_detail(reply));
}

}  // namespace clickory::cli
