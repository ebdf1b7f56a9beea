/*
 * Runs the whole HTTP server on a loopback port and talks to it over real sockets. A blocking
 * client sends requests and reads answers, while routes, upgrades and public files are served on
 * the server's own threads; state shared with those threads is therefore atomic or under a mutex.
 * The tests cover the life of a connection, body limits, CORS headers, error answers, files and
 * ranges, slow readers and the connection cap. Many of them send another request on the same
 * connection, because a wrongly framed answer shows up in the next one.
 */
#include "platform/http/server.hpp"

#include "platform/http/upgrade.hpp"

#include <gtest/gtest.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace {

namespace net = boost::asio;
namespace bhttp = boost::beast::http;
namespace fs = std::filesystem;
using tcp = net::ip::tcp;

using ClientResponse = bhttp::response<bhttp::string_body>;

// A blocking client connection to the server under test.
class Client {
 public:
  // A failed connect throws and so fails the test that wanted the client.
  explicit Client(unsigned short port) : socket_(context_) {
    socket_.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
  }

  ClientResponse Send(bhttp::request<bhttp::string_body> request) {
    request.version(11);
    if (request[bhttp::field::host].empty()) request.set(bhttp::field::host, "127.0.0.1");
    // Sets the length fields from the body, so the body has to be complete before this point.
    request.prepare_payload();
    bhttp::write(socket_, request);
    // An answer to HEAD announces a length but carries no body. The parser has to know this, or it
    // would wait for bytes that do not come.
    return Read(request.method() == bhttp::verb::head);
  }

  // Each answer gets a new parser, but the buffer lives as long as the client: a read may take in
  // bytes beyond the current answer, and the next call starts with them.
  ClientResponse Read(bool headOnly = false) {
    bhttp::response_parser<bhttp::string_body> parser;
    // Beast's default limit for a response body is 8 MiB, too little for the 16 MiB text and the
    // 48 MiB file used below.
    parser.body_limit(64 * 1024 * 1024);
    parser.skip(headOnly);
    bhttp::read(socket_, buffer_, parser);
    return parser.release();
  }

  void WriteRaw(std::string_view bytes) { net::write(socket_, net::buffer(bytes)); }

  // Everything the server sends until it closes the connection.
  std::string ReadToEnd() {
    // Starts with what an earlier Read took from the socket but did not use.
    std::string all(static_cast<const char*>(buffer_.data().data()), buffer_.size());
    boost::system::error_code error;
    std::array<char, 4096> chunk;
    for (;;) {
      size_t n = socket_.read_some(net::buffer(chunk), error);
      // An orderly end and a reset connection both count as the end, and what arrived before is
      // kept. If the server leaves the connection open, this blocks.
      if (error) return all;
      all.append(chunk.data(), n);
    }
  }

 private:
  net::io_context context_;
  tcp::socket socket_;
  boost::beast::flat_buffer buffer_;
};

bhttp::request<bhttp::string_body> request(bhttp::verb method, std::string target, std::string body = {}) {
  bhttp::request<bhttp::string_body> r{method, target, 11};
  r.body() = std::move(body);
  return r;
}

