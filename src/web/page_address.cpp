#include "web/page_address.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace clickory::web {
namespace {

// The words of parameter names that hold secrets, lower-cased; compounds that sites write as
// one word stand beside their parts.
constexpr std::array<std::string_view, 34> kSecretWords = {
    "password",  "passwd",      "pwd",       "pass",         "passphrase",  "passcode",
    "secret",    "token",       "key",       "apikey",       "auth",        "authorization",
    "code",      "session",     "sessionid", "sessid",       "jsessionid",  "phpsessid",
    "sid",       "sig",         "signature", "credential",   "credentials", "otp",
    "jwt",       "accesstoken", "idtoken",   "refreshtoken", "authtoken",   "clientsecret",
    "secretkey", "privatekey",  "accesskey", "sessiontoken"};

// The characters that part the parameters of a query or fragment ("#/route?token=..." too).
constexpr std::string_view kParameterSeparators = "&;?";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    int high = i + 2 < text.size() && text[i] == '%' ? hex_value(text[i + 1]) : -1;
    int low = high >= 0 ? hex_value(text[i + 2]) : -1;
    if (low >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

bool is_alnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

std::vector<std::string> words_of(const std::string& name) {
  std::vector<std::string> words(1);
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (!is_alnum(c)) {
      if (!words.back().empty()) words.emplace_back();
      continue;
    }
    if (is_upper(c) && i > 0 && is_lower(name[i - 1]) && !words.back().empty())
      words.emplace_back();
    words.back() += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (words.back().empty()) words.pop_back();
  return words;
}

bool is_secret_word(const std::string& word) {
  return std::find(kSecretWords.begin(), kSecretWords.end(), word) != kSecretWords.end();
}

// One name=value parameter, its value hidden when its name says it is secret.
std::string hidden_parameter(std::string_view parameter) {
  auto equals = parameter.find('=');
  if (equals == std::string_view::npos || equals + 1 == parameter.size())
    return std::string(parameter);
  if (!is_secret_parameter(parameter.substr(0, equals))) return std::string(parameter);
  return std::string(parameter.substr(0, equals + 1)) + std::string(HIDDEN_VALUE);
}

// A query or a fragment with every secret value hidden.
std::string hidden_parameters(std::string_view part) {
  std::string out;
  std::size_t start = 0;
  while (start <= part.size()) {
    std::size_t end = std::min(part.find_first_of(kParameterSeparators, start), part.size());
    out += hidden_parameter(part.substr(start, end - start));
    if (end == part.size()) break;
    out += part[end];
    start = end + 1;
  }
  return out;
}

}  // namespace

bool is_secret_parameter(std::string_view name) {
  std::vector<std::string> words = words_of(percent_decoded(name));
  return std::any_of(words.begin(), words.end(), is_secret_word);
}

std::string hide_secret_values(std::string_view address) {
  std::size_t query = address.find_first_of("?#");
  if (query == std::string_view::npos) return std::string(address);
  std::string out(address.substr(0, query + 1));
  std::string_view rest = address.substr(query + 1);
  std::size_t fragment = address[query] == '?' ? rest.find('#') : std::string_view::npos;
  if (fragment == std::string_view::npos) return out + hidden_parameters(rest);
  return out + hidden_parameters(rest.substr(0, fragment)) + "#" +
         hidden_parameters(rest.substr(fragment + 1));
}

}  // namespace clickory::web
