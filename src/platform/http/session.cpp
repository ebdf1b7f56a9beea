#include "platform/http/session.hpp"

#include "platform/http/cors.hpp"
#include "platform/http/openfile.hpp"
#include "platform/http/responsehead.hpp"

#include <spdlog/spdlog.h>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>

#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace http {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;

namespace {

constexpr std::uint64_t bodyLimit = 4 * 1024 * 1024;
constexpr std::uint32_t headerLimit = 16 * 1024;
constexpr std::chrono::seconds readTimeout{30};
constexpr std::chrono::seconds drainTime{5};
// A connection beyond the cap holds a descriptor only briefly while it waits for its request.
constexpr std::chrono::seconds overCapReadTimeout{5};
constexpr std::size_t drainChunk = 64 * 1024;
// The most of a file sent to one connection before the others of its thread get a turn.
constexpr std::uint64_t sendTurnBytes = 1024 * 1024;
constexpr std::string_view continueLine = "HTTP/1.1 100 Continue\r\n\r\n";

// Client-side hang-ups and our own closing are routine; anything else is worth a debug line.
void fail(beast::error_code error, const char* what) {
  if (error == net::error::operation_aborted || error == beast::error::timeout || error == net::error::eof ||
      error == net::error::connection_reset || error == net::error::broken_pipe || error == net::error::not_connected ||
      error == bhttp::error::end_of_stream) {
    return;
  }
  spdlog::debug("HTTP connection {} failed: {}", what, error.message());
}

bool isHttpParseError(beast::error_code error) {
  return error.category() == bhttp::make_error_code(bhttp::error::bad_target).category();
}

bool bodyForbidden(unsigned status) { return (status >= 100 && status < 200) || status == 204 || status == 304; }

}  // namespace

HttpSession::HttpSession(net::ip::tcp::socket&& socket, const Responder& responder, net::thread_pool& pool,
                         std::chrono::milliseconds writeTimeout, ConnectionSlot slot)
    : socket_(std::move(socket)),
      deadlineTimer_(socket_.get_executor()),
      responder_(responder),
      pool_(pool),
      writeTimeout_(writeTimeout),
      slot_(std::move(slot)) {
  beast::error_code error;
  // sendfile must return instead of blocking a network thread when the socket is full.
  socket_.native_non_blocking(true, error);
  net::ip::tcp::endpoint remote = socket_.remote_endpoint(error);
  if (error) return;
  net::ip::address address = remote.address();
  // A dual-stack listener sees IPv4 clients as "::ffff:a.b.c.d"; they are known by the IPv4 form.
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    address = net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
  }
  remoteAddress_ = address.to_string();
}

void HttpSession::Start() {
  net::dispatch(socket_.get_executor(), beast::bind_front_handler(&HttpSession::doReadHeader, shared_from_this()));
}

void HttpSession::doReadHeader() {
  parser_.emplace();
  parser_->header_limit(headerLimit);
  parser_->body_limit(bodyLimit);
  limitProgress(slot_ ? readTimeout : overCapReadTimeout);
  // Read at once, even though a client that waits for each answer has usually sent nothing yet:
  // the reactor reports a socket's readiness once, so a wait for readability started after it was
  // reported with no read pending (while the answer was written, or came from the handler pool)
  // would never end.
  bhttp::async_read_header(socket_, buffer_, *parser_,
                           beast::bind_front_handler(&HttpSession::onReadHeader, shared_from_this()));
}

void HttpSession::onReadHeader(beast::error_code error, std::size_t) {
  if (error) return onReadFailed(error);
  if (!slot_) return refuse(503);
  if (parser_->is_done()) return respond();
  const auto& header = parser_->get();
  if (header.version() >= 11 && beast::iequals(header[bhttp::field::expect], "100-continue")) {
    net::async_write(socket_, net::buffer(continueLine),
                     beast::bind_front_handler(&HttpSession::onContinueSent, shared_from_this()));
    return;
  }
  doReadBody();
}

void HttpSession::onContinueSent(beast::error_code error, std::size_t) {
  if (error) return fail(error, "write");
  doReadBody();
}

void HttpSession::doReadBody() {
  limitProgress(readTimeout);
  bhttp::async_read(socket_, buffer_, *parser_,
                    beast::bind_front_handler(&HttpSession::onReadBody, shared_from_this()));
}

void HttpSession::onReadBody(beast::error_code error, std::size_t) {
  if (error) return onReadFailed(error);
  respond();
}

