/*
 * Binds a listening socket and runs the accept loop. Listen comes before StartAccepting, since
 * doAccept does nothing while the acceptor is closed. From then on doAccept and onAccept lead to
 * each other, and each accepted socket goes to a new session together with its connection slot. A
 * failed accept pauses the loop on a timer, and StopAccepting ends it by closing the acceptor.
 */
#include "platform/http/listener.hpp"

#include "platform/http/session.hpp"

#include <spdlog/spdlog.h>
#include <boost/asio/post.hpp>
#include <boost/beast/core/bind_handler.hpp>

namespace http {

namespace net = boost::asio;
using tcp = boost::asio::ip::tcp;

namespace {

// Accepting again at once after running out of descriptors would only spin.
constexpr std::chrono::milliseconds acceptRetryDelay{100};

std::string describe(const char* what, const tcp::endpoint& endpoint, const boost::system::error_code& error) {
  return std::string(what) + " " + endpoint.address().to_string() + ":" + std::to_string(endpoint.port()) + ": " +
         error.message();
}

}  // namespace

Listener::Listener(NetworkLoops& loops, const Responder& responder, net::thread_pool& pool,
                   std::chrono::milliseconds writeTimeout, size_t maxConnections)
    : loops_(loops),
      acceptor_(loops.First()),
      retryTimer_(acceptor_.get_executor()),
      responder_(responder),
      pool_(pool),
      writeTimeout_(writeTimeout),
      connections_(std::make_shared<ConnectionCount>(maxConnections)) {}

std::string Listener::Listen(const std::string& host, const std::string& port) {
  boost::system::error_code error;
  tcp::resolver resolver(loops_.First());
  auto endpoints = resolver.resolve(host, port, tcp::resolver::passive, error);
  if (error) return "resolve " + host + ":" + port + ": " + error.message();
  // Returned as it is only when the resolver gives no entries; otherwise the failure of the last
  // address tried replaces it.
  std::string failure = "resolve " + host + ":" + port + ": no address";
  for (const auto& entry : endpoints) {
    const tcp::endpoint endpoint = entry.endpoint();
    // An address that failed to bind or listen leaves its socket open, and open needs a closed
    // acceptor.
    acceptor_.close(error);
    acceptor_.open(endpoint.protocol(), error);
    if (error) {
      failure = describe("socket", endpoint, error);
      continue;
    }
    // Lets a restarted server bind while old connections linger in TIME_WAIT. The bind overwrites
    // `error`, so a failure here does not stop the attempt.
    acceptor_.set_option(net::socket_base::reuse_address(true), error);
    acceptor_.bind(endpoint, error);
    if (error) {
      failure = describe("bind", endpoint, error);
      continue;
    }
    acceptor_.listen(net::socket_base::max_listen_connections, error);
    if (error) {
      failure = describe("listen", endpoint, error);
      continue;
    }
    return {};
  }
  acceptor_.close(error);
  return failure;
}

unsigned short Listener::Port() const {
  boost::system::error_code error;
  // After listening on port 0 this is the port the system picked; on an error the endpoint is a
  // default one and the port 0.
  return acceptor_.local_endpoint(error).port();
}

void Listener::StartAccepting() { doAccept(); }

void Listener::StopAccepting() {
  // Posted because the acceptor must not be used from two threads at once; the captured pointer
  // keeps the listener alive until this runs.
  net::post(acceptor_.get_executor(), [self = shared_from_this()] {
    boost::system::error_code ignored;
    self->acceptor_.close(ignored);
    self->retryTimer_.cancel();
  });
}

void Listener::doAccept() {
  // A connection accepted just before the close is still served; no accept follows it.
  if (!acceptor_.is_open()) return;
  // The socket is made on the context of the thread that serves it.
  acceptor_.async_accept(loops_.Next(), boost::beast::bind_front_handler(&Listener::onAccept, shared_from_this()));
}

void Listener::onAccept(boost::beast::error_code error, tcp::socket socket) {
  // Closing the acceptor completes the pending accept with this code, and returning without
  // another accept ends the loop.
  if (error == net::error::operation_aborted) return;
  if (error) {
    spdlog::error("Failed to accept an HTTP connection: {}", error.message());
    retryTimer_.expires_after(acceptRetryDelay);
    retryTimer_.async_wait([self = shared_from_this()](boost::system::error_code waitError) {
      // A cancelled wait ends the loop here; one that had already expired is stopped by the open
      // check in doAccept.
      if (!waitError) self->doAccept();
    });
    return;
  }
  boost::system::error_code optionError;
  socket.set_option(tcp::no_delay(true), optionError);
  std::make_shared<HttpSession>(std::move(socket), responder_, pool_, writeTimeout_, ConnectionSlot::Take(connections_))
      ->Start();
  doAccept();
}

}  // namespace http
