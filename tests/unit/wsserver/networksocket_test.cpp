/*
 * Checks that OnPlainExecutor moves an accepted TCP socket into a NetworkSocket that is still
 * connected and on the same io_context, and that an unopened socket stays closed.
 */
#include "wsserver/networksocket.hpp"

#include <gtest/gtest.h>

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <string>

namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;

TEST(OnPlainExecutor, KeepsTheConnectionOnItsContext) {
  net::io_context context;
  // Port 0 lets the system pick a free one. The blocking connect finishes before accept is called
  // because the listening socket queues it.
  tcp::acceptor acceptor(context, {net::ip::make_address("127.0.0.1"), 0});
  tcp::socket client(context);
  client.connect(acceptor.local_endpoint());
  tcp::socket accepted = acceptor.accept();

  wsserver::NetworkSocket moved = wsserver::OnPlainExecutor(std::move(accepted));
  ASSERT_TRUE(moved.is_open());
  EXPECT_EQ(&moved.get_executor().context(), &context);
  net::write(moved, net::buffer("ping", 4));
  std::array<char, 4> received{};
  net::read(client, net::buffer(received));
  EXPECT_EQ(std::string(received.data(), received.size()), "ping");
}

TEST(OnPlainExecutor, AClosedSocketComesBackClosed) {
  net::io_context context;
  wsserver::NetworkSocket moved = wsserver::OnPlainExecutor(tcp::socket(context));
  EXPECT_FALSE(moved.is_open());
}

}  // namespace
