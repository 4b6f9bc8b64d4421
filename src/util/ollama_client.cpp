#include "util/ollama_client.h"

#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include <curl/curl.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "util/curl_loader.h"
#include "common/cancellation.h"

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

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

void ensure_curl() {
  try {
    load_curl_library();
  } catch (const std::exception& e) {
    throw ExchangeError(e.what());
  }
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t collect_body(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// Ends the transfer when nothing has moved for the time-out: the server sends its whole answer
// at once, so this is the wait for the reply.
struct Silence {
  std::chrono::steady_clock::time_point last_activity = std::chrono::steady_clock::now();
  curl_off_t last_total = 0;
  double limit_s;
  bool expired = false;
};

int watch_silence(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
  (void)dltotal, (void)ultotal;
  auto* s = static_cast<Silence*>(user);
  if (cancellation_requested()) return 1;  // a cancelled export should not wait minutes for an answer
  auto now = std::chrono::steady_clock::now();
  if (dlnow + ulnow != s->last_total) {
    s->last_total = dlnow + ulnow;
    s->last_activity = now;
    return 0;
  }
  s->expired = std::chrono::duration<double>(now - s->last_activity).count() > s->limit_s;
  return s->expired ? 1 : 0;
}

std::string curl_reason(CURLcode code, const char* detail) {
  std::string reason = curl_easy_strerror(code);
  if (detail && *detail) reason += std::string(": ") + detail;
  return reason;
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
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(written));
  return out;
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
  ensure_curl();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) throw ExchangeError("cannot start an HTTP request");
  std::unique_ptr<curl_slist, HeaderListDeleter> headers(
      curl_slist_append(nullptr, "Content-Type: application/json"));
  headers.reset(curl_slist_append(headers.release(), "Expect:"));
  ChatReply reply;
  Silence silence;
  silence.limit_s = timeout_s;
  char detail[CURL_ERROR_SIZE] = "";
  std::string url = chat_endpoint_url();
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout_s * 1000));
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, watch_silence);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &silence);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
  CURLcode code = curl_easy_perform(c);
  if (cancellation_requested()) throw ExchangeError("request cancelled");
  if (silence.expired)
    throw ExchangeError("Read timed out: no reply from " + url + " within " + std::to_string(timeout_s) + " s");
  if (code != CURLE_OK) throw ExchangeError(curl_reason(code, detail) + " (" + url + ")");
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
  const char* type = nullptr;
  curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type);
  if (type) reply.content_type = type;
  return reply;
}

}  // namespace clickory::util
