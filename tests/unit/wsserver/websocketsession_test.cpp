/*
 * Runs WebSocketSession over real loopback connections. The fixture's HTTP server hands each
 * upgraded connection to a new session, whose events land in an EventRecorder that tests read by
 * position: a Register, then text messages, then an Unregister when the connection ends. The far
 * end is a Dashboard, which is a Beast client, or a RawPeer, which handles the bytes itself. Tests
 * take the server side of the connection from the Register event and write through it. Session
 * options have to be set before connecting, because the upgrade handler passes them on at that
 * point.
 */
#include "wsserver/websocketsession.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket.hpp>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/http/server.hpp"
#include "platform/http/upgrade.hpp"
#include "realtime/writestarthold.hpp"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = net::ip::tcp;
using hub::HubEvent;
using hub::HubEventKind;

// Stands in for the hub: keeps every event and takes it at once, so reading goes on; or, while
// holding back, takes nothing until told to.
class EventRecorder {
 public:
  // Called from the server's threads while the test thread waits in At, so the members are shared
  // under the mutex.
  void Submit(hub::HubEvent event) {
    std::unique_lock lock(mutex_);
    if (holding_) {
      untaken_.push_back(event.taken);
    } else if (event.taken) {
      // The callback runs session code. Should that submit another event on this thread, a mutex
      // still held here would deadlock.
      lock.unlock();
      event.taken();
      lock.lock();
    }
    // Stored after the callback has returned, so unless events are held back, an event seen
    // through At has already been taken.
    events_.push_back(std::move(event));
    changed_.notify_all();
  }

  void HoldBack() {
    std::lock_guard lock(mutex_);
    holding_ = true;
  }

  // Takes what was held back, and every later event at once.
  void TakeHeld() {
    std::vector<std::function<void()>> untaken;
    {
      // The callbacks are moved out under the lock but run without it, for the same reason as in
      // Submit.
      std::lock_guard lock(mutex_);
      holding_ = false;
      untaken.swap(untaken_);
    }
    for (const auto& taken : untaken)
      if (taken) taken();
  }

  // The event at this position, once it has arrived.
  hub::HubEvent At(size_t index) {
    // Positions count over all connections of the test. Waiting ends with an exception after 20
    // seconds, so a missing event fails the test instead of hanging it. The event is returned as a
    // copy, since the vector may grow once the lock is gone.
    std::unique_lock lock(mutex_);
    bool arrived = changed_.wait_for(lock, std::chrono::seconds(20), [&] { return events_.size() > index; });
    if (!arrived) throw std::runtime_error("no hub event " + std::to_string(index));
    return events_[index];
  }

  size_t Count() {
    std::lock_guard lock(mutex_);
    return events_.size();
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<hub::HubEvent> events_;
  bool holding_ = false;
  std::vector<std::function<void()>> untaken_;
};

// The console log of the test, kept in memory.
class ConsoleCapture {
 public:
  // Becomes the default logger for as long as it lives. Captures can nest: the inner one puts the
  // outer one back when it goes.
  ConsoleCapture() : previous_(spdlog::default_logger()) {
    auto logger = std::make_shared<spdlog::logger>("capture", sink_);
    logger->set_level(spdlog::level::debug);
    spdlog::set_default_logger(logger);
  }
  ~ConsoleCapture() { spdlog::set_default_logger(previous_); }

  bool Contains(std::string_view text) const {
    for (const std::string& line : sink_->last_formatted())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  // Holds the last 256 lines, so earlier ones are lost to Contains. The sink locks itself, as
  // server threads log while the test reads.
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_ = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256);
  std::shared_ptr<spdlog::logger> previous_;
};

// A browser tab: a blocking WebSocket client.
class Dashboard {
 public:
  // A small receive buffer makes the server's writes stop part way more often.
  explicit Dashboard(unsigned short port, std::optional<int> receiveBuffer = std::nullopt) : ws_(context_) {
    ws_.next_layer().open(tcp::v4());
    // Set between open and connect, because TCP settles its window scaling while connecting.
    if (receiveBuffer) ws_.next_layer().set_option(net::socket_base::receive_buffer_size(*receiveBuffer));
    ws_.next_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    ws_.handshake("127.0.0.1", "/ws");
  }

  std::string Read() {
    beast::flat_buffer buffer;
    ws_.read(buffer);
    return beast::buffers_to_string(buffer.data());
  }

