/*
 * Picks the session token or the API key out of the request headers, each measured against its own
 * length constant.
 */
#include "routes/authheaders.hpp"

#include "base/globals.hpp"

namespace routes {

namespace {

std::optional<std::string_view> credentialOfLength(const http::Request& request, std::string_view header,
                                                   size_t length) {
  std::string_view value = request.Header(header);
  // A value one character too long or too short is dropped whole, not trimmed or padded.
  if (value.size() != length) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string_view> GetXAuhorizationHeader(const http::Request& request) {
  return credentialOfLength(request, "X-Authorization", base::LenHeaderXAuthorization);
}

std::optional<std::string_view> GetXApiKeyHeader(const http::Request& request) {
  return credentialOfLength(request, "X-Api-Key", base::LenHeaderXApiKey);
}

}  // namespace routes