// Far more than the socket buffers take at once, with a pattern that shows a lost or repeated piece.
std::string largeText() {
  std::string text;
  for (int i = 0; text.size() < 16 * 1024 * 1024; ++i) text += std::to_string(i) + ",";
  return text;
}

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("stepdeck-server-" + std::to_string(::getpid()));
    fs::create_directories(folder_ / "sounds");
    std::ofstream(folder_ / "hello.txt") << "hello file";
    std::ofstream(folder_ / "secret.txt") << "secret";
    fs::create_directories(folder_ / "public");

    http::Router router;
    router.Add("POST", "/v1/echo/", {}, [this](http::Request& r) {
      // Counts the runs of this handler, so a test can tell that a refused request did not get
      // this far. Handlers run on the server's threads, hence the atomic.
      ++handled_;
      return http::Response::Text(200, r.method + " " + r.path + " " + r.body);
    });
    router.Add("GET", "/v1/user/:id", {}, [](http::Request& r) {
      return http::Response::Json(200, "{\"id\":\"" + r.params.at("id") + "\",\"from\":\"" + r.remoteAddress + "\"}");
    });
    router.Add("GET", "/v1/large", {}, [](http::Request&) { return http::Response::Text(200, largeText()); });
    // Both routes below just throw. An http::Error brings its own status, while the other
    // exception carries a text alone.
    router.Add("GET", "/v1/refused", {},
               [](http::Request&) -> http::Response { throw http::Error(422, "the input was refused"); });
    router.Add("GET", "/v1/broken", {},
               [](http::Request&) -> http::Response { throw std::runtime_error("something broke"); });

    http::ServerOptions options;
    options.host = "127.0.0.1";
    options.port = "0";
    options.publicFolder = (folder_ / "public").string() + "/";
    options.handlerThreads = 4;
    // The handler has two ways out. Returning a response leaves the connection with the server,
    // which sends it and goes on; after Take the socket belongs to the handler, which answers by
    // itself and returns nothing.
    options.upgrade = [](http::Request& r, http::ConnectionHandover& handover) -> std::optional<http::Response> {
      if (r.Query("auth") != "token") return http::Response::Status(401);
      // Stands in for a WebSocket accept: answer on the taken socket and keep it open.
      http::TakenConnection taken = handover.Take();
      std::string answer = "taken " + std::string(taken.request.target()) + "\n";
      net::write(taken.socket, net::buffer(answer));
      // Ends the sending side, which is the end that the client's ReadToEnd waits for.
      taken.socket.shutdown(tcp::socket::shutdown_send);
      return std::nullopt;
    };
    std::ofstream(folder_ / "public" / "index.html") << "<p>index</p>";
    fs::create_symlink(folder_ / "secret.txt", folder_ / "public" / "leak.txt");
    server_ = std::make_unique<http::Server>(std::move(options), std::move(router));
    // A failed assertion in SetUp keeps the test body from running, so no test talks to a server
    // that did not start.
    ASSERT_EQ(server_->Start(), "");
    port_ = server_->Port();
    ASSERT_NE(port_, 0);
  }

  void TearDown() override {
    // The server goes first: its handlers use this fixture, and handled_ would otherwise be
    // destroyed before server_ because it is declared after it. The folder it serves is removed
    // after that.
    server_.reset();
    fs::remove_all(folder_);
  }

  fs::path folder_;
  std::unique_ptr<http::Server> server_;
  unsigned short port_ = 0;
  std::atomic<int> handled_ = 0;
};

TEST_F(ServerTest, KeepsTheConnectionForSeveralRequests) {
  Client client(port_);
  ClientResponse first = client.Send(request(bhttp::verb::post, "/V1/Echo", "one"));
  EXPECT_EQ(first.result_int(), 200u);
  // The route was added as "/v1/echo/", but the handler sees the path as the client spelled it.
  EXPECT_EQ(first.body(), "POST /V1/Echo one");
  EXPECT_EQ(first[bhttp::field::content_type], "text/plain; charset=utf-8");
  EXPECT_EQ(first["Access-Control-Allow-Origin"], "*");
  EXPECT_TRUE(first.keep_alive());

  // The same client goes on, so this request uses the first one's connection. "%2D" arrives in the
  // parameter as "-", and the query is not part of it.
  ClientResponse second = client.Send(request(bhttp::verb::get, "/v1/user/a%2Db?x=1"));
  EXPECT_EQ(second.result_int(), 200u);
  EXPECT_EQ(second.body(), R"({"id":"a-b","from":"127.0.0.1"})");
  EXPECT_EQ(second[bhttp::field::content_type], "application/json");
}

TEST_F(ServerTest, SendsALargeAnswerWholeToAClientThatReadsLateAndGoesOn) {
  Client client(port_);
  client.WriteRaw("GET /v1/large HTTP/1.1\r\nHost: x\r\n\r\n");
  // The handler's thread sends what the socket takes; the rest waits for the reader.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ClientResponse large = client.Read();
  EXPECT_EQ(large.result_int(), 200u);
  // Compared inside EXPECT_TRUE, so that a failure does not print two texts of 16 MiB.
  EXPECT_TRUE(large.body() == largeText());
  EXPECT_EQ(client.Send(request(bhttp::verb::post, "/v1/echo", "next")).body(), "POST /v1/echo next");
}