  // The error that ends reading, after any data frames.
  beast::error_code ReadUntilError() {
    beast::error_code error;
    beast::flat_buffer buffer;
    while (!error) ws_.read(buffer, error);
    return error;
  }

  websocket::stream<tcp::socket>& ws() { return ws_; }

 private:
  net::io_context context_;
  websocket::stream<tcp::socket> ws_;
};

// A peer speaking raw frames over its own socket, to control exactly what it answers and when it
// ends its side.
class RawPeer {
 public:
  explicit RawPeer(unsigned short port) : socket_(context_) {
    socket_.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    net::write(socket_, net::buffer(std::string(
                            "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
                            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")));
    // read_until may take in more than the header. Extra bytes would be frames that Read never
    // sees, so the constructor throws instead of letting later reads start in the wrong place.
    size_t headerEnd = net::read_until(socket_, net::dynamic_buffer(handshake_), "\r\n\r\n");
    if (handshake_.size() != headerEnd) throw std::runtime_error("frames arrived with the handshake");
  }

  const std::string& Handshake() const { return handshake_; }

  std::vector<unsigned char> Read(size_t bytes) {
    std::vector<unsigned char> data(bytes);
    net::read(socket_, net::buffer(data));
    return data;
  }

  // A client frame without payload bytes beyond `payload`, masked with a zero key.
  void Send(unsigned char opcode, std::vector<unsigned char> payload = {}) {
    // The first byte is the final-frame bit with the opcode, the second the mask bit with the
    // length. The length has seven bits there, so a payload may have at most 125 bytes. A two-byte
    // close starts 0x88 0x82.
    std::vector<unsigned char> frame{
        static_cast<unsigned char>(0x80 | opcode), static_cast<unsigned char>(0x80 | payload.size()), 0, 0, 0, 0};
    frame.insert(frame.end(), payload.begin(), payload.end());
    net::write(socket_, net::buffer(frame));
  }

  // How long until the server ends the connection (bytes still arriving are skipped), or
  // nothing when it is still open after `limit`.
  std::optional<std::chrono::milliseconds> TimeUntilEnded(std::chrono::milliseconds limit) {
    auto start = std::chrono::steady_clock::now();
    auto deadline = start + limit;
    pollfd watched{.fd = socket_.native_handle(), .events = POLLIN, .revents = 0};
    for (auto now = start; now < deadline; now = std::chrono::steady_clock::now()) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
      // The added millisecond makes up for rounding down, so the last fraction does not spin with
      // a zero timeout. A timeout or an interrupted call goes back to the deadline check.
      if (::poll(&watched, 1, static_cast<int>(left.count()) + 1) <= 0) continue;
      std::array<char, 4096> skipped{};
      // Zero is an orderly end and a negative result a reset; both count as ended.
      if (::recv(watched.fd, skipped.data(), skipped.size(), 0) <= 0) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      }
    }
    return std::nullopt;
  }

 private:
  net::io_context context_;
  tcp::socket socket_;
  std::string handshake_;
};

constexpr unsigned char closeOpcode = 0x8;
constexpr unsigned char pingOpcode = 0x9;
constexpr unsigned char pongOpcode = 0xA;

// Gives each test its own server, recorder and log capture. The upgrade handler keeps a pointer to
// the fixture, so the server must not outlive it; TearDown sees to that.
class WebSocketSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    http::ServerOptions options;
    options.host = "127.0.0.1";
    // The system picks a free port, which port() reads back after the start.
    options.port = "0";
    options.handlerThreads = 2;
    options.upgrade = [this](http::Request&, http::ConnectionHandover& handover) -> std::optional<http::Response> {
      http::TakenConnection taken = handover.Take();
      // Every session gets the same fixed identity, so tests tell connections apart by their
      // events or by the connection object.
      auto session = std::make_shared<wsserver::WebSocketSession>(
          std::move(taken.socket), hub::ConnectionIdentity{"digest", "user-1"},
          [this](hub::HubEvent event) { recorder_.Submit(std::move(event)); }, options_, std::move(taken.slot));
      // The session gets the request as well, because it answers the handshake itself.
      session->Start(std::move(taken.request));
      return std::nullopt;
    };
    server_ = std::make_unique<http::Server>(std::move(options), http::Router());
    ASSERT_EQ(server_->Start(), "");
  }

