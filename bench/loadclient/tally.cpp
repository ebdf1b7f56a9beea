/*
 * Gathers arrivals from the threads of all dashboards in atomics, a count and a latest time per
 * message; a mutex guards the failure text.
 */
#include "tally.hpp"

#include <time.h>

namespace loadclient {

std::int64_t now_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

Tally::Tally(int dashboards, int messages) : dashboards(dashboards), counts_(messages), last_ns_(messages) {}

void Tally::record(int message, std::int64_t arrived_ns) {
  if (message < 0 || message >= static_cast<int>(counts_.size())) return;  // not one of this run's
  auto& last = last_ns_[message];
  // Keeps the latest time: a failed exchange reloads seen, so the loop ends once the stored time
  // is no earlier.
  for (auto seen = last.load(); seen < arrived_ns && !last.compare_exchange_weak(seen, arrived_ns);) {
  }
  // Counted after the time is stored, so whoever sees complete rise reads the final arrival time.
  if (counts_[message].fetch_add(1) + 1 == dashboards) complete.fetch_add(1);
}

void Tally::fail(const std::string& what) {
  std::lock_guard lock(failure_mutex_);
  if (!failure_) failure_ = what;
}

std::optional<std::string> Tally::failure() const {
  std::lock_guard lock(failure_mutex_);
  return failure_;
}

}  // namespace loadclient
