#include "platform/http/server.hpp"

#include "platform/http/listener.hpp"
#include "platform/http/responder.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace http {

// Members are destroyed bottom-up: queued pool tasks and pending handlers may still hold
// sessions, whose sockets need the context while they close.
struct Server::State {
  State(ServerOptions options, Router router)
      : options(std::move(options)),
        responder(std::move(router), this->options.publicFolder, this->options.upgrade, this->options.requestLog),
        pool(this->options.handlerThreads) {}

  ServerOptions options;
  Responder responder;
  boost::asio::io_context context;
  boost::asio::thread_pool pool;
  std::shared_ptr<Listener> listener;
  std::vector<std::thread> networkThreads;
  std::mutex mutex;
  std::condition_variable stoppedChanged;
  bool stopped = false;
};

Server::Server(ServerOptions options, Router router)
    : state_(std::make_unique<State>(std::move(options), std::move(router))) {}

Server::~Server() { Stop(); }

std::string Server::Start() {
  state_->listener = std::make_shared<Listener>(state_->context, state_->responder, state_->pool);
  if (std::string error = state_->listener->Listen(state_->options.host, state_->options.port); !error.empty()) {
    return error;
  }
  state_->listener->StartAccepting();
  unsigned threads = std::max(2u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < threads; ++i) state_->networkThreads.emplace_back([this] { state_->context.run(); });
  return {};
}

unsigned short Server::Port() const { return state_->listener ? state_->listener->Port() : 0; }

std::string Server::Run() {
  if (std::string error = Start(); !error.empty()) return error;
  Wait();
  return {};
}

void Server::Wait() {
  std::unique_lock lock(state_->mutex);
  state_->stoppedChanged.wait(lock, [this] { return state_->stopped; });
}

void Server::Stop() {
  std::lock_guard lock(state_->mutex);
  if (state_->stopped) return;
  state_->context.stop();
  for (std::thread& thread : state_->networkThreads) thread.join();
  state_->pool.join();
  state_->stopped = true;
  state_->stoppedChanged.notify_all();
}

}  // namespace http