  void TearDown() override {
    server_->Stop();
    recorder_.Clear();  // the sessions go before the network context they belong to
    server_.reset();
  }

  unsigned short port() const { return server_->Port(); }

  // The server side of the connection, once the hub has been asked to register it.
  std::shared_ptr<hub::HubConnection> registered(size_t index = 0) {
    // The index is a position among all events, not a connection number: after one connection has
    // registered and ended, the next one's Register is at 2.
    hub::HubEvent event = recorder_.At(index);
    EXPECT_EQ(event.kind, hub::HubEventKind::Register);
    return event.conn;
  }

  wsserver::WebSocketOptions options_;
  ConsoleCapture console_;
  EventRecorder recorder_;
  std::unique_ptr<http::Server> server_;
};

TEST_F(WebSocketSessionTest, HandsTextFramesToTheHubInOrderAndSkipsBinaryOnes) {
  Dashboard dashboard(port());
  auto conn = registered();
  EXPECT_EQ(conn->Identity().sessionId, "digest");
  EXPECT_EQ(conn->Identity().userId, "user-1");

  dashboard.ws().text(true);
  dashboard.ws().write(net::buffer(std::string(R"({"Cmd":5})")));
  dashboard.ws().binary(true);
  // This frame leaves no event, which is why the text after it is expected at position 2.
  dashboard.ws().write(net::buffer(std::string("\x01\x02")));
  dashboard.ws().text(true);
  dashboard.ws().write(net::buffer(std::string("second")));
  // Far longer than one read takes.
  const std::string longMessage(70000, 'l');
  dashboard.ws().write(net::buffer(longMessage));

  hub::HubEvent first = recorder_.At(1);
  hub::HubEvent second = recorder_.At(2);
  EXPECT_EQ(recorder_.At(3).message, longMessage);
  EXPECT_EQ(first.kind, hub::HubEventKind::Message);
  EXPECT_EQ(first.message, R"({"Cmd":5})");
  EXPECT_EQ(second.kind, hub::HubEventKind::Message);
  EXPECT_EQ(second.message, "second");
  EXPECT_EQ(second.conn, conn);
  // Type 2 is the opcode of a binary frame, so the skipped frame still leaves a trace in the log.
  EXPECT_TRUE(console_.Contains("websocket message received of type 2"));
  EXPECT_FALSE(conn->Closed());
}

TEST_F(WebSocketSessionTest, AHubThatTakesNothingHoldsReadingBackAfterAFewMessages) {
  Dashboard dashboard(port());
  registered();
  // Held back only after the Register was taken, so that event does not count among the untaken
  // ones.
  recorder_.HoldBack();
  dashboard.ws().text(true);
  constexpr size_t sent = 40;
  // These frames are small enough to wait in the socket buffers, so the client's writes do not
  // block when the server stops reading.
  for (size_t i = 0; i < sent; ++i) dashboard.ws().write(net::buffer("m" + std::to_string(i)));

  recorder_.At(16);
  // Time for a further message to turn up if reading had not stopped.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(recorder_.Count(), 17u);  // the registration and 16 messages
  recorder_.TakeHeld();
  // Nothing was lost while reading paused: m0 is at position 1 and m39 at 40.
  for (size_t i = 0; i < sent; ++i) EXPECT_EQ(recorder_.At(1 + i).message, "m" + std::to_string(i));
}

TEST_F(WebSocketSessionTest, MessagesReadBeforeThePeerWentAreServedUntilTheHubTakesTheEnd) {
  Dashboard dashboard(port());
  auto conn = registered();
  recorder_.HoldBack();
  dashboard.ws().text(true);
  dashboard.ws().write(net::buffer(std::string("last words")));
  // Returns once the server has answered the close, so the session gets that far although the hub
  // has not yet taken the message.
  dashboard.ws().close(websocket::close_code::normal);

  EXPECT_EQ(recorder_.At(2).kind, hub::HubEventKind::Unregister);
  EXPECT_FALSE(conn->Closed());
  recorder_.TakeHeld();
  // Checked without waiting: the callbacks run by TakeHeld must have closed the connection before
  // they return.
  EXPECT_TRUE(conn->Closed());
}

