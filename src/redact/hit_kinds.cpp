#include "redact/sensitive_text.h"

namespace clickory::redact {

std::string_view kind_name(HitKind kind) {
  switch (kind) {
    case HitKind::email:
      return "email";
    case HitKind::phone:
      return "phone";
    case HitKind::card:
      return "card";
    case HitKind::iban:
      return "iban";
    case HitKind::key:
      return "key";
    case HitKind::token:
      return "token";
    case HitKind::ip_address:
      return "ip";
    case HitKind::secret_value:
      return "secret";
  }
  return "unknown";
}

}  // namespace clickory::redact
