#pragma once

#include "platform/http/connectionslot.hpp"
#include "platform/http/networkloops.hpp"
#include "platform/http/responder.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include <chrono>
#include <memory>
#include <string>

namespace http {

// Accepts connections on the first network thread and starts an HttpSession for each on the next
// thread in turn, where the connection stays; beyond maxConnections open ones the session only
// refuses. The acceptor and its retry timer live on the first thread only, so that closing them
// never races an accept completing.
class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(NetworkLoops& loops, const Responder& responder, boost::asio::thread_pool& pool,
           std::chrono::milliseconds writeTimeout, size_t maxConnections);

  // Binds to the first address of the host that accepts and listens; the error text on failure.
  std::string Listen(const std::string& host, const std::string& port);
  unsigned short Port() const;
  size_t OpenConnections() const { return connections_->Open(); }
  void StartAccepting();
  // Any thread; closes the listening socket on its thread. Open connections are not touched.
  void StopAccepting();

 private:
  void doAccept();
  void onAccept(boost::beast::error_code error, boost::asio::ip::tcp::socket socket);

  NetworkLoops& loops_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer retryTimer_;
  const Responder& responder_;
  boost::asio::thread_pool& pool_;
  const std::chrono::milliseconds writeTimeout_;
  const std::shared_ptr<ConnectionCount> connections_;
};

}  // namespace http
