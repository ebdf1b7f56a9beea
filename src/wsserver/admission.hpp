#pragma once

#include <optional>

#include "hub/hubevents.hpp"
#include "platform/http/request.hpp"
#include "platform/http/response.hpp"

namespace wsserver {

// What the admission decided for a request: an answer that ends it, or the identity the
// connection carries once upgraded.
struct Admission {
  std::optional<http::Response> refusal;
  // The session the token names, whether it exists or not: the hub looks it up when the
  // connection registers, and refuses it there when the session or its user is missing.
  hub::ConnectionIdentity identity;
};

// The checks every request for "/ws..." passes before it may become a dashboard connection:
// 426 unless it asks for a WebSocket upgrade; 401 unless "auth" is exactly 36 bytes. No database
// access: the hub's registration reads the session and its user in one statement, on one of a few
// helpers, so a burst of dashboards needs no more database connections than the hub uses.
Admission AdmitWebSocketRequest(const http::Request& request);

// A GET asking to switch to WebSocket (Connection "upgrade", Upgrade "websocket").
bool IsWebSocketUpgrade(const http::Request& request);

// The handshake fields a WebSocket accept needs: Host, a Sec-WebSocket-Key and version 13.
bool HasValidHandshake(const http::Request& request);

}  // namespace wsserver
