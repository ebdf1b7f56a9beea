// Fan-out load client: N dashboards on one server (or on a reference broadcaster), one of them
// sending command 5 M times per phase, every dashboard receiving each message back (as command 16
// from the server, as the same frame from a peer). Prints one JSON object with, per phase, the
// deliveries per second, the median and 99th percentile delay to the last dashboard and the
// server's CPU time per delivery; and the server's resident memory per idle dashboard: what the
// dashboards opened after the first tenth added, so that what a server grows once when it first
// serves dashboards (code paged in, a thread's allocator arena, a pool growing to its size) is not
// counted as if every dashboard held it.
//   burst  all M messages sent back to back
//   paced  one message every N / D seconds, D deliveries per second (--paced)
#include <sys/resource.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/json.hpp>

#include <fmt/format.h>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <thread>

#include "dashboard.hpp"
#include "login.hpp"
#include "options.hpp"
#include "process_stats.hpp"
#include "tally.hpp"

namespace asio = boost::asio;
using namespace loadclient;

namespace {

constexpr std::int64_t kSetupLimitNs = 600'000'000'000;  // guards against a hung server, never in a figure

void progress(const std::string& text) { std::cerr << text << std::endl; }

// Every dashboard is a descriptor here (and one in a server started beside this client).
void raise_descriptor_limit(int dashboards) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = std::min(limit.rlim_max, std::max<rlim_t>(limit.rlim_cur, 2 * dashboards + 256));
  setrlimit(RLIMIT_NOFILE, &limit);
}

template <class Condition>
void wait_until(const Tally& tally, const std::string& what, Condition condition) {
  const auto deadline = now_ns() + kSetupLimitNs;
  while (!condition()) {
    if (auto failure = tally.failure()) throw std::runtime_error(*failure + " (waiting for " + what + ")");
    if (now_ns() > deadline) throw std::runtime_error("timed out waiting for " + what);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

double percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * (values.size() - 1) + 0.5))];
}

class Client {
 public:
  explicit Client(const Options& options) : options_(options), tally_(options.dashboards, 2 * options.messages) {
    for (int t = 0; t < options.threads; ++t) {
      contexts_.push_back(std::make_unique<asio::io_context>(1));
      guards_.emplace_back(contexts_.back()->get_executor());
    }
  }

  boost::json::object run() {
    std::vector<std::string> targets = this->targets();
    for (int i = 0; i < options_.dashboards; ++i) {
      dashboards_.push_back(std::make_unique<Dashboard>(context_of(i), options_, tally_, targets[i], i == 0));
    }
    for (auto& context : contexts_) threads_.emplace_back([&context] { context->run(); });

    const long initial = resident_kib(options_.pid);
    const auto started = now_ns();
    // The sender opens first: with a server, its user id comes with its initial state.
    asio::co_spawn(context_of(0), open_and_receive(0), on_error());
    wait_until(tally_, "the sender's initial state", [this] { return tally_.initialised >= 1; });
    sender_id_ = options_.peer ? "peer" : sender_user_id();
    const int warm_up = std::max(1, options_.dashboards / 10);
    open_until(warm_up);
    const long before = resident_kib(options_.pid);
    open_until(options_.dashboards);
    wait_until(tally_, "all registrations", [this] { return tally_.registered == options_.dashboards; });
    const double setup = (now_ns() - started) / 1e9;
    const long after = resident_kib(options_.pid);
    progress(fmt::format("{} dashboards open after {:.2f} s", options_.dashboards, setup));

    const int measured = std::max(1, options_.dashboards - warm_up);
    boost::json::object report{{"dashboards", options_.dashboards},
                               {"messages", options_.messages},
                               {"threads", options_.threads},
                               {"setup_s", setup},
                               {"rss_initial_kib", initial},
                               {"rss_before_kib", before},
                               {"rss_after_kib", after},
                               {"kib_per_dashboard", static_cast<double>(after - before) / measured},
                               {"kib_per_dashboard_all", static_cast<double>(after - initial) / options_.dashboards}};
    report["burst"] = phase(0, 0);
    report["paced"] = phase(options_.messages, 1e9 * options_.dashboards / options_.paced_deliveries);
    return report;
  }

 private:
  std::vector<std::string> targets() const {
    std::vector<std::string> tokens;
    for (const auto& [username, password] : options_.logins)
      tokens.push_back(log_in(options_.endpoint, username, password));
    std::vector<std::string> targets;
    for (int i = 0; i < options_.dashboards; ++i) {
      targets.push_back(options_.peer ? options_.peer_target : "/ws?auth=" + tokens[i % tokens.size()]);
    }
    return targets;
  }

  asio::io_context& context_of(int dashboard) { return *contexts_[dashboard % contexts_.size()]; }