void HttpSession::onReadFailed(beast::error_code error) {
  if (error == bhttp::error::body_limit) return refuse(413);
  if (error == bhttp::error::header_limit) return refuse(431);
  if (isHttpParseError(error) && error != bhttp::error::end_of_stream && error != bhttp::error::partial_message) {
    return refuse(400);
  }
  fail(error, "read");
}

void HttpSession::respond() {
  auto received = std::chrono::steady_clock::now();
  // No time limit while the handler runs; the write starts without one as well.
  unlimitProgress();
  auto& message = parser_->get();
  std::optional<std::string> path = DecodeTargetPath(message.target());
  if (!path) return refuse(400);
  Request request;
  request.method = std::string(message.method_string());
  request.target = std::string(message.target());
  request.path = std::move(*path);
  request.body = std::move(message.body());
  request.remoteAddress = remoteAddress_;
  for (const auto& field : message) request.headers.emplace_back(field.name_string(), field.value());
  bool headOnly = message.method() == bhttp::verb::head;
  bool keepAlive = message.keep_alive();
  unsigned version = message.version();

  if (std::optional<Response> response = responder_.RespondAtOnce(request)) {
    return startWrite(std::move(*response), version, headOnly, keepAlive, &HttpSession::onSent);
  }
  net::post(pool_, [self = shared_from_this(), request = std::move(request), received, headOnly, keepAlive,
                    version]() mutable {
    // The connection waits for this answer, so nothing else touches the stream or the parser now.
    ConnectionHandover handover(self->socket_, *self->parser_, self->slot_);
    std::optional<Response> response = self->responder_.Respond(request, handover, received);
    if (!response) return;  // taken over, or to be closed
    // What the socket takes at once leaves from this thread, so the client does not wait for the
    // network thread to wake up; that thread then sends the rest and reads the next request.
    self->prepareWrite(std::move(*response), version, headOnly, keepAlive, &HttpSession::onSent);
    self->sendAtOnce();
    net::post(self->socket_.get_executor(), [self] { self->continueWrite(); });
  });
}

void HttpSession::startWrite(Response response, unsigned version, bool headOnly, bool keepAlive,
                             void (HttpSession::*then)()) {
  prepareWrite(std::move(response), version, headOnly, keepAlive, then);
  sendAtOnce();
  continueWrite();
}

void HttpSession::prepareWrite(Response response, unsigned version, bool headOnly, bool keepAlive,
                               void (HttpSession::*then)()) {
  AllowAnyOrigin(response);
  std::optional<std::uint64_t> contentLength;
  if (!bodyForbidden(response.status)) {
    contentLength = response.file ? response.file->length : response.body.size();
  }
  // HEAD keeps the Content-Length of the body it does not get.
  if (headOnly || !contentLength) {
    response.file.reset();
    response.body.clear();
  }
  head_.clear();
  AppendResponseHead(head_, response, version, contentLength, keepAlive);
  // A file's bytes go from the file; the text is unused then.
  body_ = response.file ? std::string() : std::move(response.body);
  file_ = std::move(response.file);
  written_ = 0;
  keepAlive_ = keepAlive;
  afterWrite_ = then;
}

std::array<net::const_buffer, 2> HttpSession::unwritten() const {
  std::size_t ofHead = std::min(written_, head_.size());
  return {net::buffer(head_) + ofHead, net::buffer(body_) + (written_ - ofHead)};
}

bool HttpSession::textWritten() const { return written_ == head_.size() + body_.size(); }

void HttpSession::sendAtOnce() {
  while (!textWritten()) {
    std::array<iovec, 2> pieces{};
    std::array<net::const_buffer, 2> rest = unwritten();
    for (size_t i = 0; i < pieces.size(); ++i) pieces[i] = {const_cast<void*>(rest[i].data()), rest[i].size()};
    msghdr message{};
    message.msg_iov = pieces.data();
    message.msg_iovlen = pieces.size();
    // MSG_MORE holds a file's header back until the file's first bytes join it in one packet; an
    // empty file sends nothing that would release it.
    int more = file_ && file_->length > 0 ? MSG_MORE : 0;
    // A failure is left to the asynchronous write that follows, which reports it.
    ssize_t sent = ::sendmsg(socket_.native_handle(), &message, more | MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent <= 0) return;
    written_ += static_cast<std::size_t>(sent);
  }
}

