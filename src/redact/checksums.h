#pragma once
// The check digits that tell a card number or an IBAN from any other run of digits.

#include <string_view>

namespace clickory::redact {

// Whether the digits (nothing else) pass the Luhn check of card numbers.
bool passes_luhn(std::string_view digits);

// Whether letters and digits (no spaces) form an IBAN whose check digits are right
// (ISO 13616: the number mod 97 is 1) and whose length fits one.
bool is_valid_iban(std::string_view compact);

}  // namespace clickory::redact
