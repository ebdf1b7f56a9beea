#include "wsserver/networksocket.hpp"

#include <unistd.h>

#include <stdexcept>

namespace wsserver {

NetworkSocket OnPlainExecutor(boost::asio::ip::tcp::socket&& socket) {
  const NetworkExecutor* executor = socket.get_executor().target<NetworkExecutor>();
  // The HTTP server makes every socket on the io_context of a network thread.
  if (!executor) throw std::logic_error("a dashboard's socket is not on an io_context");
  NetworkSocket moved(executor->context());
  boost::system::error_code error;
  const boost::asio::ip::tcp::endpoint local = socket.local_endpoint(error);
  if (error) return moved;
  const int descriptor = socket.release(error);
  if (error) return moved;
  moved.assign(local.protocol(), descriptor, error);
  if (error) ::close(descriptor);
  return moved;
}

}  // namespace wsserver
