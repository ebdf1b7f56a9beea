#pragma once

#include "platform/http/connectionslot.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

namespace http {

// A connection taken over from the HTTP layer, e.g. for
//   websocket::stream<beast::tcp_stream> ws(std::move(taken.socket)); ws.async_accept(taken.request, ...);
// The socket stays on the context of the connection's network thread, which alone runs it, so its
// handlers never run at the same time. Take() runs on the handler pool, so start the first
// operation through boost::asio::dispatch(socket.get_executor(), ...). The request's body
// has already been moved into http::Request. Keep the slot as long as the socket is open: it
// counts the connection against the server's cap.
struct TakenConnection {
  boost::asio::ip::tcp::socket socket;
  boost::beast::http::request<boost::beast::http::string_body> request;
  ConnectionSlot slot;
};

// Handed to the upgrade handler while the connection waits for the answer to its request.
class ConnectionHandover {
 public:
  using Parser = boost::beast::http::request_parser<boost::beast::http::string_body>;
  ConnectionHandover(boost::asio::ip::tcp::socket& socket, Parser& parser, ConnectionSlot& slot)
      : socket_(socket), parser_(parser), slot_(slot) {}

  // Moves the socket and the parsed request out of the HTTP layer; call it at most once.
  // Bytes that the client sent ahead of any answer stay behind and are dropped.
  TakenConnection Take() {
    taken_ = true;
    return {std::move(socket_), parser_.release(), std::move(slot_)};
  }
  bool Taken() const { return taken_; }

 private:
  boost::asio::ip::tcp::socket& socket_;
  Parser& parser_;
  ConnectionSlot& slot_;
  bool taken_ = false;
};

}  // namespace http
