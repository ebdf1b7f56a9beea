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

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/http/server.hpp"
#include "platform/http/upgrade.hpp"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = net::ip::tcp;
using hub::HubEvent;
using hub::HubEventKind;

// Stands in for the hub: keeps every event and takes it at once, so reading goes on.
class EventRecorder {
 public:
  void Submit(hub::HubEvent event) {
    if (event.taken) event.taken();
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    changed_.notify_all();
  }

  // The event at this position, once it has arrived.
  hub::HubEvent At(size_t index) {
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
};

// The console log of the test, kept in memory.
class ConsoleCapture {
 public:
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
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_ = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256);
  std::shared_ptr<spdlog::logger> previous_;
};

// A browser tab: a blocking WebSocket client.
class Dashboard {
 public:
  explicit Dashboard(unsigned short port) : ws_(context_) {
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

class WebSocketSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    http::ServerOptions options;
    options.host = "127.0.0.1";
    options.port = "0";
    options.handlerThreads = 2;
    options.upgrade = [this](http::Request&, http::ConnectionHandover& handover) -> std::optional<http::Response> {
      http::TakenConnection taken = handover.Take();
      auto session = std::make_shared<wsserver::WebSocketSession>(
          std::move(taken.socket), hub::ConnectionIdentity{"digest", "user-1"},
          [this](hub::HubEvent event) { recorder_.Submit(std::move(event)); });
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
    hub::HubEvent event = recorder_.At(index);
    EXPECT_EQ(event.kind, hub::HubEventKind::Register);
    return event.conn;
  }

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
  dashboard.ws().write(net::buffer(std::string("\x01\x02")));
  dashboard.ws().text(true);
  dashboard.ws().write(net::buffer(std::string("second")));

  hub::HubEvent first = recorder_.At(1);
  hub::HubEvent second = recorder_.At(2);
  EXPECT_EQ(first.kind, hub::HubEventKind::Message);
  EXPECT_EQ(first.message, R"({"Cmd":5})");
  EXPECT_EQ(second.kind, hub::HubEventKind::Message);
  EXPECT_EQ(second.message, "second");
  EXPECT_EQ(second.conn, conn);
  EXPECT_TRUE(console_.Contains("websocket message received of type 2"));
  EXPECT_FALSE(conn->Closed());
}

TEST_F(WebSocketSessionTest, SendsQueuedFramesInOrderThenTheCloseAndRefusesLaterWrites) {
  Dashboard dashboard(port());
  auto conn = registered();
  EXPECT_TRUE(conn->WriteText(std::make_shared<const std::string>("first")));
  EXPECT_TRUE(conn->WriteText(std::make_shared<const std::string>("second")));
  EXPECT_TRUE(conn->WriteClose(4002));
  EXPECT_TRUE(conn->Closed());
  EXPECT_FALSE(conn->WriteText(std::make_shared<const std::string>("late")));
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
  net::io_context context;
  tcp::socket socket(context);
  socket.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port()));
  net::write(socket, net::buffer(std::string(
                         "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
                         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")));
  std::string response;
  size_t headerEnd = net::read_until(socket, net::dynamic_buffer(response), "\r\n\r\n");
  ASSERT_EQ(response.substr(0, 12), "HTTP/1.1 101");
  EXPECT_EQ(response.find("Sec-WebSocket-Extensions"), std::string::npos);  // no compression
  EXPECT_EQ(response.find("Sec-WebSocket-Protocol"), std::string::npos);
  ASSERT_EQ(response.size(), headerEnd);

  registered()->WriteClose(4002);
  std::array<unsigned char, 4> frame{};
  net::read(socket, net::buffer(frame));
  EXPECT_EQ(frame, (std::array<unsigned char, 4>{0x88, 0x02, 0x0F, 0xA2}));
}

TEST_F(WebSocketSessionTest, AnswersTheDashboardsCloseWithItsCodeAndLogsAllButGoingAway) {
  struct Case {
    uint16_t code;
    bool logged;
  };
  const Case cases[] = {{1000, true}, {1001, false}, {4123, true}};
  size_t next = 0;
  for (const Case& c : cases) {
    ConsoleCapture console;
    Dashboard dashboard(port());
    registered(next);
    dashboard.ws().close(websocket::close_reason(c.code));
    EXPECT_EQ(dashboard.ws().reason().code, c.code);
    EXPECT_EQ(recorder_.At(next + 1).kind, hub::HubEventKind::Unregister);
    EXPECT_EQ(console.Contains("Read err: "), c.logged) << c.code;
    next += 2;
  }
}

TEST_F(WebSocketSessionTest, AMessageOverTheLimitClosesWith1009) {
  Dashboard atLimit(port());
  registered(0);
  atLimit.ws().write(net::buffer(std::string(wsserver::MaxReceivedMessageBytes, 'a')));
  hub::HubEvent accepted = recorder_.At(1);
  EXPECT_EQ(accepted.kind, hub::HubEventKind::Message);
  EXPECT_EQ(accepted.message.size(), wsserver::MaxReceivedMessageBytes);

  Dashboard overLimit(port());
  registered(2);
  beast::error_code error;
  overLimit.ws().write(net::buffer(std::string(wsserver::MaxReceivedMessageBytes + 1, 'a')), error);
  EXPECT_EQ(overLimit.ReadUntilError(), websocket::error::closed);
  EXPECT_EQ(overLimit.ws().reason().code, websocket::close_code::too_big);
  EXPECT_EQ(recorder_.At(3).kind, hub::HubEventKind::Unregister);

  // The other connection goes on.
  auto conn = recorder_.At(0).conn;
  EXPECT_TRUE(conn->WriteText(std::make_shared<const std::string>("still here")));
  EXPECT_EQ(atLimit.Read(), "still here");
}

TEST_F(WebSocketSessionTest, ADashboardThatStopsReadingIsDroppedOnceItsBacklogPassesTheCap) {
  Dashboard stalled(port());
  auto conn = registered();
  auto frame = std::make_shared<const std::string>(1024 * 1024, 'x');
  size_t accepted = 0;
  while (accepted < 256 && conn->WriteText(frame)) ++accepted;

  EXPECT_GE(accepted, wsserver::MaxUnsentBytes / frame->size());
  EXPECT_LT(accepted, 256u);
  EXPECT_TRUE(conn->Closed());
  EXPECT_TRUE(console_.Contains("Failed to write ws message, err: "));
  EXPECT_EQ(recorder_.At(1).kind, hub::HubEventKind::Unregister);
}

TEST_F(WebSocketSessionTest, OneFrameLargerThanTheCapStillReachesADashboardThatReads) {
  Dashboard dashboard(port());
  auto conn = registered();
  auto large = std::make_shared<const std::string>(wsserver::MaxUnsentBytes + 1, 'y');
  ASSERT_TRUE(conn->WriteText(large));
  dashboard.ws().read_message_max(0);
  EXPECT_EQ(dashboard.Read().size(), large->size());
}

}  // namespace
