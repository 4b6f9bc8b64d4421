#include "platform/http_client.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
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
  Internet(Internet&& other) noexcept : h_(other.release()) {}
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
    case ERROR_WINHTTP_TIMEOUT:
    case WSAETIMEDOUT: return "Timeout was reached";
    case WSAECONNREFUSED: return "Couldn't connect to server";
    case WSAECONNRESET: return "Failure when receiving data from the peer";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "Couldn't resolve host name";
    case ERROR_WINHTTP_CONNECTION_ERROR: return "Failure when receiving data from the peer";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: return "Server returned nothing or no valid HTTP reply";
    case ERROR_NOT_ENOUGH_MEMORY: return "Out of memory";
    default: return "WinHTTP error " + std::to_string(code);
  }
}

// Wine reports a time-out of the socket underneath as the Winsock error.
bool timed_out(DWORD code) { return code == ERROR_WINHTTP_TIMEOUT || code == WSAETIMEDOUT; }

DWORD milliseconds(double seconds) {
  return static_cast<DWORD>(std::clamp(seconds * 1000.0, 1.0, 2147483647.0));
}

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
  Exchange(const HttpPost& post, HINTERNET request) : post_(post), request_(request) {}

  HttpReply run() {
    send();
    receive_head();
    read_body();
    return std::move(reply_);
  }

 private:
  [[noreturn]] void fail(DWORD code, bool waiting_for_reply) {
    if (timed_out(code) && waiting_for_reply) throw http_silence(post_.url, post_.silence_timeout_s);
    throw http_failure(reason_of(code), post_.url);
  }
  void check(BOOL ok, bool waiting_for_reply) {
    if (!ok) fail(GetLastError(), waiting_for_reply);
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
  // The wait for the status line and headers has a limit of its own.
  DWORD head_ms = static_cast<DWORD>(silence_ms);
  WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &head_ms, sizeof head_ms);
  return request;
}

HttpReply exchange(const HttpPost& post) {
  Target target = crack_url(post.url);
  Internet session(WinHttpOpen(L"Clickory", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session.get()) throw http_failure(reason_of(GetLastError()), post.url);
  Internet connection(WinHttpConnect(session.get(), target.host.c_str(), target.port, 0));
  if (!connection.get()) throw http_failure(reason_of(GetLastError()), post.url);
  Internet request = open_request(connection.get(), target, post);
  return Exchange(post, request.get()).run();
}

struct Outcome {
  std::mutex mutex;
  std::condition_variable ready;
  bool done = false;
  HttpReply reply;
  std::exception_ptr error;
};

// A blocked synchronous WinHTTP call waits out its time-out even when its handle is closed
// (Wine), so a cancellable request runs on a thread of its own that the caller leaves behind
// when cancelled; that thread ends by itself at the next time-out or when the server hangs up.
HttpReply exchange_cancellable(const HttpPost& post) {
  auto outcome = std::make_shared<Outcome>();
  auto own = std::make_shared<HttpPost>(post);
  own->cancelled = nullptr;
  std::thread([outcome, own] {
    HttpReply reply;
    std::exception_ptr error;
    try {
      reply = exchange(*own);
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard lock(outcome->mutex);
    outcome->reply = std::move(reply);
    outcome->error = error;
    outcome->done = true;
    outcome->ready.notify_all();
  }).detach();
  std::unique_lock lock(outcome->mutex);
  while (!outcome->ready.wait_for(lock, std::chrono::milliseconds(50), [&] { return outcome->done; }))
    if (post.cancelled()) throw http_cancelled();
  if (post.cancelled()) throw http_cancelled();
  if (outcome->error) std::rethrow_exception(outcome->error);
  return std::move(outcome->reply);
}

}  // namespace

HttpReply http_post(const HttpPost& post) {
  if (!post.cancelled) return exchange(post);
  if (post.cancelled()) throw http_cancelled();
  return exchange_cancellable(post);
}

}  // namespace clickory::platform
