#include "fake_model_server.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace clickory::testing {
namespace {

std::string header_value(const std::string& head, const std::string& name) {
  std::string lower = head;
  std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
  size_t at = lower.find("\r\n" + name + ":");
  if (at == std::string::npos) return {};
  at += name.size() + 3;
  size_t end = head.find("\r\n", at);
  std::string value = head.substr(at, end - at);
  return value.substr(value.find_first_not_of(' '));
}

bool read_request(loopback::Socket client, RecordedRequest& request) {
  std::string data;
  char buf[65536];
  size_t head_end = std::string::npos;
  size_t length = 0;
  for (;;) {
    if (head_end != std::string::npos && data.size() >= head_end + 4 + length) break;
    long n = loopback::receive(client, buf, sizeof buf);
    if (n <= 0) return false;
    data.append(buf, n);
    if (head_end == std::string::npos && (head_end = data.find("\r\n\r\n")) != std::string::npos)
      length = std::stoul("0" + header_value(data.substr(0, head_end + 2), "content-length"));
  }
  std::string head = data.substr(0, head_end + 2);
  request.method = head.substr(0, head.find(' '));
  size_t path_start = head.find(' ') + 1;
  request.path = head.substr(path_start, head.find(' ', path_start) - path_start);
  request.content_type = header_value(head, "content-type");
  request.body = data.substr(head_end + 4, length);
  return true;
}

}  // namespace

ScriptedReply model_answer(const std::string& content) {
  nlohmann::json body = {{"model", "m"}, {"message", {{"role", "assistant"}, {"content", content}}}, {"done", true}};
  return ScriptedReply{200, "application/json; charset=utf-8", body.dump(), false};
}

FakeModelServer::FakeModelServer(std::vector<ScriptedReply> script) : script_(std::move(script)) {
  listener_ = loopback::listen_on_free_port(port_);
  thread_ = std::thread([this] { serve(); });
}

FakeModelServer::~FakeModelServer() {
  stopping_ = true;
  thread_.join();
  loopback::close_socket(listener_);
}

std::vector<RecordedRequest> FakeModelServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FakeModelServer::set_script(std::vector<ScriptedReply> script) {
  std::lock_guard lock(mutex_);
  script_ = std::move(script);
  next_ = 0;
}

ScriptedReply FakeModelServer::next_reply() {
  std::lock_guard lock(mutex_);
  if (script_.empty()) return model_answer("ok");
  return script_[std::min(next_++, script_.size() - 1)];
}

void FakeModelServer::serve() {
  while (!stopping_) {
    loopback::Socket client = loopback::accept_within(listener_, 50);
    if (client == loopback::no_socket) continue;
    answer(client);
    loopback::close_socket(client);
  }
}

void FakeModelServer::answer(loopback::Socket client) {
  RecordedRequest request;
  if (!read_request(client, request)) return;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  ScriptedReply reply = next_reply();
  if (reply.never_reply) {
    // Hold the connection until the client hangs up (its time-out) or the test ends.
    char buf[256];
    while (!stopping_) {
      if (loopback::readable_within(client, 50) && loopback::receive(client, buf, sizeof buf) <= 0) return;
    }
    return;
  }
  if (reply.raw) {
    loopback::send_all(client, *reply.raw);
    return;
  }
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Scripted\r\n";
  if (!reply.content_type.empty()) head += "Content-Type: " + reply.content_type + "\r\n";
  head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
  loopback::send_all(client, head + reply.body);
}

int unused_port() {
  int port = 0;
  loopback::close_socket(loopback::listen_on_free_port(port));  // nothing listens there any more
  return port;
}

}  // namespace clickory::testing
