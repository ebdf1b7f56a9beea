#pragma once

#include "platform/http/server.hpp"

namespace wsserver {

// The /ws endpoint, for http::ServerOptions::upgrade: the admission checks, then the WebSocket
// upgrade of GET /ws; the connection's events go to the hub (RunHub).
http::UpgradeHandler WebSocketServer();

}  // namespace wsserver
