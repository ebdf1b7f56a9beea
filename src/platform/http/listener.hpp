#pragma once

#include "platform/http/connectionslot.hpp"
#include "platform/http/responder.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include <chrono>
#include <memory>
#include <string>

namespace http {

// Accepts connections and starts an HttpSession, on a strand of its own, for each; beyond
// maxConnections open ones the session only refuses. The acceptor and its retry timer live on a
// strand, so that closing them never races an accept completing on another network thread.
class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(boost::asio::io_context& context, const Responder& responder, boost::asio::thread_pool& pool,
           std::chrono::milliseconds writeTimeout, size_t maxConnections);

  // Binds to the first address of the host that accepts and listens; the error text on failure.
  std::string Listen(const std::string& host, const std::string& port);
  unsigned short Port() const;
  size_t OpenConnections() const { return connections_->Open(); }
  void StartAccepting();
  // Any thread; closes the listening socket on the strand. Open connections are not touched.
  void StopAccepting();

 private:
  void doAccept();
  void onAccept(boost::beast::error_code error, boost::asio::ip::tcp::socket socket);

  boost::asio::io_context& context_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer retryTimer_;
  const Responder& responder_;
  boost::asio::thread_pool& pool_;
  const std::chrono::milliseconds writeTimeout_;
  const std::shared_ptr<ConnectionCount> connections_;
};

}  // namespace http
