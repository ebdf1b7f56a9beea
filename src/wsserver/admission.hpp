#pragma once

#include <optional>

#include "platform/http/request.hpp"
#include "platform/http/response.hpp"

namespace wsserver {

// The checks every request for "/ws..." passes before it may become a dashboard connection:
// 426 unless it asks for a WebSocket upgrade; 401 unless "auth" is exactly 36 bytes (before any
// database access). Then, when the session of that token and its user both exist, the locals
// "sessionId" (the stored digest) and "userId" are set; an unknown session still passes, and
// the hub refuses it. No answer means the request may be upgraded.
std::optional<http::Response> AdmitWebSocketRequest(http::Request& request);

// A GET asking to switch to WebSocket (Connection "upgrade", Upgrade "websocket").
bool IsWebSocketUpgrade(const http::Request& request);

// The handshake fields a WebSocket accept needs: Host, a Sec-WebSocket-Key and version 13.
bool HasValidHandshake(const http::Request& request);

}  // namespace wsserver