TEST_F(WebSocketSessionTest, FramesQueuedUnderAWriteStartHoldGoOutOnceItIsReleased) {
  Dashboard dashboard(port());
  auto conn = registered();
  // Polling shows whether bytes have arrived without reading them, so the frames are still there
  // for Read.
  pollfd arrival{.fd = dashboard.ws().next_layer().native_handle(), .events = POLLIN, .revents = 0};
  {
    realtime::WriteStartHold hold;
    ASSERT_TRUE(conn->WriteText(std::make_shared<const realtime::EncodedMessage>("first")));
    ASSERT_TRUE(conn->WriteText(std::make_shared<const realtime::EncodedMessage>("second")));
    // A result of 0 means the 100 ms passed with nothing on the wire, although both writes were
    // accepted.
    EXPECT_EQ(::poll(&arrival, 1, 100), 0);
  }
  ASSERT_EQ(::poll(&arrival, 1, 5000), 1);
  EXPECT_EQ(dashboard.Read(), "first");
  EXPECT_EQ(dashboard.Read(), "second");
}

TEST_F(WebSocketSessionTest, SendsQueuedFramesInOrderThenTheCloseAndRefusesLaterWrites) {
  Dashboard dashboard(port());
  auto conn = registered();
  EXPECT_TRUE(conn->WriteText(std::make_shared<const realtime::EncodedMessage>("first")));
  EXPECT_TRUE(conn->WriteText(std::make_shared<const realtime::EncodedMessage>("second")));
  // The close queues behind the two frames, yet the connection counts as closed at once, and later
  // writes are refused while the earlier ones still go out.
  EXPECT_TRUE(conn->WriteClose(4002));
  EXPECT_TRUE(conn->Closed());
  EXPECT_FALSE(conn->WriteText(std::make_shared<const realtime::EncodedMessage>("late")));
  EXPECT_FALSE(conn->WriteClose(4002));
  EXPECT_TRUE(console_.Contains("Failed to write ws message, err: "));

  EXPECT_EQ(dashboard.Read(), "first");
  EXPECT_EQ(dashboard.Read(), "second");
  EXPECT_EQ(dashboard.ReadUntilError(), websocket::error::closed);
  EXPECT_EQ(dashboard.ws().reason().code, 4002);
  EXPECT_TRUE(dashboard.ws().reason().reason.empty());

  hub::HubEvent ended = recorder_.At(1);
  EXPECT_EQ(ended.kind, hub::HubEventKind::Unregister);
  EXPECT_EQ(ended.conn, conn);
}

TEST_F(WebSocketSessionTest, ACloseFrameCarriesOnlyTheTwoByteCode) {
  RawPeer peer(port());
  const std::string& response = peer.Handshake();
  ASSERT_EQ(response.substr(0, 12), "HTTP/1.1 101");
  EXPECT_EQ(response.find("Sec-WebSocket-Extensions"), std::string::npos);  // no compression
  EXPECT_EQ(response.find("Sec-WebSocket-Protocol"), std::string::npos);

  registered()->WriteClose(4002);
  // 0x88 is a final close frame and 0x02 its length, with no mask as it comes from a server;
  // 0x0FA2 is 4002.
  EXPECT_EQ(peer.Read(4), (std::vector<unsigned char>{0x88, 0x02, 0x0F, 0xA2}));
}

TEST_F(WebSocketSessionTest, TheServerEndsTheConnectionOnceItsCloseIsAnsweredOrAfterTheCloseTimeout) {
  using std::chrono::milliseconds;
  options_.closeTimeout = milliseconds(1000);
  struct Case {
    bool answered;
    milliseconds atLeast;
    milliseconds below;
  };
  // An answered close must end the connection well before the 1000 ms timeout. An unanswered one
  // must wait for it; the lower bound is 900 because the clock here starts only after the peer has
  // read the close.
  const Case cases[] = {{true, milliseconds(0), milliseconds(500)}, {false, milliseconds(900), milliseconds(3000)}};
  size_t next = 0;
  for (const Case& c : cases) {
    RawPeer peer(port());  // keeps its side of the connection open throughout
    registered(next)->WriteClose(4002);
    ASSERT_EQ(peer.Read(4), (std::vector<unsigned char>{0x88, 0x02, 0x0F, 0xA2}));
    if (c.answered) peer.Send(closeOpcode, {0x0F, 0xA2});

    std::optional<milliseconds> ended = peer.TimeUntilEnded(milliseconds(5000));
    ASSERT_TRUE(ended) << c.answered;
    EXPECT_GE(*ended, c.atLeast) << c.answered;
    EXPECT_LT(*ended, c.below) << c.answered;
    EXPECT_EQ(recorder_.At(next + 1).kind, hub::HubEventKind::Unregister);
    // Each round adds two events, a Register and an Unregister.
    next += 2;
  }
  EXPECT_FALSE(console_.Contains("Failed to write ws message"));  // a cut peer is routine
}

