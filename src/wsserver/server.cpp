/*
 * Turns an upgrade request into either an HTTP refusal or a running WebSocketSession whose events
 * are submitted to the hub.
 */
#include "wsserver/server.hpp"

#include "platform/http/upgrade.hpp"
#include "wsserver/admission.hpp"
#include "wsserver/websocketsession.hpp"

namespace wsserver {

namespace {

// The route is GET /ws, letter case ignored, with an optional trailing "/".
bool isEndpointPath(std::string_view path) {
  return http::EqualsIgnoringCase(path, "/ws") || http::EqualsIgnoringCase(path, "/ws/");
}

}  // namespace

http::UpgradeHandler WebSocketServer(hub::Hub& hub, const WebSocketOptions& options) {
  return [&hub, options](http::Request& request, http::ConnectionHandover& handover) -> std::optional<http::Response> {
    Admission admitted = AdmitWebSocketRequest(request);
    if (admitted.refusal) return admitted.refusal;
    // Comes after admission, so an unknown path with a missing token is answered 401 and only an
    // admitted request can see the 404.
    if (!isEndpointPath(request.path)) return http::Response::Status(404);
    if (!HasValidHandshake(request)) return http::Response::Status(426);
    // Every refusal has to come before this: from here the socket, slot and request belong to the
    // session, and nullopt means no response is left to send.
    http::TakenConnection taken = handover.Take();
    auto session = std::make_shared<WebSocketSession>(
        std::move(taken.socket), std::move(admitted.identity),
        [&hub](hub::HubEvent event) { hub.Submit(std::move(event)); }, options, std::move(taken.slot));
    session->Start(std::move(taken.request));
    return std::nullopt;
  };
}

}  // namespace wsserver
