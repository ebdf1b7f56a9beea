#pragma once

#include "hub/hub.hpp"
#include "platform/http/server.hpp"
#include "wsserver/websocketsession.hpp"

namespace wsserver {

// The /ws endpoint, for http::ServerOptions::upgrade: the admission checks, then the WebSocket
// upgrade of GET /ws; the connection's events go to `hub`, and every connection has the limits of
// `options`. The hub must outlive the handler.
http::UpgradeHandler WebSocketServer(hub::Hub& hub, const WebSocketOptions& options);

}  // namespace wsserver
