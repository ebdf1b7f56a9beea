#pragma once

#include <boost/asio/basic_waitable_timer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>

namespace wsserver {

// A dashboard's socket and timers on the plain executor of its network thread's io_context rather
// than the type-erased default: that one takes 56 bytes where this one takes 8, and the socket,
// every timer and every pending operation (with its work guard) carry copies, which an idle
// dashboard holds for as long as it stays open.
using NetworkExecutor = boost::asio::io_context::executor_type;
using NetworkSocket = boost::asio::basic_stream_socket<boost::asio::ip::tcp, NetworkExecutor>;
using NetworkTimer =
    boost::asio::basic_waitable_timer<std::chrono::steady_clock, boost::asio::wait_traits<std::chrono::steady_clock>,
                                      NetworkExecutor>;

// The upgraded connection's socket, moved over to the plain executor of the io_context it was made
// on; it must have no operation pending. A socket that cannot be moved comes back closed, so the
// session's first operation fails and ends it.
NetworkSocket OnPlainExecutor(boost::asio::ip::tcp::socket&& socket);

}  // namespace wsserver
