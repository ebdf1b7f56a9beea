#include "platform/http/server.hpp"

#include "platform/http/descriptorlimit.hpp"
#include "platform/http/listener.hpp"
#include "platform/http/networkloops.hpp"
#include "platform/http/responder.hpp"

#include <spdlog/spdlog.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace http {

namespace {

// Descriptors beside the connections: database, files being sent, child pipes, refusals.
constexpr size_t descriptorReserve = 1024;

// Half the hardware threads: most of a connection's work is the kernel's, inside the system calls
// of its thread, and every broadcast wakes each thread that has a receiver; with a thread per core
// the wake-ups cost more than the extra threads serve.
unsigned networkThreads() { return std::max(2u, (std::thread::hardware_concurrency() + 1) / 2); }

}  // namespace

// Members are destroyed bottom-up: queued pool tasks and pending handlers may still hold
// sessions, whose sockets need their context while they close.
struct Server::State {
  State(ServerOptions options, Router router)
      : options(std::move(options)),
        responder(std::move(router), this->options.publicFolder, this->options.upgrade, this->options.requestLog,
                  this->options.metrics),
        loops(networkThreads()),
        pool(this->options.handlerThreads) {}

  ServerOptions options;
  Responder responder;
  NetworkLoops loops;
  boost::asio::thread_pool pool;
  std::shared_ptr<Listener> listener;
  std::mutex mutex;
  std::condition_variable stoppedChanged;
  bool stopped = false;
};

// The timer and its tick, shared with the pending wait so that a wait completing after Stop finds
// them alive. The mutex orders the wait's re-arming against Stop.
struct RepeatingTimer::Ticking : std::enable_shared_from_this<RepeatingTimer::Ticking> {
  Ticking(boost::asio::io_context& context, std::chrono::milliseconds period, std::function<void()> tick)
      : timer(context), period(period), tick(std::move(tick)) {}

  void schedule(boost::asio::steady_timer::time_point at) {
    timer.expires_at(at);
    timer.async_wait([self = shared_from_this()](const boost::system::error_code& error) { self->fired(error); });
  }
  void fired(const boost::system::error_code& error) {
    std::lock_guard lock(mutex);
    if (error || stopped) return;
    tick();
    schedule(timer.expiry() + period);
  }

  boost::asio::steady_timer timer;
  std::chrono::milliseconds period;
  std::function<void()> tick;
  std::mutex mutex;
  bool stopped = false;
};

void RepeatingTimer::Stop() {
  std::lock_guard lock(ticking_->mutex);
  ticking_->stopped = true;
  ticking_->timer.cancel();
}

std::unique_ptr<RepeatingTimer> Server::Every(std::chrono::milliseconds period, std::function<void()> tick) {
  auto ticking = std::make_shared<RepeatingTimer::Ticking>(state_->loops.First(), period, std::move(tick));
  {
    std::lock_guard lock(ticking->mutex);
    ticking->schedule(std::chrono::steady_clock::now() + period);
  }
  return std::make_unique<RepeatingTimer>(std::move(ticking));
}

Server::Server(ServerOptions options, Router router)
    : state_(std::make_unique<State>(std::move(options), std::move(router))) {}

Server::~Server() { Stop(); }

std::string Server::Start() {
  if (std::string reason = RaiseDescriptorLimit(state_->options.maxConnections + descriptorReserve); !reason.empty()) {
    spdlog::warn("Failed to raise the open file limit to fit {} connections: {}", state_->options.maxConnections,
                 reason);
  }
  state_->listener = std::make_shared<Listener>(state_->loops, state_->responder, state_->pool,
                                                state_->options.writeTimeout, state_->options.maxConnections);
  if (std::string error = state_->listener->Listen(state_->options.host, state_->options.port); !error.empty()) {
    return error;
  }
  state_->listener->StartAccepting();
  state_->loops.Start();
  return {};
}

unsigned short Server::Port() const { return state_->listener ? state_->listener->Port() : 0; }

size_t Server::OpenConnections() const { return state_->listener ? state_->listener->OpenConnections() : 0; }

std::string Server::Run() {
  if (std::string error = Start(); !error.empty()) return error;
  Wait();
  return {};
}

void Server::PostBlockingWork(std::function<void()> work) { boost::asio::post(state_->pool, std::move(work)); }

void Server::StopAccepting() {
  if (state_->listener) state_->listener->StopAccepting();
}

void Server::Wait() {
  std::unique_lock lock(state_->mutex);
  state_->stoppedChanged.wait(lock, [this] { return state_->stopped; });
}

void Server::Stop() {
  std::lock_guard lock(state_->mutex);
  if (state_->stopped) return;
  state_->loops.Stop();
  state_->pool.join();
  state_->stopped = true;
  state_->stoppedChanged.notify_all();
}

}  // namespace http
