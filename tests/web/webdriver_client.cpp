#include "webdriver_client.h"

#include <curl/curl.h>

#include <memory>
#include <stdexcept>

namespace clickory::testing {
namespace {

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

}  // namespace

nlohmann::json WebDriverClient::call(const std::string& method, const std::string& path,
                                     const nlohmann::json* body, long timeout_ms) {
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) throw std::runtime_error("curl_easy_init failed");
  std::string url = base_ + path, text, payload = body ? body->dump() : std::string();
  std::unique_ptr<curl_slist, ListDeleter> headers(
      curl_slist_append(nullptr, "Content-Type: application/json; charset=utf-8"));
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, 5000L);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, timeout_ms);
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &text);
  if (body) curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, payload.c_str());
  CURLcode rc = curl_easy_perform(curl.get());
  if (rc != CURLE_OK) throw std::runtime_error(method + " " + path + ": " + curl_easy_strerror(rc));
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  auto reply = nlohmann::json::parse(text, nullptr, false);
  if (status != 200 || reply.is_discarded())
    throw std::runtime_error(method + " " + path + " gave " + std::to_string(status) + ": " +
                             text.substr(0, 400));
  return reply.value("value", nlohmann::json());
}

bool WebDriverClient::ready() {
  try {
    return call("GET", "/status", nullptr, 2000).value("ready", false);
  } catch (const std::exception&) {
    return false;
  }
}

void WebDriverClient::create_session(const nlohmann::json& always_match) {
  nlohmann::json body = {{"capabilities", {{"alwaysMatch", always_match}}}};
  auto value = call("POST", "/session", &body, 60000);
  session_ = value.at("sessionId").get<std::string>();
}

void WebDriverClient::set_timeouts(int page_load_ms, int script_ms) {
  nlohmann::json body = {{"pageLoad", page_load_ms}, {"script", script_ms}};
  call("POST", "/session/" + session_ + "/timeouts", &body);
}

void WebDriverClient::navigate(const std::string& url) {
  nlohmann::json body = {{"url", url}};
  call("POST", "/session/" + session_ + "/url", &body);
}

nlohmann::json WebDriverClient::execute_script(const std::string& script) {
  nlohmann::json body = {{"script", script}, {"args", nlohmann::json::array()}};
  return call("POST", "/session/" + session_ + "/execute/sync", &body);
}

void WebDriverClient::close_window() {
  call("DELETE", "/session/" + session_ + "/window", nullptr);
}

void WebDriverClient::delete_session() {
  if (session_.empty()) return;
  call("DELETE", "/session/" + session_, nullptr);
  session_.clear();
}

}  // namespace clickory::testing
