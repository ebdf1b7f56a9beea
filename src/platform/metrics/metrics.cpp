/*
 * Records durations and request counts from many threads and reads them back for the metrics page.
 * Histogram buckets are stored separately and summed on reading, which keeps an observation to a
 * few atomic adds. Request counts live in a fixed table of slots that fills from the front and
 * never shrinks, so a slot reference stays valid without a lock.
 */
#include "platform/metrics/metrics.hpp"

#include <algorithm>

namespace metrics {

void Histogram::Observe(std::chrono::nanoseconds duration) noexcept {
  const double seconds = std::chrono::duration<double>(duration).count();
  // Finds the first bound not below the duration, so bounds are inclusive: exactly 0.001 s lands
  // in the 0.001 bucket, 0.002 s in the 0.0025 one.
  auto bucket = std::lower_bound(kBounds.begin(), kBounds.end(), seconds);
  if (bucket != kBounds.end()) buckets_[static_cast<size_t>(bucket - kBounds.begin())].Add();
  count_.Add();
  // A negative duration adds zero; cast to unsigned, it would become a huge number.
  sumNanoseconds_.Add(static_cast<uint64_t>(std::max<int64_t>(0, duration.count())));
}

// Bucket counts 2, 1, 0 become 2, 3, 3.
std::array<uint64_t, Histogram::kBounds.size()> Histogram::Cumulative() const noexcept {
  std::array<uint64_t, kBounds.size()> cumulative{};
  uint64_t total = 0;
  for (size_t i = 0; i < kBounds.size(); ++i) cumulative[i] = total += buckets_[i].Value();
  return cumulative;
}

void HttpRequests::Count(std::string_view route, unsigned status) noexcept {
  // A status not in the list gives the end position, 16, which is the extra last counter; 404
  // gives 8.
  auto known = std::find(kStatuses.begin(), kStatuses.end(), status);
  slotOf(route).byStatus[static_cast<size_t>(known - kStatuses.begin())].Add();
}

HttpRequests::Slot& HttpRequests::slotOf(std::string_view route) {
  // A slot's route is written before used_ is raised past it, so a reader sees it complete.
  size_t used = used_.load(std::memory_order_acquire);
  for (size_t i = 0; i < used; ++i)
    if (slots_[i].route == route) return slots_[i];
  std::lock_guard lock(adding_);
  // Another thread may have added the route between the first search and the lock, so the search
  // is repeated; without it a route could take two slots.
  used = used_.load(std::memory_order_relaxed);
  for (size_t i = 0; i < used; ++i)
    if (slots_[i].route == route) return slots_[i];
  if (used == kRoutes) return slots_[kRoutes];
  slots_[used].route = route;
  used_.store(used + 1, std::memory_order_release);
  return slots_[used];
}

std::vector<HttpRequests::Row> HttpRequests::Rows() const {
  std::vector<Row> rows;
  const size_t used = used_.load(std::memory_order_acquire);
  auto add = [&rows](const Slot& slot, std::string_view route) {
    for (size_t i = 0; i < slot.byStatus.size(); ++i) {
      if (uint64_t count = slot.byStatus[i].Value(); count > 0) {
        rows.push_back({std::string(route), i < kStatuses.size() ? std::to_string(kStatuses[i]) : "other", count});
      }
    }
  };
  for (size_t i = 0; i < used; ++i) add(slots_[i], slots_[i].route);
  add(slots_[kRoutes], "other");
  return rows;
}

}  // namespace metrics
