// Login load client: each user logs in over and over on a kept-alive connection of its own, on a
// thread of its own, all starting together, for a number of seconds. Prints one JSON object with
// the logins per second of all of them: the sum of each user's logins over that user's own time
// (from the start to the end of its last login), so that no user's rate is diluted by the wait for
// the slowest user's last login. A native client keeps its own work per login small, so that
// nearly all of what the machine does is the server's.
//   stepdeck-loginrate HOST PORT SECONDS USER:PASSWORD...
#include <boost/asio/connect.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <fmt/format.h>
#include <atomic>
#include <chrono>
#include <iostream>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "login.hpp"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kLimit = std::chrono::seconds(60);  // guards each login against a hung server

// Logs in until `until`; the logins per second from `start` to the end of the last one.
double log_in_until(const loadclient::Endpoint& server, const std::string& body, Clock::time_point start,
                    Clock::time_point until) {
  asio::io_context context;
  beast::tcp_stream stream(context);
  stream.expires_after(kLimit);
  stream.connect({asio::ip::make_address(server.host), server.port});
  http::request<http::string_body> request{http::verb::post, "/v1/user/auth/login", 11};
  request.set(http::field::host, server.host + ":" + std::to_string(server.port));
  request.set(http::field::content_type, "application/json");
  request.body() = body;
  request.prepare_payload();
  beast::flat_buffer buffer;
  std::this_thread::sleep_until(start);
  long done = 0;
  for (; Clock::now() < until; ++done) {
    stream.expires_after(kLimit);
    http::write(stream, request);
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    if (response.result() != http::status::ok)
      throw std::runtime_error("login refused with status " + std::to_string(response.result_int()));
  }
  return done / std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc < 5) throw std::invalid_argument("usage: stepdeck-loginrate HOST PORT SECONDS USER:PASSWORD...");
  const loadclient::Endpoint server{argv[1], static_cast<unsigned short>(std::stoi(argv[2]))};
  const auto start = Clock::now() + std::chrono::milliseconds(200);  // every connection open by then
  const auto until = start + std::chrono::seconds(std::stoi(argv[3]));
  std::vector<double> rates(argc - 4);  // each user's, written by that user's thread alone
  std::atomic<bool> failed = false;
  std::vector<std::thread> users;
  for (int i = 4; i < argc; ++i) {
    const std::string login = argv[i];
    const auto colon = login.find(':');
    if (colon == std::string::npos) throw std::invalid_argument("expected USER:PASSWORD, got " + login);
    users.emplace_back(
        [&, &rate = rates[i - 4], body = loadclient::login_body(login.substr(0, colon), login.substr(colon + 1))] {
          try {
            rate = log_in_until(server, body, start, until);
          } catch (const std::exception& e) {
            std::cerr << "a login failed: " << e.what() << std::endl;
            failed = true;
          }
        });
  }
  for (auto& user : users) user.join();
  if (failed) return 1;
  std::cout << fmt::format(R"({{"logins_per_s": {}}})", std::accumulate(rates.begin(), rates.end(), 0.0)) << std::endl;
  return 0;
} catch (const std::exception& e) {
  std::cerr << e.what() << std::endl;
  return 2;
}