TEST_F(ServerTest, StopsAcceptingWhileTheOpenConnectionsStayServed) {
  Client open(port_);
  // A finished exchange shows that the server has accepted this connection. Without it the
  // connection could still be waiting in the listen queue when accepting stops.
  ASSERT_EQ(open.Send(request(bhttp::verb::post, "/v1/echo/", "before")).result_int(), 200u);
  server_->StopAccepting();

  // The close runs on a network thread: a connection may get through until it has.
  auto refused = [this] {
    net::io_context context;
    tcp::socket socket(context);
    boost::system::error_code error;
    socket.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port_), error);
    return error == net::error::connection_refused;
  };
  // Tries for at least a second (500 times 2 ms) and then lets the check below decide.
  for (int tries = 0; !refused() && tries < 500; ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_TRUE(refused());
  EXPECT_EQ(open.Send(request(bhttp::verb::post, "/v1/echo/", "after")).body(), "POST /v1/echo/ after");
}

TEST_F(ServerTest, RefusesAnOversizedBodyBeforeAnyHandlerRuns) {
  // 5,000,000 bytes lie above the limit of 4 MiB, which is 4,194,304.
  const std::string big(5 * 1000 * 1000, 'x');
  {
    Client client(port_);
    ClientResponse response = client.Send(request(bhttp::verb::post, "/v1/echo", big));
    EXPECT_EQ(response.result_int(), 413u);
    EXPECT_EQ(response.body(), "Request Entity Too Large");
    EXPECT_EQ(response["Access-Control-Allow-Origin"], "*");
    EXPECT_FALSE(response.keep_alive());
  }
  {
    Client client(port_);
    auto chunked = request(bhttp::verb::post, "/v1/echo", big);
    chunked.chunked(true);
    ClientResponse response = client.Send(std::move(chunked));
    EXPECT_EQ(response.result_int(), 413u);
  }
  // Checked before the accepted request below, which raises the count to 1. Exactly the limit is
  // taken, so the limit itself is still allowed.
  EXPECT_EQ(handled_, 0);

  // A body of exactly 4 MiB is still taken.
  Client client(port_);
  ClientResponse response = client.Send(request(bhttp::verb::post, "/v1/echo", std::string(4 * 1024 * 1024, 'y')));
  EXPECT_EQ(response.result_int(), 200u);
  EXPECT_EQ(handled_, 1);
}

TEST_F(ServerTest, AnswersPreflightRequests) {
  Client client(port_);
  auto preflight = request(bhttp::verb::options, "/v1/user/auth/login");
  preflight.set("Origin", "http://dashboard.test");
  // This header is what makes an OPTIONS request a preflight; it is answered with 204 although no
  // route was added for OPTIONS.
  preflight.set("Access-Control-Request-Method", "POST");
  preflight.set("Access-Control-Request-Headers", "X-Authorization, Content-Type");
  ClientResponse response = client.Send(std::move(preflight));
  EXPECT_EQ(response.result_int(), 204u);
  EXPECT_EQ(response["Access-Control-Allow-Origin"], "*");
  EXPECT_EQ(response["Access-Control-Allow-Methods"], "GET,POST,HEAD,PUT,DELETE,PATCH");
  // The requested header names come back as they were sent, not from a fixed list.
  EXPECT_EQ(response["Access-Control-Allow-Headers"], "X-Authorization, Content-Type");
  EXPECT_EQ(response.count("Access-Control-Allow-Credentials"), 0u);
  EXPECT_EQ(response.count("Access-Control-Max-Age"), 0u);
  EXPECT_EQ(response.body(), "");

  // OPTIONS without the preflight header is an ordinary request.
  ClientResponse plain = client.Send(request(bhttp::verb::options, "/v1/echo"));
  // The path is known, but for POST alone, so the answer is 405 and not 404. The CORS header is
  // there all the same.
  EXPECT_EQ(plain.result_int(), 405u);
  EXPECT_EQ(plain["Access-Control-Allow-Origin"], "*");
}