TEST_F(WebSocketSessionTest, APeerClosingFirstIsAnsweredAndCutAtOnce) {
  RawPeer peer(port());
  registered();
  // 0x03E8 is 1000, the normal close code, and the server sends the same code back.
  peer.Send(closeOpcode, {0x03, 0xE8});
  EXPECT_EQ(peer.Read(4), (std::vector<unsigned char>{0x88, 0x02, 0x03, 0xE8}));
  std::optional<std::chrono::milliseconds> ended = peer.TimeUntilEnded(std::chrono::milliseconds(5000));
  ASSERT_TRUE(ended);
  EXPECT_LT(*ended, std::chrono::milliseconds(500));
}

TEST_F(WebSocketSessionTest, ASilentPeerIsPingedAndDroppedOnceItStopsAnswering) {
  using std::chrono::milliseconds;
  options_.pingAfter = milliseconds(100);
  options_.idleLimit = milliseconds(400);
  RawPeer peer(port());
  auto conn = registered();

  // Answering every ping keeps it through several idle limits.
  auto start = std::chrono::steady_clock::now();
  int pings = 0;
  // Three times the idle limit of 400 ms. A ping about every 100 ms would make some twelve, so
  // asking for five leaves room for a slow machine.
  while (std::chrono::steady_clock::now() - start < milliseconds(1200)) {
    ASSERT_EQ(peer.Read(2), (std::vector<unsigned char>{0x80 | pingOpcode, 0x00}));
    peer.Send(pongOpcode);
    ++pings;
  }
  EXPECT_GE(pings, 5);
  EXPECT_FALSE(conn->Closed());
  // Still just the Register: pongs are not passed to the hub.
  EXPECT_EQ(recorder_.Count(), 1u);

  // Then it stops: the last ping goes unanswered, and the connection ends as any other.
  ASSERT_EQ(peer.Read(2), (std::vector<unsigned char>{0x80 | pingOpcode, 0x00}));
  // The last pong came about 100 ms before this ping, so some 300 ms of the idle limit are left;
  // 700 allows for delays.
  std::optional<milliseconds> ended = peer.TimeUntilEnded(milliseconds(3000));
  ASSERT_TRUE(ended);
  EXPECT_LT(*ended, milliseconds(700));
  EXPECT_EQ(recorder_.At(1).kind, hub::HubEventKind::Unregister);
  EXPECT_TRUE(console_.Contains("Dropped a ws connection that sent nothing for 400 ms"));
}

TEST_F(WebSocketSessionTest, MessagesCountAsSignsOfLife) {
  using std::chrono::milliseconds;
  options_.pingAfter = milliseconds(300);
  options_.idleLimit = milliseconds(600);
  Dashboard dashboard(port());
  registered();
  dashboard.ws().text(true);
  // Ten messages 100 ms apart take a second, longer than the idle limit of 600 ms. The client
  // never reads here, so it could not answer a ping, and the messages alone have to keep the
  // connection.
  for (int i = 0; i < 10; ++i) {
    std::this_thread::sleep_for(milliseconds(100));
    dashboard.ws().write(net::buffer(std::string("tick")));
  }
  EXPECT_EQ(recorder_.At(10).kind, hub::HubEventKind::Message);
  EXPECT_FALSE(console_.Contains("Dropped a ws connection"));
}

TEST_F(WebSocketSessionTest, AnswersTheDashboardsCloseWithItsCodeAndLogsAllButGoingAway) {
  struct Case {
    uint16_t code;
    bool logged;
  };
  const Case cases[] = {{1000, true}, {1001, false}, {4123, true}};
  size_t next = 0;
  for (const Case& c : cases) {
    // A fresh capture for each case, so a line logged for an earlier code cannot be mistaken for
    // this one's.
    ConsoleCapture console;
    Dashboard dashboard(port());
    registered(next);
    dashboard.ws().close(websocket::close_reason(c.code));
    EXPECT_EQ(dashboard.ws().reason().code, c.code);
    // Waits for the session to end before the log is searched; a line missing earlier would prove
    // little.
    EXPECT_EQ(recorder_.At(next + 1).kind, hub::HubEventKind::Unregister);
    EXPECT_EQ(console.Contains("Read err: "), c.logged) << c.code;
    next += 2;
  }
}

