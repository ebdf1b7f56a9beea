#pragma once

#include "platform/http/request.hpp"
#include "platform/http/response.hpp"
#include "platform/http/router.hpp"
#include "platform/metrics/metrics.hpp"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace http {

class ConnectionHandover;  // platform/http/upgrade.hpp

// The extension point for a WebSocket endpoint. Called on the handler pool for every request
// whose path begins with "/ws" (letter case ignored), after the cross-origin handling and the
// request log's clock start, in place of the routes. It either answers with a response (written
// like any other; the connection then waits for its next request) or takes the connection over
// with handover.Take() and returns std::nullopt, after which the HTTP layer lets go of the
// connection without writing anything. std::nullopt without taking closes the connection.
using UpgradeHandler = std::function<std::optional<Response>(Request&, ConnectionHandover&)>;

struct ServerOptions {
  std::string host;
  std::string port;            // "0" takes a free port; Server::Port() tells which
  bool requestLog = false;     // one line per request on standard output
  std::string publicFolder;    // served read-only at "/" for GET and HEAD after the routes
  size_t handlerThreads = 16;  // the blocking-work pool that runs every handler
  UpgradeHandler upgrade;      // optional
  // A client that takes no part of an answer for this long is dropped.
  std::chrono::milliseconds writeTimeout = std::chrono::seconds(30);
  // Open connections at most, HTTP and taken over alike; a request beyond them is answered 503.
  size_t maxConnections = 10000;
  // Counts every answer by route and status when given; must outlive the server.
  metrics::Metrics* metrics = nullptr;
};

// A tick repeated on the server's network threads until Stop (or destruction). It must be
// destroyed before its server.
class RepeatingTimer {
 public:
  struct Ticking;  // platform/http/server.cpp
  explicit RepeatingTimer(std::shared_ptr<Ticking> ticking) : ticking_(std::move(ticking)) {}
  ~RepeatingTimer() { Stop(); }
  RepeatingTimer(const RepeatingTimer&) = delete;
  RepeatingTimer& operator=(const RepeatingTimer&) = delete;

  // Once it returns, no tick is running and none follows. Not to be called from the tick.
  void Stop();

 private:
  std::shared_ptr<Ticking> ticking_;
};

// HTTP/1.1 with keep-alive, one request at a time per connection. Network threads only parse
// and write, and answer a public file that is still open from a moment ago; routes, middleware,
// the upgrade handler and opening public files run on the handler pool. Request bodies over 4 MiB are refused with 413
// before any handler runs. Public files are sent from the open file in bounded pieces.
class Server {
 public:
  Server(ServerOptions options, Router router);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds, listens and starts serving on background threads; call it once. The error text when
  // binding or listening fails, else empty.
  std::string Start();
  // The bound port after a successful Start.
  unsigned short Port() const;
  // Connections open now, HTTP and taken over alike; 0 before Start.
  size_t OpenConnections() const;
  // Start, then serve until the process ends. Returns only when binding or listening fails,
  // with the error text (or after Stop from another thread, with an empty text).
  std::string Run();
  // Closes the listening socket on a network thread: no connection is accepted once that has run,
  // and the open ones stay served.
  void StopAccepting();
  // Blocks until Stop is called from another thread.
  void Wait();
  // Stops serving and joins every thread; open connections are dropped.
  void Stop();

  // Calls tick every period on a network thread, the first time one period from now, at a steady
  // pace (a late tick does not delay the following ones). Ticks run one at a time and must not
  // block. Ticks begin once the server is started.
  std::unique_ptr<RepeatingTimer> Every(std::chrono::milliseconds period, std::function<void()> tick);

  // Runs work on the handler pool, beside the requests. Work posted after Stop never runs.
  void PostBlockingWork(std::function<void()> work);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace http
