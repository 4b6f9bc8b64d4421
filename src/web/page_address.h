#pragma once
// Page addresses as captions may show them: secret values of the query and fragment hidden.

#include <string>
#include <string_view>

namespace clickory::web {

// What stands in place of a hidden value.
inline constexpr std::string_view HIDDEN_VALUE = "\u2026";

// Whether a query or fragment parameter of this name carries a secret: one of its words
// (split at punctuation and at a lower-to-upper case change, percent-escapes read, any case)
// says so, such as "password", "pwd", "token", "key", "secret", "auth", "code", "sid" or
// "signature" ("access_token", "apiKey", "X-Amz-Signature").
bool is_secret_parameter(std::string_view name);

// The address with the non-empty value of every secret parameter in its query and fragment
// replaced by HIDDEN_VALUE; names, other values, the path and the separators stay as written.
std::string hide_secret_values(std::string_view address);

}  // namespace clickory::web
