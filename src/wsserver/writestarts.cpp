#include "wsserver/writestarts.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <iterator>

#include "wsserver/websocketsession.hpp"

namespace wsserver {

boost::asio::execution_context::id WriteStarts::id;

namespace {

// Connections written to by one thread in turn before the rest is handed to another: at the cost
// of a system call each, a round of this many takes around a millisecond, and a broadcast to many
// dashboards is shared among as many threads as it has rounds.
constexpr size_t sessionsPerRound = 64;

}  // namespace

void WriteStarts::Request(std::shared_ptr<WebSocketSession> session) {
  {
    std::lock_guard lock(mutex_);
    requested_.push_back(std::move(session));
    if (handOverPosted_) return;
    handOverPosted_ = true;
  }
  postHandOver();
}

void WriteStarts::postHandOver() {
  // The sessions' executors are strands of the network threads' io_context.
  auto& network = static_cast<boost::asio::io_context&>(context());
  boost::asio::post(network, [this] { handOver(); });
}

void WriteStarts::handOver() {
  std::vector<std::shared_ptr<WebSocketSession>> round;
  bool more = false;
  {
    std::lock_guard lock(mutex_);
    size_t count = std::min(requested_.size(), sessionsPerRound);
    auto first = requested_.end() - static_cast<std::ptrdiff_t>(count);
    round.assign(std::make_move_iterator(first), std::make_move_iterator(requested_.end()));
    requested_.erase(first, requested_.end());
    more = !requested_.empty();
    handOverPosted_ = more;
  }
  if (more) postHandOver();  // another thread takes the next round meanwhile
  for (const auto& session : round) session->WriteOnThisThread();
}

void WriteStarts::shutdown() {
  std::lock_guard lock(mutex_);
  requested_.clear();
}

}  // namespace wsserver