TEST_F(ServerTest, HeadGivesTheHeadersOfGetWithoutTheBody) {
  Client client(port_);
  ClientResponse get = client.Send(request(bhttp::verb::get, "/v1/user/abc"));
  ClientResponse head = client.Send(request(bhttp::verb::head, "/v1/user/abc"));
  EXPECT_EQ(head.result_int(), 200u);
  // The length is that of the body GET sent, although no byte of it follows.
  EXPECT_EQ(head[bhttp::field::content_length], std::to_string(get.body().size()));
  EXPECT_EQ(head[bhttp::field::content_type], "application/json");
  EXPECT_EQ(head.body(), "");
  ClientResponse file = client.Send(request(bhttp::verb::head, "/index.html"));
  // "<p>index</p>" has 3 + 5 + 4 = 12 bytes. For files, too, HEAD reports the full length.
  EXPECT_EQ(file[bhttp::field::content_length], "12");
  EXPECT_EQ(file[bhttp::field::content_type], "text/html; charset=utf-8");
  // Nothing stray follows a HEAD answer: the next response on the connection parses cleanly.
  EXPECT_EQ(client.Send(request(bhttp::verb::get, "/")).body(), "<p>index</p>");
}

TEST_F(ServerTest, TurnsThrownErrorsIntoPlainTextAnswers) {
  Client client(port_);
  ClientResponse refused = client.Send(request(bhttp::verb::get, "/v1/refused"));
  // The status and the text come from the thrown http::Error. The runtime_error below has no
  // status of its own and gives 500 with its what() text as the body.
  EXPECT_EQ(refused.result_int(), 422u);
  EXPECT_EQ(refused.body(), "the input was refused");
  EXPECT_EQ(refused[bhttp::field::content_type], "text/plain; charset=utf-8");
  ClientResponse broken = client.Send(request(bhttp::verb::get, "/v1/broken"));
  EXPECT_EQ(broken.result_int(), 500u);
  EXPECT_EQ(broken.body(), "something broke");
  EXPECT_EQ(broken["Access-Control-Allow-Origin"], "*");
}

TEST_F(ServerTest, ServesThePublicFolderAfterTheRoutesAndNothingOutsideIt) {
  Client client(port_);
  EXPECT_EQ(client.Send(request(bhttp::verb::get, "/")).body(), "<p>index</p>");
  // The paths leave the folder plainly, encoded and through a link, name nothing, or stop short of
  // the route "/v1/user/:id". They all get the same 404, so the answer does not tell a refused
  // file from a missing one.
  for (const char* target : {"/../secret.txt", "/%2e%2e/secret.txt", "/leak.txt", "/missing", "/v1/user"}) {
    ClientResponse response = client.Send(request(bhttp::verb::get, target));
    EXPECT_EQ(response.result_int(), 404u) << target;
    EXPECT_EQ(response.body(), "Not Found") << target;
    EXPECT_EQ(response["Access-Control-Allow-Origin"], "*");
  }
  // A path that a route knows under another method gives 405. The POST to an existing file below
  // gives 404, since files are not offered for that method.
  ClientResponse wrongMethod = client.Send(request(bhttp::verb::get, "/v1/echo"));
  EXPECT_EQ(wrongMethod.result_int(), 405u);
  EXPECT_EQ(wrongMethod.body(), "Method Not Allowed");
  EXPECT_EQ(client.Send(request(bhttp::verb::post, "/index.html")).result_int(), 404u);
}

TEST_F(ServerTest, SendsContinueBeforeReadingAnAnnouncedBody) {
  Client client(port_);
  // The head announces 4 bytes that are held back until the interim answer has come. A server that
  // waited for the body first would leave both sides waiting.
  client.WriteRaw("POST /v1/echo HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\nExpect: 100-continue\r\n\r\n");
  // The parser ends a 1xx answer after its head, so the final answer is left for the next Read.
  ClientResponse interim = client.Read();
  EXPECT_EQ(interim.result_int(), 100u);
  client.WriteRaw("data");
  ClientResponse response = client.Read();
  EXPECT_EQ(response.result_int(), 200u);
  EXPECT_EQ(response.body(), "POST /v1/echo data");
}

