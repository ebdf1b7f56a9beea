/*
 * Gets a session token with one blocking call: log_in() builds the JSON body, runs post_login() on
 * an io_context of its own and returns the token from the reply. Failures on the way, from
 * connecting to a reply without a token, reach the caller as exceptions.
 */
#include "login.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/core/detail/base64.hpp>
#include <boost/beast/http.hpp>
#include <boost/json.hpp>

#include <chrono>
#include <stdexcept>

namespace loadclient {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

constexpr auto kLimit = std::chrono::seconds(60);

std::string base64(const std::string& text) {
  std::string out(beast::detail::base64::encoded_size(text.size()), '\0');
  out.resize(beast::detail::base64::encode(out.data(), text.data(), text.size()));
  return out;
}

// Both parameters are taken by value: the coroutine first runs inside context.run(), when the
// temporary body from the caller's expression is already gone.
asio::awaitable<std::string> post_login(Endpoint server, std::string body) {
  beast::tcp_stream stream(co_await asio::this_coro::executor);
  // Set once, so connecting, writing and reading share the 60 seconds.
  stream.expires_after(kLimit);
  co_await stream.async_connect({asio::ip::make_address(server.host), server.port}, asio::use_awaitable);
  http::request<http::string_body> request{http::verb::post, "/v1/user/auth/login", 11};
  request.set(http::field::host, server.host + ":" + std::to_string(server.port));
  request.set(http::field::content_type, "application/json");
  request.body() = std::move(body);
  // Sets Content-Length from the body, so it has to come after the body is assigned.
  request.prepare_payload();
  co_await http::async_write(stream, request, asio::use_awaitable);
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  co_await http::async_read(stream, buffer, response, asio::use_awaitable);
  if (response.result() != http::status::ok) {
    throw std::runtime_error("login refused with status " + std::to_string(response.result_int()));
  }
  co_return std::string(boost::json::parse(response.body()).as_object().at("Session").as_string());
}

}  // namespace

std::string login_body(const std::string& username, const std::string& password) {
  return boost::json::serialize(boost::json::object{{"Username", username}, {"Password", base64(password)}});
}

std::string log_in(const Endpoint& server, const std::string& username, const std::string& password) {
  asio::io_context context;
  auto token = asio::co_spawn(context, post_login(server, login_body(username, password)), asio::use_future);
  // Returns when the coroutine has ended; get() then gives the token or rethrows its exception.
  // Calling get() first would wait forever, as no other thread runs this context.
  context.run();
  return token.get();
}

}  // namespace loadclient
