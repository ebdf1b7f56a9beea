#pragma once

#include <optional>
#include <string_view>

#include "platform/http/http.hpp"

namespace routes {

// The credential of the "X-Authorization" (user or scanner session token) or "X-Api-Key" header
// (names in any letter case), when it has exactly the token length; empty otherwise, so that a
// credential of the wrong shape is refused before any database lookup.
std::optional<std::string_view> GetXAuhorizationHeader(const http::Request& request);
std::optional<std::string_view> GetXApiKeyHeader(const http::Request& request);

}  // namespace routes
