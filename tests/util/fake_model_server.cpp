#include "fake_model_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace clickory::testing {
namespace {

int bound_socket(int& port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("bind");
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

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

bool read_request(int client, RecordedRequest& request) {
  std::string data;
  char buf[65536];
  size_t head_end = std::string::npos;
  size_t length = 0;
  for (;;) {
    if (head_end != std::string::npos && data.size() >= head_end + 4 + length) break;
    ssize_t n = recv(client, buf, sizeof buf, 0);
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

void send_all(int client, const std::string& text) {
  size_t sent = 0;
  while (sent < text.size()) {
    ssize_t n = send(client, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += n;
  }
}

}  // namespace

ScriptedReply model_answer(const std::string& content) {
  nlohmann::json body = {{"model", "m"}, {"message", {{"role", "assistant"}, {"content", content}}}, {"done", true}};
  return ScriptedReply{200, "application/json; charset=utf-8", body.dump(), false};
}

FakeModelServer::FakeModelServer(std::vector<ScriptedReply> script) : script_(std::move(script)) {
  listener_ = bound_socket(port_);
  listen(listener_, 16);
  thread_ = std::thread([this] { serve(); });
}

FakeModelServer::~FakeModelServer() {
  stopping_ = true;
  thread_.join();
  close(listener_);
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
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    int client = accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    answer(client);
    close(client);
  }
}

void FakeModelServer::answer(int client) {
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
      pollfd p{client, POLLIN, 0};
      if (poll(&p, 1, 50) > 0 && recv(client, buf, sizeof buf, 0) <= 0) return;
    }
    return;
  }
  if (reply.raw) {
    send_all(client, *reply.raw);
    return;
  }
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Scripted\r\n";
  if (!reply.content_type.empty()) head += "Content-Type: " + reply.content_type + "\r\n";
  head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
  send_all(client, head + reply.body);
}

int unused_port() {
  int port = 0;
  int fd = bound_socket(port);
  close(fd);  // nothing listens there any more
  return port;
}

}  // namespace clickory::testing
