#pragma once

#include "platform/http/connectionslot.hpp"
#include "platform/http/responder.hpp"
#include "platform/http/response.hpp"
#include "platform/http/upgrade.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace http {

// One client connection: reads a request, has the responder answer it (on the handler pool unless
// it needs no blocking work), writes the answer (what the socket takes at once from the thread that
// made it, the rest on the connection's network thread) and reads the next one. A file's
// bytes go from the open file to the socket in the kernel (sendfile), so a download holds no copy of them. Lives as
// long as an operation or a pooled task holds it.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  // A write that makes no progress for writeTimeout drops the connection. Without a slot (the
  // server is at its cap) the first request is answered 503 and the connection closed.
  HttpSession(boost::asio::ip::tcp::socket&& socket, const Responder& responder, boost::asio::thread_pool& pool,
              std::chrono::milliseconds writeTimeout, ConnectionSlot slot);

  void Start();

 private:
  void doReadHeader();
  void onReadHeader(boost::beast::error_code error, std::size_t bytes);
  void onContinueSent(boost::beast::error_code error, std::size_t bytes);
  void doReadBody();
  void onReadBody(boost::beast::error_code error, std::size_t bytes);
  // A failed read: a closed or idle connection ends, a refused request is answered first.
  void onReadFailed(boost::beast::error_code error);
  // Answers at once when that needs no blocking work, else on the handler pool.
  void respond();
  // Writes the answer (its header, then its text or its file), then calls `then` (a closing
  // answer ends the connection).
  void startWrite(Response response, unsigned version, bool headOnly, bool keepAlive, void (HttpSession::*then)());
  // The parts of startWrite. Only prepareWrite and sendAtOnce may run on a handler thread, while
  // the connection waits for its answer (nothing of it runs on the network thread then).
  void prepareWrite(Response response, unsigned version, bool headOnly, bool keepAlive, void (HttpSession::*then)());
  // Sends what the non-blocking socket takes at once of the header and text (of a file, the
  // header only), so that no completion has to be queued and no thread woken for it.
  void sendAtOnce();
  // What is still to send of the header and text, and whether that is nothing.
  std::array<boost::asio::const_buffer, 2> unwritten() const;
  bool textWritten() const;
  // What the socket did not take goes the asynchronous way; a file's body follows its header.
  void continueWrite();
  void doWritePiece();
  void onWrotePiece(boost::beast::error_code error, std::size_t bytes);
  void doSendFile();
  void waitWritable();
  void onWritable(boost::beast::error_code error);
  void finishWrite();
  void onSent();
  // Answers with the status and closes. The rest of the input is read and discarded for a short
  // while first: closing with unread input makes the kernel reset the connection, and a client
  // still uploading would then see the reset instead of the answer.
  void refuse(unsigned status);
  void onRefusalSent();
  void doDrain();
  void onDrain(boost::beast::error_code error, std::size_t bytes);
  void shutdownSend();
  // The read or write under way must make progress within `limit` from now, or the connection is
  // dropped.
  void limitProgress(std::chrono::steady_clock::duration limit);
  void unlimitProgress();
  void armDeadline();
  void onDeadline(boost::beast::error_code error);

  boost::asio::ip::tcp::socket socket_;
  boost::beast::flat_buffer buffer_;
  std::optional<ConnectionHandover::Parser> parser_;
  // The answer's header as it goes on the wire, its text, and how much of the two has been sent.
  std::string head_;
  std::string body_;
  std::size_t written_ = 0;
  // The part of a file still to send after the header.
  std::optional<FileContent> file_;
  // One timer for the connection's whole life, with at most one wait under way: moving the
  // deadline later is a plain store, so a request costs no timer operation (a wait that fires
  // before the deadline waits again for the rest); only a deadline earlier than the wait replaces it.
  boost::asio::steady_timer deadlineTimer_;
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
  bool deadlineArmed_ = false;
  void (HttpSession::*afterWrite_)() = nullptr;
  bool keepAlive_ = false;
  std::string remoteAddress_;
  const Responder& responder_;
  boost::asio::thread_pool& pool_;
  const std::chrono::milliseconds writeTimeout_;
  ConnectionSlot slot_;
};

}  // namespace http