TEST_F(WebSocketSessionTest, AMessageOverTheLimitClosesWith1009) {
  Dashboard atLimit(port());
  registered(0);
  // Exactly the limit is still accepted; one byte more, below, is not. Beast sends text by
  // default, so this reaches the hub as a message.
  atLimit.ws().write(net::buffer(std::string(options_.maxReceivedMessageBytes, 'a')));
  hub::HubEvent accepted = recorder_.At(1);
  EXPECT_EQ(accepted.kind, hub::HubEventKind::Message);
  EXPECT_EQ(accepted.message.size(), options_.maxReceivedMessageBytes);

  Dashboard overLimit(port());
  // The first connection's Register and Message take positions 0 and 1.
  registered(2);
  beast::error_code error;
  // The server may close while the message is still being sent, so a write error is tolerated
  // here; the close code is what counts.
  overLimit.ws().write(net::buffer(std::string(options_.maxReceivedMessageBytes + 1, 'a')), error);
  EXPECT_EQ(overLimit.ReadUntilError(), websocket::error::closed);
  EXPECT_EQ(overLimit.ws().reason().code, websocket::close_code::too_big);
  EXPECT_EQ(recorder_.At(3).kind, hub::HubEventKind::Unregister);

  // The other connection goes on.
  auto conn = recorder_.At(0).conn;
  EXPECT_TRUE(conn->WriteText(std::make_shared<const realtime::EncodedMessage>("still here")));
  EXPECT_EQ(atLimit.Read(), "still here");
}

TEST_F(WebSocketSessionTest, ADashboardThatStopsReadingIsDroppedOnceItsBacklogPassesTheCap) {
  Dashboard stalled(port());
  auto conn = registered();
  // One frame of 1 MiB is queued again and again. The client reads nothing, so once the socket
  // buffers are full, the rest piles up in the session.
  auto frame = std::make_shared<const realtime::EncodedMessage>(std::string(1024 * 1024, 'x'));
  size_t accepted = 0;
  while (accepted < 256 && conn->WriteText(frame)) ++accepted;

  // At least a cap's worth of whole frames must get in before the refusal. The 256 in the loop
  // only stops the test from running on if no refusal came.
  EXPECT_GE(accepted, options_.maxUnsentBytes / frame->Text().size());
  EXPECT_LT(accepted, 256u);
  EXPECT_TRUE(conn->Closed());
  EXPECT_TRUE(console_.Contains("Failed to write ws message, err: "));
  EXPECT_EQ(recorder_.At(1).kind, hub::HubEventKind::Unregister);
}

TEST_F(WebSocketSessionTest, TheFrameBeingWrittenDoesNotCountAgainstTheCap) {
  RawPeer slowReader(port());
  auto conn = registered();
  // With frames of three quarters of the cap, one waiting frame fits, and two make one and a half
  // times the cap.
  auto frame = std::make_shared<const realtime::EncodedMessage>(std::string(options_.maxUnsentBytes * 3 / 4, 'z'));
  ASSERT_TRUE(conn->WriteText(frame));
  slowReader.Read(1);  // the first frame has started
  // Together the two pass the cap, but only the second one waits.
  EXPECT_TRUE(conn->WriteText(frame));
  EXPECT_FALSE(conn->Closed());
  // A third waiting one would pass it.
  EXPECT_FALSE(conn->WriteText(frame));
  EXPECT_TRUE(conn->Closed());
}

TEST_F(WebSocketSessionTest, OneFrameLargerThanTheCapStillReachesADashboardThatReads) {
  Dashboard dashboard(port());
  auto conn = registered();
  auto large = std::make_shared<const realtime::EncodedMessage>(std::string(options_.maxUnsentBytes + 1, 'y'));
  ASSERT_TRUE(conn->WriteText(large));
  // Zero lifts the client's own limit on message size, which could otherwise refuse the frame
  // before the server's behaviour shows.
  dashboard.ws().read_message_max(0);
  EXPECT_EQ(dashboard.Read().size(), large->Text().size());
}

