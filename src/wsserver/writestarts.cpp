#include "wsserver/writestarts.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "wsserver/websocketsession.hpp"

namespace wsserver {

boost::asio::execution_context::id WriteStarts::id;

namespace {

// A steady stream of requests is taken in passes, this many before the thread's other work gets
// its turn.
constexpr int passesPerHandOver = 8;

}  // namespace

void WriteStarts::Request(std::shared_ptr<WebSocketSession> session) {
  {
    std::lock_guard lock(mutex_);
    requested_.push_back(std::move(session));
    if (handOverPosted_ || realtime::WriteStartHold::Defer(*this)) return;
    handOverPosted_ = true;
  }
  postHandOver();
}

void WriteStarts::StartHeld() {
  {
    std::lock_guard lock(mutex_);
    // Another thread's request may have posted one meanwhile, and its pass may have taken them.
    if (handOverPosted_ || requested_.empty()) return;
    handOverPosted_ = true;
  }
  postHandOver();
}

void WriteStarts::postHandOver() {
  // The sessions' executors are this network thread's io_context.
  boost::asio::post(static_cast<boost::asio::io_context&>(context()), [this] { handOver(); });
}

void WriteStarts::handOver() {
  // Requests made meanwhile (the rest of a broadcast, say) are taken in the next pass without a
  // post of their own: the thread is awake anyway.
  for (int pass = 0; pass < passesPerHandOver; ++pass) {
    {
      std::lock_guard lock(mutex_);
      if (requested_.empty()) {
        handOverPosted_ = false;
        return;
      }
      handing_.swap(requested_);
    }
    for (const auto& session : handing_) session->WriteOnThisThread();
    handing_.clear();
  }
  postHandOver();  // the thread's reads and timers get their turn before the rest
}

void WriteStarts::shutdown() {
  std::lock_guard lock(mutex_);
  requested_.clear();
  handing_.clear();
}

}  // namespace wsserver
