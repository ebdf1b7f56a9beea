#pragma once

#include <boost/asio/execution_context.hpp>

#include <memory>
#include <mutex>
#include <vector>

#include "realtime/writestarthold.hpp"

namespace wsserver {

class WebSocketSession;

// Starts the writes of many dashboard connections of one network thread with one hand-over to it.
// A broadcast queues a frame on every connection from a thread outside them, and one post per
// connection would wake the network thread each time. Here requests are gathered, one hand-over
// is posted for them, and the thread writes to all of them in turn, and to those requested
// meanwhile, before it sleeps again. Frames for connections still waiting join their write. One
// per network context (an Asio service), so it ends with the context.
class WriteStarts : public boost::asio::execution_context::service, public realtime::HeldWriteStart {
 public:
  static boost::asio::execution_context::id id;

  explicit WriteStarts(boost::asio::execution_context& context) : service(context) {}

  // Any thread. The session's write starts soon on its network thread, or once the calling
  // thread's realtime::WriteStartHold is released.
  void Request(std::shared_ptr<WebSocketSession> session);
  void StartHeld() override;

 private:
  void postHandOver();
  void handOver();
  // The context is going away: what still waits would only keep its sessions alive.
  void shutdown() override;

  std::mutex mutex_;
  std::vector<std::shared_ptr<WebSocketSession>> requested_;
  // The network thread's own: the requests being handed over, whose room the next ones reuse.
  std::vector<std::shared_ptr<WebSocketSession>> handing_;
  bool handOverPosted_ = false;  // and not yet finished: requests wait for it
};

}  // namespace wsserver
