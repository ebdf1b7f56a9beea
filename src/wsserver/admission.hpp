#pragma once

#include <optional>

#include "hub/hubevents.hpp"
#include "platform/http/request.hpp"
#include "platform/http/response.hpp"
#include "store/usersrepository.hpp"

namespace wsserver {

// What the admission decided for a request: an answer that ends it, or the identity the
// connection carries once upgraded.
struct Admission {
  std::optional<http::Response> refusal;
  // Both ids when the session of the token and its user exist; unknown otherwise (the request
  // still passes, and the hub refuses the connection).
  hub::ConnectionIdentity identity;
};

// The checks every request for "/ws..." passes before it may become a dashboard connection:
// 426 unless it asks for a WebSocket upgrade; 401 unless "auth" is exactly 36 bytes (before any
// database access). Then the identity is looked up.
Admission AdmitWebSocketRequest(const http::Request& request, store::UsersRepository& users);

// A GET asking to switch to WebSocket (Connection "upgrade", Upgrade "websocket").
bool IsWebSocketUpgrade(const http::Request& request);

// The handshake fields a WebSocket accept needs: Host, a Sec-WebSocket-Key and version 13.
bool HasValidHandshake(const http::Request& request);

}  // namespace wsserver
