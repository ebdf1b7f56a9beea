/*
 * Reads a credential header and hands its value on only when it has exactly the expected length,
 * so a token of the wrong length is refused before it is hashed or looked up.
 */
#include "routers/router/authheaders.hpp"

#include "modules/utils/globals.hpp"

namespace routers {

namespace {

// The result is a view, not a copy: use it only while the request is alive.
std::optional<std::string_view> credentialOfLength(const http::Request& request, std::string_view header,
                                                   size_t length) {
  std::string_view value = request.Header(header);
  if (value.size() != length) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string_view> GetXAuhorizationHeader(const http::Request& request) {
  return credentialOfLength(request, "X-Authorization", utils::LenHeaderXAuthorization);
}

std::optional<std::string_view> GetXApiKeyHeader(const http::Request& request) {
  return credentialOfLength(request, "X-Api-Key", utils::LenHeaderXApiKey);
}

}  // namespace routers
