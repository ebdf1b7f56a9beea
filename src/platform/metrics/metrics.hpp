#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The server's own counters, read by the metrics route. Each count is one relaxed atomic add, so
// counting costs the hot paths (hub commands, frames to dashboards, requests) next to nothing.
namespace metrics {

class Counter {
 public:
  void Add(uint64_t amount = 1) noexcept { value_.fetch_add(amount, std::memory_order_relaxed); }
  uint64_t Value() const noexcept { return value_.load(std::memory_order_relaxed); }

 private:
  std::atomic<uint64_t> value_{0};
};

// Durations in fixed buckets, with their sum and count.
class Histogram {
 public:
  // Upper bounds in seconds, from a quick hub command to a long step script.
  static constexpr std::array<double, 14> kBounds = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                     0.1,    0.25,  0.5,    1,     5,    30,    300};

  void Observe(std::chrono::nanoseconds duration) noexcept;

  // Observations up to each bound (cumulative, as the text format wants them).
  std::array<uint64_t, kBounds.size()> Cumulative() const noexcept;
  uint64_t Count() const noexcept { return count_.Value(); }
  double SumSeconds() const noexcept { return static_cast<double>(sumNanoseconds_.Value()) / 1e9; }

 private:
  std::array<Counter, kBounds.size()> buckets_;  // observations in each bucket alone; beyond the last: none
  Counter count_;
  Counter sumNanoseconds_;
};

// Requests by route and status. The labels are a fixed set: the routes seen (at most kRoutes,
// then "other") and the statuses of kStatuses (any other status counted as "other"). A route is
// taken in once, under a lock, the first time it answers; from then on counting it takes no lock.
class HttpRequests {
 public:
  static constexpr size_t kRoutes = 48;
  static constexpr std::array<unsigned, 16> kStatuses = {101, 200, 204, 206, 304, 400, 401, 403,
                                                         404, 405, 413, 422, 429, 500, 503, 504};

  void Count(std::string_view route, unsigned status) noexcept;

  struct Row {
    std::string route;
    std::string status;
    uint64_t count = 0;
  };
  // Every label pair counted so far.
  std::vector<Row> Rows() const;

 private:
  struct Slot {
    std::string route;
    std::array<Counter, kStatuses.size() + 1> byStatus;  // the last: any other status
  };
  Slot& slotOf(std::string_view route);

  std::array<Slot, kRoutes + 1> slots_;  // the last: routes beyond kRoutes
  std::atomic<size_t> used_{0};
  std::mutex adding_;
};

enum class LoginOutcome : size_t { Success, Refused, Deactivated, LockedOut, Failed };
inline constexpr std::array<std::string_view, 5> kLoginOutcomeNames = {"success", "refused", "deactivated",
                                                                       "locked_out", "error"};

struct Metrics {
  // Hub command numbers below this are timed one by one; the rest together under the last.
  static constexpr size_t kCommands = 64;

  HttpRequests httpRequests;
  std::array<Histogram, kCommands> hubCommands;
  Counter deliveries;              // frames handed to dashboard connections
  Counter slowConnectionsDropped;  // dashboards dropped for not reading
  Histogram stepDurations;         // from a step's start to its end
  std::array<Counter, kLoginOutcomeNames.size()> logins;

  void ObserveCommand(int64_t cmd, std::chrono::nanoseconds duration) noexcept {
    const size_t index = cmd >= 0 && static_cast<size_t>(cmd) < kCommands ? static_cast<size_t>(cmd) : kCommands - 1;
    hubCommands[index].Observe(duration);
  }
  void CountLogin(LoginOutcome outcome) noexcept { logins[static_cast<size_t>(outcome)].Add(); }
};

}  // namespace metrics
