#include "redact/text_patterns.h"

#include <gtest/gtest.h>

#include <optional>

#include "redact/checksums.h"

namespace clickory::redact {
namespace {

struct Case {
  const char* text;
  std::optional<HitKind> kind;  // none: nothing may be found
  const char* hit = "";         // the characters the hit covers
};

void PrintTo(const Case& c, std::ostream* out) { *out << '"' << c.text << '"'; }

std::string hit_text(const std::string& text, const TextMatch& m) {
  return text.substr(m.begin, m.end - m.begin);
}

class TextPatterns : public testing::TestWithParam<Case> {};

TEST_P(TextPatterns, FindsWhatIsSensitiveAndNothingElse) {
  const Case& c = GetParam();
  const std::string text = c.text;
  const auto found = match_sensitive_text(text);
  if (!c.kind) {
    EXPECT_TRUE(found.empty()) << "found " << kind_name(found[0].kind) << " '"
                               << hit_text(text, found[0]) << "'";
    return;
  }
  ASSERT_EQ(found.size(), 1u) << text;
  EXPECT_EQ(kind_name(found[0].kind), kind_name(*c.kind));
  EXPECT_EQ(hit_text(text, found[0]), c.hit);
}

const Case cases[] = {
    // Mail addresses, also with the spaces OCR puts around "@" and the domain's dots.
    {"Contact: jane.doe@example.com for access", HitKind::email, "jane.doe@example.com"},
    {"From: ops+alerts@mail.corp-net.co.uk", HitKind::email, "ops+alerts@mail.corp-net.co.uk"},
    {"send to jane.doe @ example . com now", HitKind::email, "jane.doe @ example . com"},
    {"an @ sign alone, or user@localhost", std::nullopt},
    // Card numbers pass Luhn; the same digits with one changed do not.
    {"Card 4111 1111 1111 1111 exp 12/27", HitKind::card, "4111 1111 1111 1111"},
    {"5500-0000-0000-0004", HitKind::card, "5500-0000-0000-0004"},
    {"Card 4111 1111 1111 1112", std::nullopt},
    // IBANs with their check digits, grouped or not; a wrong check digit is no IBAN.
    {"IBAN DE89 3704 0044 0532 0130 00 EUR", HitKind::iban, "DE89 3704 0044 0532 0130 00"},
    {"GB82WEST12345698765432", HitKind::iban, "GB82WEST12345698765432"},
    {"IBAN DE88 3704 0044 0532 0130 00", std::nullopt},
    // Phone numbers; dates, times, amounts and versions are not.
    {"Call +49 30 1234567 today", HitKind::phone, "+49 30 1234567"},
    {"Tel (555) 123-4567", HitKind::phone, "(555) 123-4567"},
    {"Mobile 0151 2345 6789", HitKind::phone, "0151 2345 6789"},
    {"Due 2024-01-15 at 10:30:00", std::nullopt},
    {"Invoice date 15.01.2024", std::nullopt},
    {"Shipped 01/15/2024", std::nullopt},
    {"Total 1,234,567.89 EUR", std::nullopt},
    {"Build 5.3.0 of 2023", std::nullopt},
    {"GET /api/v2/orders/58213 200 512ms", std::nullopt},
    {"Order 10023456789 shipped", std::nullopt},
    {"Support 415-555-0123", HitKind::phone, "415-555-0123"},
    // Keys by their prefixes, tokens by shape.
    {"OPENAI_API_KEY sk-proj-Ab3dEf6hIj9kLm2nOp5q", HitKind::key, "sk-proj-Ab3dEf6hIj9kLm2nOp5q"},
    {"ghp_x7Kq2LmN9vR4tB8wZ3cY6pD1fH5jS0aE", HitKind::key, "ghp_x7Kq2LmN9vR4tB8wZ3cY6pD1fH5jS0aE"},
    {"slack xoxb-2048-4096-AbCdEfGhIjKl", HitKind::key, "xoxb-2048-4096-AbCdEfGhIjKl"},
    {"aws AKIAIOSFODNN7EXAMPLE here", HitKind::key, "AKIAIOSFODNN7EXAMPLE"},
    {"Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.dozjgNryP4J3jVmNHl0w5N", HitKind::token,
     "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.dozjgNryP4J3jVmNHl0w5N"},
    {"session Zx81Qa0pLm4Tr7Vb2Nc9Kd3H", HitKind::token, "Zx81Qa0pLm4Tr7Vb2Nc9Kd3H"},
    {"AuthenticationServiceProvider", std::nullopt},
    {"commit 3f9c2e1b7d4a8f6e5c0b9a7d3e2f1c4b5a6d7e8f", std::nullopt},
    // Addresses in logs, with a port; out of range or part of a version is not one.
    {"GET / from 192.168.10.42:51234 200", HitKind::ip_address, "192.168.10.42:51234"},
    {"peer 10.0.0.1 closed", HitKind::ip_address, "10.0.0.1"},
    {"999.1.1.1", std::nullopt},
    {"v1.2.3.4.5", std::nullopt},
    // Secret values in links and settings: the value only; masked ones are left.
    {"https://shop.example/login?user=ann&password=hunter22&x=1", HitKind::secret_value,
     "hunter22"},
    {"DB_PASSWORD: Tr0ub4dor", HitKind::secret_value, "Tr0ub4dor"},
    {"DATABASE_URL=postgres://app:pItDaFdK7@db.internal:5432/app", HitKind::secret_value,
     "pItDaFdK7"},
    {"Password: ********", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Lines, TextPatterns, testing::ValuesIn(cases));

TEST(TextPatterns, KeepsSeveralHitsOfOneLineApartInOrder) {
  const std::string text = "ann@example.org, +1 415 555 0100, 10.1.2.3";
  const auto found = match_sensitive_text(text);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(hit_text(text, found[0]), "ann@example.org");
  EXPECT_EQ(hit_text(text, found[1]), "+1 415 555 0100");
  EXPECT_EQ(hit_text(text, found[2]), "10.1.2.3");
}

TEST(TextPatterns, AKeyInASettingIsAKeyNotASecretValue) {
  const auto found = match_sensitive_text("token=ghp_x7Kq2LmN9vR4tB8wZ3cY6pD1fH5jS0aE");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].kind, HitKind::key);
  EXPECT_EQ(found[0].begin, 6u);
}

TEST(Checksums, LuhnAndIbanCheckDigits) {
  EXPECT_TRUE(passes_luhn("79927398713"));
  EXPECT_FALSE(passes_luhn("79927398710"));
  EXPECT_FALSE(passes_luhn("7992739871a"));
  EXPECT_FALSE(passes_luhn(""));
  EXPECT_TRUE(is_valid_iban("DE89370400440532013000"));
  EXPECT_TRUE(is_valid_iban("NL91ABNA0417164300"));
  EXPECT_FALSE(is_valid_iban("NL91ABNA0417164301"));
  EXPECT_FALSE(is_valid_iban("DE8937040044"));            // too short for any country
  EXPECT_FALSE(is_valid_iban("de89370400440532013000"));  // the country is in capitals
}

TEST(Dates, AreToldFromNumbers) {
  for (const char* date : {"2024-01-15", "15.01.2024", "1/5/24", "2024/12/31"})
    EXPECT_TRUE(looks_like_date(date)) << date;
  for (const char* other : {"030 1234567", "2024-01-15 10:30", "12345678"})
    EXPECT_FALSE(looks_like_date(other)) << other;
}

}  // namespace
}  // namespace clickory::redact
