#pragma once

#include "hub/hub.hpp"
#include "platform/http/server.hpp"
#include "store/usersrepository.hpp"

namespace wsserver {

// The /ws endpoint, for http::ServerOptions::upgrade: the admission checks (sessions looked up in
// `users`), then the WebSocket upgrade of GET /ws; the connection's events go to `hub`. Both must
// outlive the handler.
http::UpgradeHandler WebSocketServer(hub::Hub& hub, store::UsersRepository& users);

}  // namespace wsserver
