/*
 * Opens one WebSocket connection, reads it until it ends and sorts the incoming frames by their
 * first bytes, reporting setup progress and arrivals to the shared Tally. open() has to finish
 * before receive() or send() is used, since both need the completed handshake. send() posts to the
 * socket's executor, so the outgoing queue is touched there alone and needs no lock.
 */
#include "dashboard.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/websocket.hpp>

#include <charconv>
#include <chrono>

namespace loadclient {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

// The comma after the number matters: without it the prefix for command 1 would also match a frame
// of command 16.
constexpr std::string_view kInit = R"({"Cmd":1,)";
constexpr std::string_view kConnectedUsers = R"({"Cmd":2,)";
constexpr std::string_view kTaskLocked = R"({"Cmd":16,)";
constexpr std::string_view kTaskLocking = R"({"Cmd":5,)";  // what a peer echoes
constexpr std::string_view kRemember = R"("rememberId":"bench-)";
constexpr std::string_view kUsersCount = R"("WebSocketUsersCount":)";

// The number right after key in text, or -1.
int number_after(std::string_view text, std::string_view key) {
  const auto at = text.find(key);
  if (at == std::string_view::npos) return -1;
  int value = -1;
  const char* start = text.data() + at + key.size();
  // from_chars stops at the first character that is no digit and leaves value alone when there is
  // no number: bench-17 gives 17, bench-x gives -1, which Tally::record() ignores.
  std::from_chars(start, text.data() + text.size(), value);
  return value;
}

}  // namespace

Dashboard::Dashboard(asio::io_context& context, const Options& options, Tally& tally, std::string target,
                     bool keep_init)
    : options_(options), tally_(tally), target_(std::move(target)), keep_init_(keep_init), socket_(context) {
  socket_.read_message_max(1ull << 30);  // a server's initial state can be tens of MB
  socket_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
}

asio::awaitable<void> Dashboard::open() {
  auto& tcp = beast::get_lowest_layer(socket_);
  tcp.expires_after(std::chrono::seconds(60));
  co_await tcp.async_connect({asio::ip::make_address(options_.endpoint.host), options_.endpoint.port},
                             asio::use_awaitable);
  tcp.socket().set_option(asio::ip::tcp::no_delay(true));
  tcp.expires_never();  // the WebSocket stream's own timeouts take over
  co_await socket_.async_handshake(options_.endpoint.host + ":" + std::to_string(options_.endpoint.port), target_,
                                   asio::use_awaitable);
  socket_.text(true);
  // From a peer, scan() takes nothing but echoed messages, so both setup steps are counted here;
  // otherwise the client's waits for them would time out.
  if (options_.peer) {
    initialised_ = registered_ = true;
    tally_.initialised.fetch_add(1);
    tally_.registered.fetch_add(1);
  }
}

asio::awaitable<void> Dashboard::receive() {
  for (;;) {
    co_await socket_.async_read(buffer_, asio::use_awaitable);
    // Taken before scanning, so that the client's own work on the frame is not part of the delay.
    const auto arrived = now_ns();
    scan({static_cast<const char*>(buffer_.cdata().data()), buffer_.size()}, arrived);
    buffer_.consume(buffer_.size());
  }
}

void Dashboard::scan(std::string_view frame, std::int64_t arrived_ns) {
  if (frame.starts_with(options_.peer ? kTaskLocking : kTaskLocked)) {
    tally_.record(number_after(frame, kRemember), arrived_ns);
  } else if (options_.peer) {
    return;
  } else if (frame.starts_with(kConnectedUsers)) {
    if (!registered_ && number_after(frame, kUsersCount) >= tally_.dashboards) {
      registered_ = true;
      tally_.registered.fetch_add(1);
    }
  } else if (frame.starts_with(kInit) && !initialised_) {
    initialised_ = true;
    // Stored before the counter goes up, because the main thread reads the text as soon as it sees
    // the counter.
    if (keep_init_) init_text_ = frame;
    tally_.initialised.fetch_add(1);
  }
}

void Dashboard::send(std::string text) {
  asio::post(socket_.get_executor(), [this, text = std::move(text)]() mutable {
    outbox_.push_back(std::move(text));
    // Beast allows one write at a time. A queue of one means none is running; otherwise the
    // completion handler gets to this text in its turn.
    if (outbox_.size() == 1) write_next();
  });
}

void Dashboard::write_next() {
  socket_.async_write(asio::buffer(outbox_.front()), [this](beast::error_code error, std::size_t) {
    if (error) {
      tally_.fail("sending failed: " + error.message());
      return;
    }
    // The write only refers to the text's bytes, so the text stays in the queue until the write is
    // done.
    outbox_.pop_front();
    if (!outbox_.empty()) write_next();
  });
}

}  // namespace loadclient
