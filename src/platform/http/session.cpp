#include "platform/http/session.hpp"

#include "platform/http/cors.hpp"
#include "platform/http/openfile.hpp"

#include <spdlog/spdlog.h>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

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

bhttp::response<ResponseBody> toMessage(Response response, unsigned version, bool headOnly, bool keepAlive) {
  AllowAnyOrigin(response);
  bhttp::response<ResponseBody> message;
  message.version(version);
  message.result(response.status);
  if (std::string_view reason = ReasonPhrase(response.status); !reason.empty()) message.reason(reason);
  for (auto& [name, value] : response.headers) message.insert(name, value);
  if (!bodyForbidden(response.status)) {
    message.body() = {std::move(response.body), std::move(response.file)};
    message.content_length(ResponseBody::size(message.body()));
    // HEAD keeps the Content-Length of the body it does not get.
    if (headOnly) message.body() = {};
  }
  message.keep_alive(keepAlive);
  return message;
}

}  // namespace

HttpSession::HttpSession(net::ip::tcp::socket&& socket, const Responder& responder, net::thread_pool& pool,
                         std::chrono::milliseconds writeTimeout, ConnectionSlot slot)
    : stream_(std::move(socket)),
      responder_(responder),
      pool_(pool),
      writeTimeout_(writeTimeout),
      slot_(std::move(slot)) {
  beast::error_code error;
  net::ip::tcp::endpoint remote = stream_.socket().remote_endpoint(error);
  if (error) return;
  net::ip::address address = remote.address();
  // A dual-stack listener sees IPv4 clients as "::ffff:a.b.c.d"; they are known by the IPv4 form.
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    address = net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
  }
  remoteAddress_ = address.to_string();
}

void HttpSession::Start() {
  net::dispatch(stream_.get_executor(), beast::bind_front_handler(&HttpSession::doReadHeader, shared_from_this()));
}

void HttpSession::doReadHeader() {
  parser_.emplace();
  parser_->header_limit(headerLimit);
  parser_->body_limit(bodyLimit);
  stream_.expires_after(slot_ ? readTimeout : overCapReadTimeout);
  bhttp::async_read_header(stream_, buffer_, *parser_,
                           beast::bind_front_handler(&HttpSession::onReadHeader, shared_from_this()));
}

void HttpSession::onReadHeader(beast::error_code error, std::size_t) {
  if (error) return onReadFailed(error);
  if (!slot_) return refuse(503);
  if (parser_->is_done()) return dispatchToPool();
  const auto& header = parser_->get();
  if (header.version() >= 11 && beast::iequals(header[bhttp::field::expect], "100-continue")) {
    net::async_write(stream_, net::buffer(continueLine),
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
  stream_.expires_after(readTimeout);
  bhttp::async_read(stream_, buffer_, *parser_,
                    beast::bind_front_handler(&HttpSession::onReadBody, shared_from_this()));
}

void HttpSession::onReadBody(beast::error_code error, std::size_t) {
  if (error) return onReadFailed(error);
  dispatchToPool();
}

void HttpSession::onReadFailed(beast::error_code error) {
  if (error == bhttp::error::body_limit) return refuse(413);
  if (error == bhttp::error::header_limit) return refuse(431);
  if (isHttpParseError(error) && error != bhttp::error::end_of_stream && error != bhttp::error::partial_message) {
    return refuse(400);
  }
  fail(error, "read");
}

void HttpSession::dispatchToPool() {
  auto received = std::chrono::steady_clock::now();
  // No timeout while the handler runs; the write starts without one as well.
  stream_.expires_never();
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

  net::post(pool_, [self = shared_from_this(), request = std::move(request), received, headOnly, keepAlive,
                    version]() mutable {
    // The connection waits for this answer, so nothing else touches the stream or the parser now.
    ConnectionHandover handover(self->stream_, *self->parser_, self->slot_);
    std::optional<Response> response = self->responder_.Respond(request, handover, received);
    if (!response) return;  // taken over, or to be closed
    net::post(self->stream_.get_executor(),
              [self, response = std::move(*response), headOnly, keepAlive, version]() mutable {
                self->startWrite(toMessage(std::move(response), version, headOnly, keepAlive), &HttpSession::onSent);
              });
  });
}

void HttpSession::startWrite(bhttp::response<ResponseBody> message, void (HttpSession::*then)()) {
  serializer_.reset();
  keepAlive_ = message.keep_alive();
  response_ = std::move(message);
  serializer_.emplace(response_);
  afterWrite_ = then;
  doWritePiece();
}

void HttpSession::doWritePiece() {
  // The limit is on progress, not on the whole answer: a slow reader of a large file keeps going.
  stream_.expires_after(writeTimeout_);
  bhttp::async_write_some(stream_, *serializer_,
                          beast::bind_front_handler(&HttpSession::onWrotePiece, shared_from_this()));
}

void HttpSession::onWrotePiece(beast::error_code error, std::size_t) {
  if (error) return fail(error, "write");
  if (!serializer_->is_done()) return doWritePiece();
  stream_.expires_never();
  // Frees the file and the answer's text before the connection waits for its next request.
  serializer_.reset();
  response_ = {};
  (this->*afterWrite_)();
}

void HttpSession::onSent() {
  if (!keepAlive_) return shutdownSend();
  doReadHeader();
}

void HttpSession::refuse(unsigned status) {
  stream_.expires_never();
  startWrite(toMessage(Response::Status(status), 11, false, false), &HttpSession::onRefusalSent);
}

void HttpSession::onRefusalSent() {
  shutdownSend();
  buffer_.clear();
  stream_.expires_after(drainTime);
  doDrain();
}

void HttpSession::doDrain() {
  stream_.async_read_some(buffer_.prepare(drainChunk),
                          beast::bind_front_handler(&HttpSession::onDrain, shared_from_this()));
}

void HttpSession::onDrain(beast::error_code error, std::size_t) {
  // The end of the input, the drain deadline or a reset: the socket closes with this session.
  if (error) return;
  doDrain();
}

void HttpSession::shutdownSend() {
  beast::error_code error;
  stream_.socket().shutdown(net::ip::tcp::socket::shutdown_send, error);
}

}  // namespace http
