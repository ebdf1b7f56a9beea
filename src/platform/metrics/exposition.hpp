#pragma once

#include <cstdint>
#include <string>

#include "platform/metrics/metrics.hpp"

namespace metrics {

// What is read from the parts at the time of a scrape rather than counted as it happens.
struct Sampled {
  uint64_t openConnections = 0;
  uint64_t registeredDashboards = 0;
  uint64_t hubQueueLength = 0;
  uint64_t stepsRunning = 0;
  uint64_t databaseConnectionsInUse = 0;
  uint64_t databaseWaits = 0;  // callers that found every pooled connection busy, since the start
};

// The Prometheus text exposition format (version 0.0.4) of every series, names prefixed
// "stepdeck_". Label pairs never counted are left out.
std::string Exposition(const Metrics& metrics, const Sampled& sampled);

}  // namespace metrics
