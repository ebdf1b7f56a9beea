#include "wsserver/writestarts.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "wsserver/websocketsession.hpp"

namespace wsserver {

boost::asio::execution_context::id WriteStarts::id;

void WriteStarts::Request(std::shared_ptr<WebSocketSession> session) {
  {
    std::lock_guard lock(mutex_);
    requested_.push_back(std::move(session));
    if (handOverPosted_) return;
    handOverPosted_ = true;
  }
  // The sessions' executors are this network thread's io_context.
  boost::asio::post(static_cast<boost::asio::io_context&>(context()), [this] { handOver(); });
}

void WriteStarts::handOver() {
  {
    std::lock_guard lock(mutex_);
    handing_.swap(requested_);
    handOverPosted_ = false;
  }
  for (const auto& session : handing_) session->WriteOnThisThread();
  handing_.clear();
}

void WriteStarts::shutdown() {
  std::lock_guard lock(mutex_);
  requested_.clear();
  handing_.clear();
}

}  // namespace wsserver
