#include "wsserver/admission.hpp"

#include <spdlog/spdlog.h>
#include <boost/beast/http/rfc7230.hpp>

#include "base/globals.hpp"
#include "platform/crypto/hashing.hpp"
#include "store/database.hpp"

namespace wsserver {

namespace {

constexpr size_t maxSecWebSocketKey = 24;  // the Base64 form of the 16 random bytes

bool hasToken(const http::Request& request, std::string_view header, std::string_view token) {
  std::string_view value = request.Header(header);
  return boost::beast::http::token_list(boost::beast::string_view(value.data(), value.size())).exists(token);
}

// The user id of the session stored under this digest, when the session and its user exist.
std::optional<std::string> sessionUser(const std::string& sessionDigest) {
  store::Result sessions = store::DB.Query("SELECT user_id FROM user_sessions WHERE id = ?", {sessionDigest});
  if (!sessions.ok()) {
    spdlog::error("Failed to get user session, err: {}", sessions.error);
    return std::nullopt;
  }
  if (sessions.rows.empty()) return std::nullopt;
  store::Result users = store::DB.Query("SELECT id FROM users WHERE id = ?", {sessions.rows[0].Text(0)});
  if (!users.ok()) {
    spdlog::error("Failed to get user, err: {}", users.error);
    return std::nullopt;
  }
  if (users.rows.empty()) return std::nullopt;
  return users.rows[0].Text(0);
}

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

std::optional<http::Response> AdmitWebSocketRequest(http::Request& request) {
  if (!IsWebSocketUpgrade(request)) return http::Response::Status(426);
  std::optional<std::string> auth = request.Query("auth");
  if (!auth || auth->size() != base::LenHeaderXAuthorization) return http::Response::Status(401);
  std::string sessionDigest = crypto::Sha256Hex(*auth);
  if (std::optional<std::string> userId = sessionUser(sessionDigest)) {
    request.locals["sessionId"] = std::move(sessionDigest);
    request.locals["userId"] = std::move(*userId);
  }
  return std::nullopt;
}

}  // namespace wsserver
