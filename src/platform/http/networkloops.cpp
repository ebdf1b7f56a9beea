/*
 * Runs a set of io_contexts on one thread each and hands them out in rotation.
 */
#include "platform/http/networkloops.hpp"

namespace http {

NetworkLoops::NetworkLoops(size_t count) {
  for (size_t i = 0; i < count; ++i) loops_.push_back(std::make_unique<Loop>());
}

NetworkLoops::~NetworkLoops() { Stop(); }

boost::asio::io_context& NetworkLoops::Next() {
  return loops_[next_.fetch_add(1, std::memory_order_relaxed) % loops_.size()]->context;
}

void NetworkLoops::Start() {
  for (const auto& loop : loops_) threads_.emplace_back([&context = loop->context] { context.run(); });
}

void NetworkLoops::Stop() {
  // All contexts are told to stop before the first join, so the threads wind down together.
  // Clearing them lets the destructor call Stop again.
  for (const auto& loop : loops_) loop->context.stop();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

}  // namespace http
