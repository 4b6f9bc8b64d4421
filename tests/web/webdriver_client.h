#pragma once
// A minimal W3C WebDriver client over loopback for desktop tests: every call has a
// time-out, so a stuck browser fails the test instead of hanging it.

#include <nlohmann/json.hpp>
#include <string>

namespace clickory::testing {

class WebDriverClient {
 public:
  explicit WebDriverClient(int port) : base_("http://127.0.0.1:" + std::to_string(port)) {}

  // Whether the driver answers /status with ready.
  bool ready();
  // Creates a session with the given capabilities ("alwaysMatch" members); raises on failure.
  void create_session(const nlohmann::json& always_match);
  void set_timeouts(int page_load_ms, int script_ms);
  void navigate(const std::string& url);
  nlohmann::json execute_script(const std::string& script);
  void close_window();
  void delete_session();
  const std::string& session() const { return session_; }

 private:
  nlohmann::json call(const std::string& method, const std::string& path,
                      const nlohmann::json* body, long timeout_ms = 30000);
  std::string base_;
  std::string session_;
};

}  // namespace clickory::testing
