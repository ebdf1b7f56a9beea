#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace crypto {

// Lower-case hex SHA-256 digest.
std::string Sha256Hex(std::string_view data);

// Whether two secrets are equal, in a time that depends on neither's content nor length (their
// digests are compared with CRYPTO_memcmp).
bool SecretsEqual(std::string_view a, std::string_view b);

// bcrypt hash ("$2b$", the given cost) of the password; empty on failure.
std::optional<std::string> BcryptHash(std::string_view password, int cost = 10);

// True when the password matches a "$2a$", "$2b$" or "$2y$" hash.
bool BcryptVerify(std::string_view password, const std::string& hash);

// Standard Base64 with padding; empty optional when the text is not valid Base64.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace crypto
