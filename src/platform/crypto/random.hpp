#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace crypto {

// A uniformly drawn integer in [0, bound) from the secure random source; empty on failure.
std::optional<uint32_t> RandomBelow(uint32_t bound);

// A random UUID version 4 in canonical lower-case form; empty on failure.
std::optional<std::string> NewUuid();

}  // namespace crypto
