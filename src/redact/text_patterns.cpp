#include "redact/text_patterns.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <string>

#include "redact/checksums.h"

namespace clickory::redact {
namespace {

using Matches = std::vector<TextMatch>;

bool is_alnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

char before(std::string_view text, std::size_t at) { return at == 0 ? ' ' : text[at - 1]; }
char after(std::string_view text, std::size_t at) { return at >= text.size() ? ' ' : text[at]; }

// Characters that may not touch a match on either side, or it is part of something longer.
enum class Edge { alnum, digit, none };

bool free_edges(std::string_view text, std::size_t begin, std::size_t end, Edge edge) {
  const auto blocks = [edge](char c) {
    return edge == Edge::alnum ? is_alnum(c) || c == '_' : edge == Edge::digit && is_digit(c);
  };
  return !blocks(before(text, begin)) && !blocks(after(text, end));
}

template <typename Accept>
void search(std::string_view text, const std::regex& pattern, HitKind kind, Edge edge,
            Accept accept, Matches& out) {
  using It = std::string_view::const_iterator;
  for (std::regex_iterator<It> it(text.begin(), text.end(), pattern), last; it != last; ++it) {
    const auto& m = *it;
    const std::size_t group = m.size() > 1 && m[1].matched ? 1 : 0;
    const auto begin = static_cast<std::size_t>(m.position(group));
    const auto end = begin + static_cast<std::size_t>(m.length(group));
    if (end == begin || !free_edges(text, begin, end, edge)) continue;
    if (accept(text.substr(begin, end - begin))) out.push_back({kind, begin, end});
  }
}

const auto any = [](std::string_view) { return true; };

std::string only_digits(std::string_view s) {
  std::string digits;
  for (char c : s)
    if (is_digit(c)) digits += c;
  return digits;
}

void keys(std::string_view text, Matches& out) {
  static const std::regex pattern(
      "(?:sk|pk|rk)[-_](?:live_|test_|proj-|ant-)?[A-Za-z0-9_-]{16,}"
      "|gh[pousr]_[A-Za-z0-9]{20,}|github_pat_[A-Za-z0-9_]{20,}"
      "|xox[abposr]-[A-Za-z0-9-]{10,}|(?:AK|AS)[I1l|]A[0-9A-Z]{16}"
      "|AIza[0-9A-Za-z_-]{30,}|glpat-[A-Za-z0-9_-]{20,}");
  search(text, pattern, HitKind::key, Edge::alnum, any, out);
}

void jwts(std::string_view text, Matches& out) {
  static const std::regex pattern("ey[JjI][A-Za-z0-9_-]{10,}(?:\\.[A-Za-z0-9_-]{4,}){1,2}");
  search(text, pattern, HitKind::token, Edge::alnum, any, out);
}

void emails(std::string_view text, Matches& out) {
  // OCR puts spaces around "@" and the dots of the domain; the local part stays whole.
  static const std::regex pattern(
      "[A-Za-z0-9][A-Za-z0-9._%+-]* ?@ ?[A-Za-z0-9-]+(?: ?\\. ?[A-Za-z0-9-]+)* ?\\. ?[A-Za-z]{2,}");
  search(text, pattern, HitKind::email, Edge::alnum, any, out);
}

void ibans(std::string_view text, Matches& out) {
  static const std::regex start("[A-Z]{2}[0-9]{2}");
  using It = std::string_view::const_iterator;
  for (std::regex_iterator<It> it(text.begin(), text.end(), start), last; it != last; ++it) {
    const auto begin = static_cast<std::size_t>(it->position());
    if (is_alnum(before(text, begin))) continue;
    // Letters and digits, in groups with single spaces, as long as an IBAN can be; the
    // longest run whose check digits hold is the IBAN.
    std::string compact;
    std::vector<std::size_t> ends;
    for (std::size_t at = begin; at < text.size() && compact.size() < 34; ++at) {
      if (text[at] == ' ' && at + 1 < text.size() && is_alnum(text[at + 1]) && at > begin) continue;
      if (!is_alnum(text[at])) break;
      compact += static_cast<char>(std::toupper(static_cast<unsigned char>(text[at])));
      ends.push_back(at + 1);
    }
    for (std::size_t n = compact.size(); n >= 15; --n) {
      if (is_alnum(after(text, ends[n - 1])) || !is_valid_iban(compact.substr(0, n))) continue;
      out.push_back({HitKind::iban, begin, ends[n - 1]});
      break;
    }
  }
}

void cards(std::string_view text, Matches& out) {
  static const std::regex pattern("[0-9](?:[ -]?[0-9]){12,18}");
  search(
      text, pattern, HitKind::card, Edge::digit,
      [](std::string_view s) { return passes_luhn(only_digits(s)); }, out);
}

void secret_values(std::string_view text, Matches& out) {
  static const std::regex pattern(
      "(?:password|passwd|pwd|pass|secret|token|api[_-]?key|access[_-]?token|auth|session|sid)"
      " ?[=:] ?([^\\s&\"',;<>]{3,})",
      std::regex::icase);
  search(
      text, pattern, HitKind::secret_value, Edge::none,
      [](std::string_view v) { return v.find_first_not_of("*.") != std::string_view::npos; }, out);
}

// The password of a link's user part: "postgres://app:PASSWORD@db.internal".
void link_passwords(std::string_view text, Matches& out) {
  static const std::regex pattern("[A-Za-z][A-Za-z0-9+.-]*://[^\\s:/@]+:([^\\s:/@]{3,})@");
  search(text, pattern, HitKind::secret_value, Edge::none, any, out);
}

void ip_addresses(std::string_view text, Matches& out) {
  static const std::regex pattern(
      "([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})(?::[0-9]{1,5})?");
  using It = std::string_view::const_iterator;
  for (std::regex_iterator<It> it(text.begin(), text.end(), pattern), last; it != last; ++it) {
    const auto& m = *it;
    const auto begin = static_cast<std::size_t>(m.position());
    const auto end = begin + static_cast<std::size_t>(m.length());
    const bool dotted_on =
        before(text, begin) == '.' || (after(text, end) == '.' && is_digit(after(text, end + 1)));
    if (is_digit(before(text, begin)) || is_digit(after(text, end)) || dotted_on) continue;
    bool in_range = true;
    for (int part = 1; part <= 4; ++part) in_range = in_range && std::stoi(m.str(part)) <= 255;
    if (in_range) out.push_back({HitKind::ip_address, begin, end});
  }
}

// Without a country code a number must look like one of the usual layouts: an area code in
// brackets, the North American 3-3-4, or a national number starting with its trunk 0. Runs
// of digits in logs and tables (ids, sizes, status codes) fit none of them.
bool phone_shape(std::string_view s) {
  const std::string digits = only_digits(s);
  if (digits.size() < 7 || digits.size() > 15 || looks_like_date(s)) return false;
  if (s.front() == '+') return true;
  static const std::regex layouts(
      "\\([0-9]{2,5}\\) ?[0-9]{3,4}[ -]?[0-9]{3,4}"
      "|[0-9]{3}([-.])[0-9]{3}\\1[0-9]{4}"
      "|0[0-9]{2,4}[ /-]?[0-9]{3,4}[ -]?[0-9]{0,4}");
  return digits.size() >= 9 && std::regex_match(s.begin(), s.end(), layouts);
}

void phones(std::string_view text, Matches& out) {
  static const std::regex pattern(
      "(?:\\+[0-9]{1,3}[ .-]?)?(?:\\([0-9]{1,5}\\)[ .-]?)?[0-9]{1,5}(?:[ .\\-/][0-9]{2,8}){1,4}"
      "|\\+?[0-9]{9,15}");
  search(text, pattern, HitKind::phone, Edge::alnum, phone_shape, out);
}

void long_tokens(std::string_view text, Matches& out) {
  static const std::regex pattern("[A-Za-z0-9_-]{20,}");
  search(
      text, pattern, HitKind::token, Edge::alnum,
      [](std::string_view s) {
        const auto count = [s](int (*is)(int)) {
          return std::count_if(s.begin(), s.end(),
                               [is](char c) { return is(static_cast<unsigned char>(c)) != 0; });
        };
        return count(::isupper) >= 1 && count(::islower) >= 1 && count(::isdigit) >= 3 &&
               count(::isalpha) >= 5 && s.find("--") == std::string_view::npos;
      },
      out);
}

bool overlaps(const TextMatch& a, const TextMatch& b) { return a.begin < b.end && b.begin < a.end; }

}  // namespace

bool looks_like_date(std::string_view text) {
  static const std::regex date(
      "[0-9]{4}[-./][0-9]{1,2}[-./][0-9]{1,2}|[0-9]{1,2}[-./][0-9]{1,2}[-./][0-9]{2,4}");
  return std::regex_match(text.begin(), text.end(), date);
}

std::vector<TextMatch> match_sensitive_text(std::string_view text) {
  // In order of precedence: a later pattern keeps only characters no earlier one took.
  Matches found;
  for (auto* pattern : {keys, jwts, link_passwords, emails, ibans, cards, secret_values,
                        ip_addresses, phones, long_tokens}) {
    Matches these;
    pattern(text, these);
    for (const TextMatch& m : these)
      if (std::none_of(found.begin(), found.end(),
                       [&m](const TextMatch& f) { return overlaps(f, m); }))
        found.push_back(m);
  }
  std::sort(found.begin(), found.end(),
            [](const TextMatch& a, const TextMatch& b) { return a.begin < b.begin; });
  return found;
}

}  // namespace clickory::redact