TEST_F(ServerTest, AnswersMalformedRequestsWithBadRequest) {
  Client client(port_);
  // "%zz" is no valid escape, so the target cannot be decoded. ReadToEnd returns once the server
  // has closed the connection after its answer.
  client.WriteRaw("GET /bad%zz HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_NE(client.ReadToEnd().find("HTTP/1.1 400 Bad Request\r\n"), std::string::npos);
}

TEST_F(ServerTest, LetsTheUpgradeHandlerAnswerOrTakeTheConnection) {
  Client refused(port_);
  ClientResponse response = refused.Send(request(bhttp::verb::get, "/ws?auth=wrong"));
  EXPECT_EQ(response.result_int(), 401u);
  EXPECT_EQ(response.body(), "Unauthorized");
  // The connection goes on after an answer.
  EXPECT_EQ(refused.Send(request(bhttp::verb::post, "/v1/echo", "after")).body(), "POST /v1/echo after");

  Client taken(port_);
  // The upper-case path still reaches the upgrade handler, and the target it sees keeps the
  // client's spelling. The exact comparison also shows that the server adds nothing of its own
  // once the socket has been taken.
  taken.WriteRaw("GET /WS?auth=token HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(taken.ReadToEnd(), "taken /WS?auth=token\n");
}

TEST_F(ServerTest, AnswersRangesAndUnchangedFiles) {
  Client client(port_);
  auto part = request(bhttp::verb::get, "/index.html");
  // Offsets 3 to 7 of the 12 bytes "<p>index</p>" are the five letters between the tags.
  part.set(bhttp::field::range, "bytes=3-7");
  ClientResponse partial = client.Send(part);
  EXPECT_EQ(partial.result_int(), 206u);
  EXPECT_EQ(partial.body(), "index");
  EXPECT_EQ(partial[bhttp::field::content_range], "bytes 3-7/12");
  EXPECT_EQ(partial[bhttp::field::accept_ranges], "bytes");

  auto conditional = request(bhttp::verb::get, "/index.html");
  // The file's time is not fixed in this fixture, so the date the server just sent is handed back
  // to it.
  conditional.set(bhttp::field::if_modified_since, std::string(partial[bhttp::field::last_modified]));
  ClientResponse unchanged = client.Send(conditional);
  EXPECT_EQ(unchanged.result_int(), 304u);
  EXPECT_EQ(unchanged.body(), "");
  EXPECT_EQ(unchanged[bhttp::field::last_modified], partial[bhttp::field::last_modified]);
  // The connection goes on after a body-less answer.
  EXPECT_EQ(client.Send(request(bhttp::verb::get, "/")).body(), "<p>index</p>");
}

// A file far larger than the socket buffers, so that a client that reads nothing stalls the write.
class LargeFileServer : public ::testing::Test {
 protected:
  static constexpr size_t fileSize = 48 * 1024 * 1024;

  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("stepdeck-large-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    std::string content(fileSize, 'x');
    // Marks the start of each block of 4096 bytes with a letter that changes from block to block,
    // so that a misplaced piece can be noticed in the otherwise uniform content.
    for (size_t i = 0; i < fileSize; i += 4096) content[i] = static_cast<char>('a' + (i / 4096) % 26);
    std::ofstream(folder_ / "large.bin", std::ios::binary) << content;
    http::ServerOptions options;
    options.host = "127.0.0.1";
    options.port = "0";
    options.publicFolder = folder_.string() + "/";
    // Short enough for a test to outwait, while a client that keeps reading is served to the end.
    options.writeTimeout = std::chrono::milliseconds(300);
    server_ = std::make_unique<http::Server>(std::move(options), http::Router());
    ASSERT_EQ(server_->Start(), "");
  }
  void TearDown() override {
    // Stops the server before the folder it serves is removed.
    server_.reset();
    fs::remove_all(folder_);
  }

  fs::path folder_;
  std::unique_ptr<http::Server> server_;
};

TEST_F(LargeFileServer, SendsTheWholeFileToAReaderAndDropsAClientThatTakesNothing) {
  Client reader(server_->Port());
  ClientResponse whole = reader.Send(request(bhttp::verb::get, "/large.bin"));
  ASSERT_EQ(whole.body().size(), fileSize);
  // Block 27 starts with 'a' + 27 % 26, which is 'b', and goes on with the filler 'x'.
  EXPECT_EQ(whole.body().substr(4096 * 27, 2), "bx");

  Client stalled(server_->Port());
  // Without a write limit the whole file would arrive, then the end (the connection is not kept).
  stalled.WriteRaw("GET /large.bin HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  // Five times the write limit of 300 ms, during which the client reads nothing and the server's
  // write has to run into the limit.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // What the kernel had buffered arrives, then the end: the server gave up on the rest.
  EXPECT_LT(stalled.ReadToEnd().size(), fileSize);
}

TEST(Server, AnswersConnectionsBeyondTheCapWith503AndKeepsTheOpenOnes) {
  // The upgrade handler fills the list on a server thread while the test reads it, hence the
  // mutex. Both are declared before the server, so they outlive the handler that refers to them.
  std::mutex takenMutex;
  std::vector<http::TakenConnection> taken;
  http::Router router;
  router.Add("GET", "/v1/ping", {}, [](http::Request&) { return http::Response::Text(200, "pong"); });
  http::ServerOptions options;
  options.host = "127.0.0.1";
  options.port = "0";
  options.maxConnections = 2;
  options.upgrade = [&](http::Request&, http::ConnectionHandover& handover) -> std::optional<http::Response> {
    std::lock_guard lock(takenMutex);
    // Holding the taken connection in the list keeps its place under the cap occupied after the
    // handler has returned.
    taken.push_back(handover.Take());
    return std::nullopt;
  };
  http::Server server(std::move(options), std::move(router));
  ASSERT_EQ(server.Start(), "");

  Client open(server.Port());
  // The finished exchange makes sure that this connection is counted before the next one is
  // opened. With the upgraded one the cap of 2 is then reached.
  ASSERT_EQ(open.Send(request(bhttp::verb::get, "/v1/ping")).body(), "pong");
  Client upgraded(server.Port());
  upgraded.WriteRaw("GET /ws HTTP/1.1\r\nHost: x\r\n\r\n");
  auto takenCount = [&] {
    std::lock_guard lock(takenMutex);
    return taken.size();
  };
  while (takenCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  // Both kinds count: a third HTTP request and a third upgrade are refused.
  for (const char* target : {"/v1/ping", "/ws"}) {
    Client beyond(server.Port());
    // A refused client still gets a complete answer with a status, and is told that the connection
    // ends. The upgrade request is refused in the same way rather than handed to the upgrade
    // handler.
    ClientResponse refused = beyond.Send(request(bhttp::verb::get, target));
    EXPECT_EQ(refused.result_int(), 503u) << target;
    EXPECT_FALSE(refused.keep_alive()) << target;
  }
  EXPECT_EQ(open.Send(request(bhttp::verb::get, "/v1/ping")).body(), "pong");

  // A taken connection gives its place back once it is gone.
  {
    std::lock_guard lock(takenMutex);
    // Destroying the entries closes their sockets, which leaves one open connection and room for
    // one more.
    taken.clear();
  }
  Client after(server.Port());
  EXPECT_EQ(after.Send(request(bhttp::verb::get, "/v1/ping")).body(), "pong");
}

TEST(Server, ReportsWhyItCannotListen) {
  http::ServerOptions options;
  options.host = "127.0.0.1";
  options.port = "0";
  // The options are copied here because the second server needs them again, with the port the
  // system gave the first.
  http::Server first(options, http::Router());
  ASSERT_EQ(first.Start(), "");
  options.port = std::to_string(first.Port());
  http::Server second(options, http::Router());
  // Run reports the failure as the system's text instead of throwing; the same kind of text is
  // empty when Start succeeds.
  EXPECT_NE(second.Run().find("Address already in use"), std::string::npos);
}

TEST(Server, ListensOnEveryAddressWithoutAHost) {
  http::ServerOptions options;
  options.port = "0";
  http::Server server(options, http::Router());
  // The host is left unset, yet the client reaches the server over the loopback address. With no
  // routes and no public folder set, the 404 shows that a request is still answered.
  ASSERT_EQ(server.Start(), "");
  Client client(server.Port());
  EXPECT_EQ(client.Send(request(bhttp::verb::get, "/nothing")).result_int(), 404u);
}

}  // namespace
