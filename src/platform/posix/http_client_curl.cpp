#include "platform/http_client.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <mutex>

#if defined(CLICKORY_CURL_LIBRARY)

#include "platform/lazy_library.h"

// libcurl (with its thirty-odd libraries) is loaded when a server is first asked, not with
// the program.
#define CLICKORY_CURL_FUNCTIONS(X, id)                                                  \
  X(id, 0, curl_global_init) X(id, 1, curl_easy_init) X(id, 2, curl_easy_setopt)       \
  X(id, 3, curl_easy_perform) X(id, 4, curl_easy_getinfo) X(id, 5, curl_easy_strerror) \
  X(id, 6, curl_easy_cleanup) X(id, 7, curl_slist_append) X(id, 8, curl_slist_free_all)

CLICKORY_LAZY_LIBRARY(curl, CLICKORY_CURL_FUNCTIONS, CLICKORY_CURL_LIBRARY)

namespace {
void load_curl_library() { clickory_lazy_curl_load(); }
}  // namespace

#else  // linked with libcurl in the usual way

namespace {
void load_curl_library() {}
}  // namespace

#endif

namespace clickory::platform {
namespace {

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
    throw HttpError(HttpError::Kind::failed, e.what());
  }
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t collect_body(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// Ends the transfer when nothing has moved for the time-out: the model server sends its
// whole answer at once, so this is the wait for the reply.
struct Silence {
  std::chrono::steady_clock::time_point last_activity = std::chrono::steady_clock::now();
  curl_off_t last_total = 0;
  double limit_s;
  const std::function<bool()>* cancelled;
  bool expired = false;
};

int watch_silence(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
  (void)dltotal, (void)ultotal;
  auto* s = static_cast<Silence*>(user);
  if (*s->cancelled && (*s->cancelled)()) return 1;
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

using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

HeaderList header_list(const std::vector<std::string>& headers) {
  HeaderList list;
  for (const std::string& h : headers) list.reset(curl_slist_append(list.release(), h.c_str()));
  // The body goes at once: no "100 Continue" round trip.
  list.reset(curl_slist_append(list.release(), "Expect:"));
  return list;
}

}  // namespace

HttpReply http_post(const HttpPost& request) {
  ensure_curl();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) throw HttpError(HttpError::Kind::failed, "cannot start an HTTP request");
  HeaderList headers = header_list(request.headers);
  HttpReply reply;
  Silence silence;
  silence.limit_s = request.silence_timeout_s;
  silence.cancelled = &request.cancelled;
  char detail[CURL_ERROR_SIZE] = "";
  const std::string& url = request.url;
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout_s * 1000));
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, watch_silence);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &silence);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
  CURLcode code = curl_easy_perform(c);
  if (request.cancelled && request.cancelled()) throw http_cancelled();
  if (silence.expired) throw http_silence(url, request.silence_timeout_s);
  if (code != CURLE_OK) throw http_failure(curl_reason(code, detail), url);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
  const char* type = nullptr;
  curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type);
  if (type) reply.content_type = type;
  return reply;
}

}  // namespace clickory::platform
