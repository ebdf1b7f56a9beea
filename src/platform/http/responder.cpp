/*
 * Leads a request through preflight, upgrade, routes and public files, and turns exceptions into
 * answers. Respond wraps the full path and does the counting and logging once the status is known.
 * RespondAtOnce is a shortcut for public files that gives up, leaving the request untouched,
 * whenever the full path might decide differently or has to block.
 */
#include "platform/http/responder.hpp"

#include "platform/http/cors.hpp"
#include "platform/http/requestlog.hpp"
#include "platform/http/upgrade.hpp"

#include <exception>

namespace http {

namespace {

bool isFileMethod(std::string_view method) { return method == "GET" || method == "HEAD"; }

// A plain prefix test without regard to segments or letter case: "/WS/chat" matches, and so does
// "/wsdl".
bool isUpgradePath(std::string_view path) {
  constexpr std::string_view prefix = "/ws";
  return path.size() >= prefix.size() && EqualsIgnoringCase(path.substr(0, prefix.size()), prefix);
}

// The route label of a request no route answered.
std::string_view unroutedLabel(const Request& request) { return isUpgradePath(request.path) ? "/ws" : "other"; }

}  // namespace

Responder::Responder(Router router, std::string publicFolder, UpgradeHandler upgrade, bool requestLog,
                     metrics::Metrics* metrics)
    : router_(std::move(router)),
      publicFiles_(std::move(publicFolder)),
      upgrade_(std::move(upgrade)),
      requestLog_(requestLog),
      metrics_(metrics) {}

std::optional<Response> Responder::Respond(Request& request, ConnectionHandover& handover,
                                           std::chrono::steady_clock::time_point received) const {
  // Returns before the metrics and the log, so preflights appear in neither.
  if (IsPreflight(request)) return AnswerPreflight(request);
  std::optional<Response> response = respondGuarded(request, handover);
  // Once the connection has been taken over, a response the handler returned as well is dropped.
  if (handover.Taken()) response.reset();
  const unsigned status = response ? response->status : 101;
  // The route is the matched pattern, and unrouted requests share two fixed labels, so request
  // paths do not create new label values.
  if (metrics_) metrics_->httpRequests.Count(request.route.empty() ? unroutedLabel(request) : request.route, status);
  if (requestLog_) {
    WriteRequestLog(status, std::chrono::steady_clock::now() - received, request.method, request.path);
  }
  return response;
}

std::optional<Response> Responder::RespondAtOnce(const Request& request) const {
  // Upgrade paths and routes come before public files in the full path, so a request either of
  // them would take must not be answered from the folder here.
  if (requestLog_ || !isFileMethod(request.method) || (upgrade_ && isUpgradePath(request.path)) ||
      router_.Takes(request.method, request.path)) {
    return std::nullopt;
  }
  std::optional<Response> response;
  try {
    response = publicFiles_.ServeKept(request);
  } catch (const std::exception&) {
    return std::nullopt;  // the handler pool answers it, with the error if it happens again there
  }
  if (response && metrics_) metrics_->httpRequests.Count(unroutedLabel(request), response->status);
  return response;
}

// Exceptions become responses here, below Respond, so failed requests are still counted and
// logged. Error has to be caught first: it is a std::exception too and would otherwise lose its
// status to the 500.
std::optional<Response> Responder::respondGuarded(Request& request, ConnectionHandover& handover) const {
  try {
    return respondUnguarded(request, handover);
  } catch (const Error& error) {
    return Response::Text(error.status, error.what());
  } catch (const std::exception& error) {
    return Response::Text(500, error.what());
  }
}

std::optional<Response> Responder::respondUnguarded(Request& request, ConnectionHandover& handover) const {
  // The handler's result is final even when empty; such a path does not go on to the routes.
  if (upgrade_ && isUpgradePath(request.path)) return upgrade_(request, handover);
  if (std::optional<Response> response = router_.Dispatch(request)) return response;
  if (isFileMethod(request.method)) {
    if (std::optional<Response> file = publicFiles_.Serve(request)) return file;
  }
  // Reached by a GET or HEAD too when no public file was found: a GET for a path that is routed
  // just for POST gets 405.
  return Response::Status(router_.KnowsPath(request.path) ? 405 : 404);
}

}  // namespace http
