#include "platform/http_client.h"

namespace clickory::platform {

HttpError http_failure(const std::string& reason, const std::string& url) {
  return HttpError(HttpError::Kind::failed, reason + " (" + url + ")");
}

HttpError http_silence(const std::string& url, double silence_timeout_s) {
  return HttpError(HttpError::Kind::timed_out, "Read timed out: no reply from " + url + " within " +
                                                   std::to_string(silence_timeout_s) + " s");
}

HttpError http_cancelled() { return HttpError(HttpError::Kind::cancelled, "request cancelled"); }

}  // namespace clickory::platform
