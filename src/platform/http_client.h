#pragma once
// Plain HTTP requests to servers on this machine (the local model server): no proxy, no
// redirects, no TLS. libcurl on Linux, WinHTTP on Windows.

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace clickory::platform {

struct HttpPost {
  std::string url;                   // http:// only
  std::vector<std::string> headers;  // "Name: value"
  std::string body;
  double connect_timeout_s = 30.0;
  // The longest stretch without a byte moving either way, once connected.
  double silence_timeout_s = 30.0;
  // Polled while the request runs, possibly from another thread; true ends it.
  std::function<bool()> cancelled;
};

// Any status the server answers with counts as a reply.
struct HttpReply {
  long status = 0;
  std::string content_type;  // as the server sent it, empty without the header
  std::string body;
};

// Raised when no complete reply arrived; the text names the reason and the URL.
class HttpError : public std::runtime_error {
 public:
  enum class Kind { failed, timed_out, cancelled };
  HttpError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// Sends the POST and waits for the whole reply. Raises HttpError.
HttpReply http_post(const HttpPost& request);

// The errors both implementations raise, worded alike.
HttpError http_failure(const std::string& reason, const std::string& url);
HttpError http_silence(const std::string& url, double silence_timeout_s);
HttpError http_cancelled();

}  // namespace clickory::platform