TEST_F(WebSocketSessionTest, AFrameQueuedRightBehindALargeOneThatHasNotStartedIsNoBacklog) {
  Dashboard dashboard(port());
  auto conn = registered();
  auto large = std::make_shared<const realtime::EncodedMessage>(std::string(options_.maxUnsentBytes + 1, 'y'));
  ASSERT_TRUE(conn->WriteText(large));
  // Queued at once, most likely before a network thread has begun to write the large one.
  EXPECT_TRUE(conn->WriteText(std::make_shared<const realtime::EncodedMessage>("right behind")));
  dashboard.ws().read_message_max(0);
  EXPECT_EQ(dashboard.Read().size(), large->Text().size());
  EXPECT_EQ(dashboard.Read(), "right behind");
}

TEST_F(WebSocketSessionTest, FramesFromSeveralThreadsArriveWholeAndInEachThreadsOrder) {
  Dashboard dashboard(port());
  auto conn = registered();
  constexpr int writers = 4;
  constexpr int framesEach = 400;
  // Lengths on both sides of each header form, and now and then one larger than a batch.
  const size_t lengths[] = {3, 125, 126, 127, 900};
  // These threads join when the vector goes, before the connection and the dashboard they use.
  std::vector<std::jthread> threads;
  for (int writer = 0; writer < writers; ++writer) {
    threads.emplace_back([&, writer] {
      for (int i = 0; i < framesEach; ++i) {
        // Each text starts with writer and sequence number, such as 2:57:, and is padded with
        // dots.
        std::string text = std::to_string(writer) + ":" + std::to_string(i) + ":";
        // Every fiftieth frame is 65535 or 65585 bytes long, on either side of the step to the
        // longest header form.
        size_t length = i % 50 == 0 ? 65535 + i % 100 : lengths[i % 5];
        // A length of 3 is shorter than any prefix, so the larger value is used and the prefix is
        // never cut.
        text.resize(std::max(length, text.size()), '.');
        ASSERT_TRUE(conn->WriteText(std::make_shared<const realtime::EncodedMessage>(std::move(text))));
      }
    });
  }
  std::array<int, writers> next{};
  for (int received = 0; received < writers * framesEach; ++received) {
    std::string text = dashboard.Read();
    // stoi stops at the first colon and so gives the writer.
    int writer = std::stoi(text);
    // The first colon is at position 1 as long as the writer has one digit, so a search from 2
    // finds the second. Frames of different writers may mix, but each writer's numbers must rise
    // by one.
    ASSERT_EQ(text.substr(0, text.find(':', 2) + 1), std::to_string(writer) + ":" + std::to_string(next[writer]) + ":");
    ++next[writer];
  }
  EXPECT_FALSE(conn->Closed());
}

TEST_F(WebSocketSessionTest, PongsGoOutBetweenWholeDataFrames) {
  Dashboard dashboard(port(), 4096);
  auto conn = registered();
  int pongs = 0;
  // The callback runs inside Read on this thread, so the counter needs no lock.
  dashboard.ws().control_callback([&](websocket::frame_type kind, beast::string_view) {
    if (kind == websocket::frame_type::pong) ++pongs;
  });
  constexpr int frames = 2000;
  std::jthread writer([&] {
    auto text = std::make_shared<const realtime::EncodedMessage>(std::string(3000, 'd'));
    for (int i = 0; i < frames; ++i) ASSERT_TRUE(conn->WriteText(text));
  });
  // The dashboard's parser fails on any byte of a pong inside a data frame.
  for (int i = 0; i < frames; ++i) {
    // One ping for every fourth frame, 500 in all, while the other thread keeps the server
    // writing.
    if (i % 4 == 0) dashboard.ws().ping({});
    EXPECT_EQ(dashboard.Read().size(), 3000u);
  }
  // Each pong waits for the data being written when its ping came in; more frames let the rest out.
  for (int tick = 0; tick < 1000 && pongs < frames / 4; ++tick) {
    // The client handles a pong only while reading, and Read returns only on a data frame, so each
    // tick gives it one to wait for.
    ASSERT_TRUE(conn->WriteText(std::make_shared<const realtime::EncodedMessage>("tick")));
    EXPECT_EQ(dashboard.Read(), "tick");
  }
  // Exactly one pong for each ping, none lost or doubled.
  EXPECT_EQ(pongs, frames / 4);
}

}  // namespace
