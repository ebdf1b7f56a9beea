#include "wsserver/server.hpp"

#include "hub/hub.hpp"
#include "platform/http/upgrade.hpp"
#include "wsserver/admission.hpp"
#include "wsserver/websocketsession.hpp"

namespace wsserver {

namespace {

// The route is GET /ws, letter case ignored, with an optional trailing "/".
bool isEndpointPath(std::string_view path) {
  return http::EqualsIgnoringCase(path, "/ws") || http::EqualsIgnoringCase(path, "/ws/");
}

hub::ConnectionIdentity identityFrom(const http::Request& request) {
  hub::ConnectionIdentity identity;
  if (auto it = request.locals.find("sessionId"); it != request.locals.end()) identity.sessionId = it->second;
  if (auto it = request.locals.find("userId"); it != request.locals.end()) identity.userId = it->second;
  return identity;
}

}  // namespace

http::UpgradeHandler WebSocketServer() {
  return [](http::Request& request, http::ConnectionHandover& handover) -> std::optional<http::Response> {
    if (std::optional<http::Response> refusal = AdmitWebSocketRequest(request)) return refusal;
    if (!isEndpointPath(request.path)) return http::Response::Status(404);
    if (!HasValidHandshake(request)) return http::Response::Status(426);
    http::TakenConnection taken = handover.Take();
    auto session = std::make_shared<WebSocketSession>(std::move(taken.socket), identityFrom(request), hub::SubmitToHub);
    session->Start(std::move(taken.request));
    return std::nullopt;
  };
}

}  // namespace wsserver
