#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

namespace http {

// The network threads, each running an io_context of its own. Everything of one connection (its
// socket, its timers, the answers posted back to it) lives on one context, so its handlers run
// one at a time on one thread without a strand, and the threads share no reactor, queue or lock:
// a wake-up, post or completion concerns only the thread it is for.
class NetworkLoops {
 public:
  explicit NetworkLoops(size_t count);
  ~NetworkLoops();
  NetworkLoops(const NetworkLoops&) = delete;
  NetworkLoops& operator=(const NetworkLoops&) = delete;

  // The context of the first thread, which accepts and runs the repeating timers.
  boost::asio::io_context& First() { return loops_.front()->context; }
  // Each call the context of the next thread in turn: where an accepted connection goes.
  boost::asio::io_context& Next();
  // Starts one thread per context; call it once.
  void Start();
  // Stops every context and joins its thread; what is still queued stays unrun.
  void Stop();

 private:
  struct Loop {
    // One thread runs it: posts made on that thread skip the context's lock.
    boost::asio::io_context context{1};
    // Without a socket waiting (no accept once the listener has closed, every request out on the
    // handler pool) the thread would find no work and end; it runs until Stop.
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> keepRunning =
        boost::asio::make_work_guard(context);
  };

  std::vector<std::unique_ptr<Loop>> loops_;
  std::vector<std::thread> threads_;
  std::atomic<size_t> next_ = 0;
};

}  // namespace http
