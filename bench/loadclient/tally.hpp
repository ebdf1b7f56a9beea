#pragma once
// What the dashboards of all client threads report: how far setting up has come, and per message
// how many dashboards have it and when the last of them got it.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace loadclient {

// Nanoseconds of CLOCK_MONOTONIC.
std::int64_t now_ns();

class Tally {
 public:
  Tally(int dashboards, int messages);

  const int dashboards;
  std::atomic<int> initialised{0};  // have their initial state (or, with a peer, are connected)
  std::atomic<int> registered{0};   // have heard that all dashboards are connected
  std::atomic<int> complete{0};     // messages that every dashboard has

  void record(int message, std::int64_t arrived_ns);
  std::int64_t last_arrival_ns(int message) const { return last_ns_[message].load(); }

  void fail(const std::string& what);
  std::optional<std::string> failure() const;

 private:
  std::vector<std::atomic<int>> counts_;
  std::vector<std::atomic<std::int64_t>> last_ns_;
  mutable std::mutex failure_mutex_;
  std::optional<std::string> failure_;
};

}  // namespace loadclient
