#include "util/ollama_client.h"

#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "common/base64.h"
#include "common/cancellation.h"
#include "platform/http_client.h"

namespace clickory::util {
namespace {

std::mutex& settings_mutex() {
  static std::mutex m;
  return m;
}

ModelServerSettings& settings_store() {
  static ModelServerSettings s;
  return s;
}

}  // namespace

ModelServerSettings model_server_settings() {
  std::lock_guard lock(settings_mutex());
  return settings_store();
}

void set_model_server_settings(const ModelServerSettings& settings) {
  std::lock_guard lock(settings_mutex());
  settings_store() = settings;
}

std::string chat_endpoint_url() {
  return "http://127.0.0.1:" + std::to_string(model_server_settings().port) + "/api/chat";
}

std::string base64_of_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open image file '" + path.string() + "'");
  std::ostringstream data;
  data << in.rdbuf();
  if (in.bad()) throw std::runtime_error("cannot read image file '" + path.string() + "'");
  std::string bytes = std::move(data).str();
  return base64_encode({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

std::string chat_request_body(const std::string& model, const std::string& prompt,
                              const std::string& image_base64) {
  nlohmann::ordered_json message;
  message["role"] = "user";
  message["content"] = prompt;
  message["images"] = nlohmann::ordered_json::array({image_base64});
  nlohmann::ordered_json body;
  body["model"] = model;
  body["messages"] = nlohmann::ordered_json::array({message});
  body["keep_alive"] = "30m";
  body["stream"] = false;
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

ChatReply post_chat(const std::string& body, double timeout_s) {
  platform::HttpPost post;
  post.url = chat_endpoint_url();
  post.headers = {"Content-Type: application/json"};
  post.body = body;
  post.connect_timeout_s = timeout_s;
  post.silence_timeout_s = timeout_s;
  // A cancelled export should not wait minutes for an answer.
  post.cancelled = cancellation_requested;
  try {
    return platform::http_post(post);
  } catch (const platform::HttpError& e) {
    throw ExchangeError(e.what());
  }
}

}  // namespace clickory::util