void HttpSession::continueWrite() {
  if (!textWritten()) return doWritePiece();
  if (file_) return doSendFile();
  finishWrite();
}

void HttpSession::doWritePiece() {
  // The limit is on progress, not on the whole answer: a slow reader of a large file keeps going.
  limitProgress(writeTimeout_);
  socket_.async_write_some(unwritten(), beast::bind_front_handler(&HttpSession::onWrotePiece, shared_from_this()));
}

void HttpSession::onWrotePiece(beast::error_code error, std::size_t bytes) {
  if (error) return fail(error, "write");
  written_ += bytes;
  continueWrite();
}

void HttpSession::doSendFile() {
  std::uint64_t sentThisTurn = 0;
  while (file_->length > 0) {
    // Other connections of this thread get their turn after every few pieces.
    if (sentThisTurn >= sendTurnBytes) return waitWritable();
    std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(file_->length, sendTurnBytes));
    ssize_t sent = file_->file->SendTo(socket_.native_handle(), file_->offset, wanted);
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return waitWritable();
    if (sent <= 0) {
      // A file that shrank, a read error or a closed socket ends the connection: the announced
      // length cannot be kept.
      if (sent < 0) fail(beast::error_code(errno, beast::system_category()), "write");
      return;
    }
    file_->offset += static_cast<std::uint64_t>(sent);
    file_->length -= static_cast<std::uint64_t>(sent);
    sentThisTurn += static_cast<std::uint64_t>(sent);
  }
  finishWrite();
}

void HttpSession::waitWritable() {
  // The limit is on progress, as for the other writes: a slow reader of a large file keeps going.
  limitProgress(writeTimeout_);
  socket_.async_wait(net::socket_base::wait_write,
                     beast::bind_front_handler(&HttpSession::onWritable, shared_from_this()));
}

void HttpSession::onWritable(beast::error_code error) {
  if (error) return fail(error, "write");
  doSendFile();
}

void HttpSession::finishWrite() {
  unlimitProgress();
  // Frees the file and the answer's text before the connection waits for its next request; the
  // room of the header stays for the next answer's.
  head_.clear();
  body_ = std::string();
  file_.reset();
  (this->*afterWrite_)();
}

void HttpSession::onSent() {
  if (!keepAlive_) return shutdownSend();
  doReadHeader();
}

void HttpSession::refuse(unsigned status) {
  unlimitProgress();
  startWrite(Response::Status(status), 11, false, false, &HttpSession::onRefusalSent);
}

void HttpSession::onRefusalSent() {
  shutdownSend();
  buffer_.clear();
  limitProgress(drainTime);
  doDrain();
}

void HttpSession::doDrain() {
  socket_.async_read_some(buffer_.prepare(drainChunk),
                          beast::bind_front_handler(&HttpSession::onDrain, shared_from_this()));
}

void HttpSession::onDrain(beast::error_code error, std::size_t) {
  // The end of the input, the drain deadline or a reset: the socket closes with this session.
  if (error) return;
  doDrain();
}

void HttpSession::shutdownSend() {
  beast::error_code error;
  socket_.shutdown(net::ip::tcp::socket::shutdown_send, error);
}

void HttpSession::limitProgress(std::chrono::steady_clock::duration limit) {
  deadline_ = std::chrono::steady_clock::now() + limit;
  if (!deadlineArmed_ || deadline_ < deadlineTimer_.expiry()) armDeadline();
}

void HttpSession::unlimitProgress() { deadline_ = std::chrono::steady_clock::time_point::max(); }

void HttpSession::armDeadline() {
  deadlineArmed_ = true;
  // Replaces a later wait, whose handler then sees the cancellation.
  deadlineTimer_.expires_at(deadline_);
  // Only a weak hold: an idle timer must not keep a finished connection (or one taken over) alive.
  deadlineTimer_.async_wait([weak = weak_from_this()](beast::error_code error) {
    if (std::shared_ptr<HttpSession> self = weak.lock()) self->onDeadline(error);
  });
}

void HttpSession::onDeadline(beast::error_code error) {
  if (error) return;  // replaced by an earlier wait
  deadlineArmed_ = false;
  if (deadline_ == std::chrono::steady_clock::time_point::max()) return;
  if (deadline_ > std::chrono::steady_clock::now()) return armDeadline();
  // The pending read or write ends with an error, and the connection with it.
  beast::error_code ignored;
  socket_.cancel(ignored);
}

}  // namespace http
