#pragma once

#include "platform/http/publicfiles.hpp"
#include "platform/http/request.hpp"
#include "platform/http/response.hpp"
#include "platform/http/router.hpp"
#include "platform/http/server.hpp"
#include "platform/metrics/metrics.hpp"

#include <chrono>
#include <optional>
#include <string>

namespace http {

// Decides the answer to one request, in this order: a cross-origin preflight is answered at once;
// then the request log (when on) starts watching; then the upgrade handler for paths beginning
// with "/ws"; the routes; for GET and HEAD the public folder; else 405 when a route has the path
// for another method, else 404. A thrown http::Error becomes a plain-text answer with its status
// and message, any other exception a 500 with its text. Empty when the upgrade handler took the
// connection over (logged as 101). Runs on the handler pool.
class Responder {
 public:
  // metrics, when given, counts every answer by route and status.
  Responder(Router router, std::string publicFolder, UpgradeHandler upgrade, bool requestLog,
            metrics::Metrics* metrics);

  // `received` is when the request had been read, the start of its logged latency.
  std::optional<Response> Respond(Request& request, ConnectionHandover& handover,
                                  std::chrono::steady_clock::time_point received) const;
  // The same answer when it needs no blocking work: a GET or HEAD that no route takes, of a public
  // file served moments ago (PublicFiles::ServeKept). Empty otherwise, and always while the request
  // log is on, whose line is a blocking write. Runs on a network thread.
  std::optional<Response> RespondAtOnce(const Request& request) const;

 private:
  std::optional<Response> respondGuarded(Request& request, ConnectionHandover& handover) const;
  std::optional<Response> respondUnguarded(Request& request, ConnectionHandover& handover) const;

  Router router_;
  PublicFiles publicFiles_;
  UpgradeHandler upgrade_;
  bool requestLog_;
  metrics::Metrics* metrics_;
};

}  // namespace http
