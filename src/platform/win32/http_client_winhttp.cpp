#include "platform/http_client.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/win32/win32_text.h"

namespace clickory::platform {
namespace {

using win32::to_utf8;
using win32::to_wide;

class Internet {
 public:
  explicit Internet(HINTERNET h = nullptr) : h_(h) {}
  ~Internet() {
    if (h_) WinHttpCloseHandle(h_);
  }
  Internet(const Internet&) = delete;
  Internet& operator=(const Internet&) = delete;
  HINTERNET get() const { return h_; }
  HINTERNET release() { return std::exchange(h_, nullptr); }

 private:
  HINTERNET h_;
};

struct Target {
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring path;  // with the query
};

Target crack_url(const std::string& url) {
  std::wstring wide = to_wide(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wide.c_str(), 0, 0, &parts))
    throw http_failure("URL using bad/illegal format or missing URL", url);
  if (parts.nScheme != INTERNET_SCHEME_HTTP) throw http_failure("Unsupported protocol", url);
  return {std::wstring(parts.lpszHostName, parts.dwHostNameLength), parts.nPort,
          std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
              std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength)};
}

// WinHTTP's errors in the words libcurl uses for the same failures.
std::string reason_of(DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_CANNOT_CONNECT: return "Couldn't connect to server";
    case ERROR_WINHTTP_TIMEOUT: return "Timeout was reached";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "Couldn't resolve host name";
    case ERROR_WINHTTP_CONNECTION_ERROR: return "Failure when receiving data from the peer";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: return "Server returned nothing or no valid HTTP reply";
    case ERROR_NOT_ENOUGH_MEMORY: return "Out of memory";
    default: return "WinHTTP error " + std::to_string(code);
  }
}

DWORD milliseconds(double seconds) {
  return static_cast<DWORD>(std::clamp(seconds * 1000.0, 1.0, 2147483647.0));
}

// WinHTTP ends a blocked synchronous call when its request handle is closed, so a watcher
// thread closes it once the request is cancelled.
class CancelWatch {
 public:
  CancelWatch(const std::function<bool()>& cancelled, HINTERNET request) {
    if (cancelled) thread_ = std::thread([this, &cancelled, request] { watch(cancelled, request); });
  }
  ~CancelWatch() { stop(); }
  CancelWatch(const CancelWatch&) = delete;
  CancelWatch& operator=(const CancelWatch&) = delete;

  // Ends the watch; true when it closed the request.
  bool stop() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    return fired_;
  }
  bool fired() const { return fired_; }

 private:
  void watch(const std::function<bool()>& cancelled, HINTERNET request) {
    std::unique_lock lock(mutex_);
    while (!done_) {
      if (cancelled()) {
        fired_ = true;
        WinHttpCloseHandle(request);
        return;
      }
      wake_.wait_for(lock, std::chrono::milliseconds(50));
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

std::wstring joined_headers(const std::vector<std::string>& headers) {
  std::wstring out;
  for (const std::string& h : headers) out += to_wide(h) + L"\r\n";
  return out;
}

// A response header as text; false when absent.
bool query_header(HINTERNET request, DWORD which, std::wstring& value) {
  DWORD bytes = 0;
  WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &bytes, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
  std::wstring text(bytes / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &bytes,
                           WINHTTP_NO_HEADER_INDEX))
    return false;
  text.resize(bytes / sizeof(wchar_t));
  value = std::move(text);
  return true;
}

class Exchange {
 public:
  Exchange(const HttpPost& post, HINTERNET request, const CancelWatch& watch)
      : post_(post), request_(request), watch_(watch) {}

  HttpReply run() {
    send();
    receive_head();
    read_body();
    return std::move(reply_);
  }

 private:
  [[noreturn]] void fail(DWORD code, bool waiting_for_reply) {
    if (watch_.fired()) throw http_cancelled();
    if (code == ERROR_WINHTTP_TIMEOUT && waiting_for_reply) throw http_silence(post_.url, post_.silence_timeout_s);
    throw http_failure(reason_of(code), post_.url);
  }
  void check(BOOL ok, bool waiting_for_reply) {
    if (!ok) fail(GetLastError(), waiting_for_reply);
    if (watch_.fired()) throw http_cancelled();
  }

  void send() {
    std::wstring headers = joined_headers(post_.headers);
    // Sent in one piece; the API takes a DWORD length.
    if (post_.body.size() > MAXDWORD) throw http_failure("Request body too large", post_.url);
    check(WinHttpSendRequest(request_, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                             static_cast<DWORD>(-1), const_cast<char*>(post_.body.data()),
                             static_cast<DWORD>(post_.body.size()), static_cast<DWORD>(post_.body.size()), 0),
          false);
  }

  void receive_head() {
    check(WinHttpReceiveResponse(request_, nullptr), true);
    DWORD status = 0;
    DWORD size = sizeof status;
    check(WinHttpQueryHeaders(request_, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                              WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX),
          true);
    reply_.status = static_cast<long>(status);
    std::wstring text;
    if (query_header(request_, WINHTTP_QUERY_CONTENT_TYPE, text)) reply_.content_type = to_utf8(text);
    if (query_header(request_, WINHTTP_QUERY_CONTENT_LENGTH, text)) expected_ = std::stoull(L"0" + text);
  }

  // Each read waits at most the receive time-out, so a server that goes quiet ends it.
  void read_body() {
    char buffer[65536];
    for (;;) {
      DWORD got = 0;
      check(WinHttpReadData(request_, buffer, sizeof buffer, &got), true);
      if (got == 0) break;
      reply_.body.append(buffer, got);
    }
    if (expected_ && reply_.body.size() < *expected_)
      throw http_failure("Transferred a partial file: " + std::to_string(*expected_ - reply_.body.size()) +
                             " bytes remaining to read",
                         post_.url);
  }

 private:
  const HttpPost& post_;
  HINTERNET request_;
  const CancelWatch& watch_;
  HttpReply reply_;
  std::optional<unsigned long long> expected_;
};

Internet open_request(HINTERNET connection, const Target& target, const HttpPost& post) {
  Internet request(WinHttpOpenRequest(connection, L"POST", target.path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                      WINHTTP_DEFAULT_ACCEPT_TYPES, 0));
  if (!request.get()) throw http_failure(reason_of(GetLastError()), post.url);
  DWORD no_redirects = WINHTTP_DISABLE_REDIRECTS;
  WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &no_redirects, sizeof no_redirects);
  const int connect_ms = static_cast<int>(milliseconds(post.connect_timeout_s));
  const int silence_ms = static_cast<int>(milliseconds(post.silence_timeout_s));
  WinHttpSetTimeouts(request.get(), connect_ms, connect_ms, silence_ms, silence_ms);
  return request;
}

}  // namespace

HttpReply http_post(const HttpPost& post) {
  Target target = crack_url(post.url);
  if (post.cancelled && post.cancelled()) throw http_cancelled();
  Internet session(WinHttpOpen(L"Clickory", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session.get()) throw http_failure(reason_of(GetLastError()), post.url);
  Internet connection(WinHttpConnect(session.get(), target.host.c_str(), target.port, 0));
  if (!connection.get()) throw http_failure(reason_of(GetLastError()), post.url);
  Internet request = open_request(connection.get(), target, post);
  CancelWatch watch(post.cancelled, request.get());
  HttpReply reply;
  try {
    reply = Exchange(post, request.get(), watch).run();
  } catch (...) {
    if (watch.stop()) request.release();  // the watcher closed it
    throw;
  }
  if (watch.stop()) {
    request.release();
    throw http_cancelled();
  }
  return reply;
}

}  // namespace clickory::platform
