#pragma once
// One chat request with a picture to the Ollama server on this machine.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/http_client.h"

namespace clickory::util {

// Where the model server listens and how long a request may wait. The server is always
// reached on the loopback interface; tests point the port at a fake server.
struct ModelServerSettings {
  int port = 11434;
  double timeout_s = 180.0;  // for making the connection and again for waiting for the reply
};

// The process-wide settings (read at each request).
ModelServerSettings model_server_settings();
void set_model_server_settings(const ModelServerSettings& settings);

// The chat endpoint URL for the current settings.
std::string chat_endpoint_url();

// The file's bytes as stored, encoded as padded Base64 without line breaks.
// Raises std::runtime_error when the file cannot be read.
std::string base64_of_file(const std::filesystem::path& path);

// The JSON request body: model, messages (one user message with the prompt and the picture),
// keep_alive "30m" and stream false, in this order.
std::string chat_request_body(const std::string& model, const std::string& prompt,
                              const std::string& image_base64);

// What came back from one POST (any status).
using ChatReply = platform::HttpReply;

// Raised when no reply arrives: no server, a time-out, a broken connection.
class ExchangeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Sends `body` to the chat endpoint. Redirects are not followed and no proxy is used.
ChatReply post_chat(const std::string& body, double timeout_s);

}  // namespace clickory::util
