#include "redact/checksums.h"

#include <cctype>
#include <string>

namespace clickory::redact {

bool passes_luhn(std::string_view digits) {
  if (digits.empty()) return false;
  int sum = 0;
  bool twice = false;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it < '0' || *it > '9') return false;
    int d = *it - '0';
    if (twice) d = d * 2 > 9 ? d * 2 - 9 : d * 2;
    sum += d;
    twice = !twice;
  }
  return sum % 10 == 0;
}

namespace {

bool iban_shape(std::string_view s) {
  if (s.size() < 15 || s.size() > 34) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const bool ok = i < 2 ? std::isupper(c) : (i < 4 ? std::isdigit(c) : std::isalnum(c) != 0);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool is_valid_iban(std::string_view compact) {
  if (!iban_shape(compact)) return false;
  const std::string moved = std::string(compact.substr(4)) + std::string(compact.substr(0, 4));
  int rest = 0;
  for (char ch : moved) {
    const unsigned char c =
        static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(ch)));
    const int value = std::isdigit(c) ? c - '0' : c - 'A' + 10;
    rest = (value >= 10 ? rest * 100 : rest * 10) + value;
    rest %= 97;
  }
  return rest == 1;
}

}  // namespace clickory::redact
