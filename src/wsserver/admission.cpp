/*
 * Sorts requests before their connection is taken over: a refusal carries an HTTP status, while an
 * admitted request gets an identity computed from its token alone.
 */
#include "wsserver/admission.hpp"

#include <boost/beast/http/rfc7230.hpp>

#include "base/globals.hpp"
#include "platform/crypto/hashing.hpp"

namespace wsserver {

namespace {

constexpr size_t maxSecWebSocketKey = 24;  // the Base64 form of the 16 random bytes

// Matches one entry of a comma-separated header, ignoring case: "keep-alive, Upgrade" contains the
// token "upgrade", which comparing the whole value would miss.
bool hasToken(const http::Request& request, std::string_view header, std::string_view token) {
  std::string_view value = request.Header(header);
  return boost::beast::http::token_list(boost::beast::string_view(value.data(), value.size())).exists(token);
}

Admission refused(unsigned status) { return {.refusal = http::Response::Status(status), .identity = {}}; }

}  // namespace

bool IsWebSocketUpgrade(const http::Request& request) {
  return request.method == "GET" && hasToken(request, "Connection", "upgrade") &&
         hasToken(request, "Upgrade", "websocket");
}

bool HasValidHandshake(const http::Request& request) {
  std::string_view key = request.Header("Sec-WebSocket-Key");
  return request.HasHeader("Host") && !key.empty() && key.size() <= maxSecWebSocketKey &&
         request.Header("Sec-WebSocket-Version") == "13";
}

Admission AdmitWebSocketRequest(const http::Request& request) {
  // Checked before the token, so an ordinary GET without "auth" is answered 426, not 401.
  if (!IsWebSocketUpgrade(request)) return refused(426);
  std::optional<std::string> auth = request.Query("auth");
  if (!auth || auth->size() != base::LenHeaderXAuthorization) return refused(401);
  // The session goes by the SHA-256 hex of the token, so the token itself does not travel on with
  // the identity.
  return {.refusal = std::nullopt, .identity = {.sessionId = crypto::Sha256Hex(*auth), .userId = std::nullopt}};
}

}  // namespace wsserver
