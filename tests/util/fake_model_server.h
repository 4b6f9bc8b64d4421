#pragma once
// A scripted stand-in for the model server: HTTP on 127.0.0.1 at a free port, one scripted
// reply per request in order (the last one repeats), every request recorded.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "loopback_socket.h"

namespace clickory::testing {

struct ScriptedReply {
  int status = 200;
  std::string content_type = "application/json; charset=utf-8";  // empty: no header
  std::string body;
  bool never_reply = false;  // read the request, then stay silent until the client gives up
  std::optional<std::string> raw;  // sent as it stands instead of status line, headers and body
};

// A normal answer with `content` as the model's text.
ScriptedReply model_answer(const std::string& content);

struct RecordedRequest {
  std::string method;
  std::string path;
  std::string content_type;
  std::string body;
};

class FakeModelServer {
 public:
  explicit FakeModelServer(std::vector<ScriptedReply> script);
  ~FakeModelServer();
  int port() const { return port_; }
  std::vector<RecordedRequest> requests() const;
  // Replaces the script for the requests still to come.
  void set_script(std::vector<ScriptedReply> script);

 private:
  void serve();
  void answer(loopback::Socket client);
  ScriptedReply next_reply();

  loopback::Socket listener_ = loopback::no_socket;
  int port_ = 0;
  std::vector<ScriptedReply> script_;
  size_t next_ = 0;
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens.
int unused_port();

}  // namespace clickory::testing