  std::function<void(std::exception_ptr)> on_error() {
    return [this](std::exception_ptr error) {
      if (!error) return;
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        tally_.fail(std::string("a dashboard failed: ") + e.what());
      }
    };
  }

  asio::awaitable<void> open_and_receive(int index) {
    co_await dashboards_[index]->open();
    co_await dashboards_[index]->receive();
  }

  // Opens the dashboards up to `end` (the sender is open already) and waits for their initial states.
  void open_until(int end) {
    for (int t = 0; t < options_.threads; ++t) {
      for (int k = 0; k < options_.parallel_opens; ++k) asio::co_spawn(*contexts_[t], open_share(t, end), on_error());
    }
    wait_until(tally_, "the initial states", [this, end] { return tally_.initialised >= end; });
  }

  // One of the chains that open this thread's dashboards below `end`, a few at a time; each then
  // receives.
  asio::awaitable<void> open_share(int thread, int end) {
    auto& next = next_to_open_[thread];  // only this thread touches it
    for (int index; (index = next * options_.threads + thread) < end;) {
      ++next;
      if (index == 0) continue;  // the sender is open already
      co_await dashboards_[index]->open();
      asio::co_spawn(*contexts_[thread], dashboards_[index]->receive(), on_error());
    }
  }

  std::string sender_user_id() const {
    const auto init = boost::json::parse(dashboards_[0]->init_text());
    return std::string(init.at("Body").at("User").at("Id").as_string());
  }

  std::string message(int number) const {
    return fmt::format(R"({{"Cmd":5,"Body":{{"lockedByUserId":"{}","groupTaskId":"bench-task","step":1,)"
                       R"("rememberId":"bench-{}","parameterName":"p","value":"typed text {}"}}}})",
                       sender_id_, number, number);
  }

  // Sends messages first.. first + M - 1, one every interval_ns (0: back to back).
  boost::json::object phase(int first, double interval_ns) {
    const int count = options_.messages;
    const int complete_before = tally_.complete;
    std::vector<std::string> texts;
    for (int k = 0; k < count; ++k) texts.push_back(message(first + k));
    std::vector<std::int64_t> sent(count);
    const double server_before = cpu_seconds(options_.pid), client_before = cpu_seconds(getpid());
    const auto started = now_ns();
    for (int k = 0; k < count; ++k) {
      if (interval_ns > 0) {
        const auto due = started + static_cast<std::int64_t>(k * interval_ns);
        while (now_ns() < due) std::this_thread::sleep_for(std::chrono::nanoseconds(due - now_ns()));
      }
      sent[k] = now_ns();
      dashboards_[0]->send(std::move(texts[k]));
    }
    wait_until(tally_, "every message at every dashboard", [&] { return tally_.complete >= complete_before + count; });
    const double server_cpu = cpu_seconds(options_.pid) - server_before;
    const double client_cpu = cpu_seconds(getpid()) - client_before;
    std::vector<double> delays;
    std::int64_t last = 0;
    for (int k = 0; k < count; ++k) {
      delays.push_back((tally_.last_arrival_ns(first + k) - sent[k]) / 1e6);
      last = std::max(last, tally_.last_arrival_ns(first + k));
    }
    const double elapsed = (last - sent[0]) / 1e9;
    const double deliveries = static_cast<double>(count) * options_.dashboards;
    progress(fmt::format("phase done: {:.0f} deliveries/s", deliveries / elapsed));
    return {{"deliveries_per_s", deliveries / elapsed},
            {"elapsed_s", elapsed},
            {"median_ms", percentile(delays, 0.5)},
            {"p99_ms", percentile(delays, 0.99)},
            {"server_cpu_us_per_delivery", server_cpu * 1e6 / deliveries},
            {"client_cpu_share", client_cpu / elapsed}};
  }

  const Options& options_;
  Tally tally_;
  std::vector<std::unique_ptr<asio::io_context>> contexts_;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards_;
  std::vector<std::jthread> threads_;
  std::vector<std::unique_ptr<Dashboard>> dashboards_;
  std::vector<int> next_to_open_ = std::vector<int>(options_.threads, 0);
  std::string sender_id_;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    options = parse_options(argc, argv);
  } catch (const std::invalid_argument& error) {
    std::cerr << error.what() << std::endl;
    return 2;
  }
  raise_descriptor_limit(options.dashboards);
  Client client(options);  // never destroyed: the process ends below with its threads running
  try {
    std::cout << boost::json::serialize(client.run()) << std::endl;
  } catch (const std::exception& error) {
    std::cerr << "stepdeck-loadclient: " << error.what() << std::endl;
    std::_Exit(1);
  }
  // Closing thousands of connections one by one gains nothing: the kernel closes them at exit.
  std::_Exit(0);
}
