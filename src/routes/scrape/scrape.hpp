#pragma once

#include <functional>
#include <string>

#include "platform/http/http.hpp"
#include "platform/metrics/exposition.hpp"
#include "platform/metrics/metrics.hpp"

// The scrape endpoint for a Prometheus server; installed only when a token is configured.
namespace routes::scrape {

// GET /metrics: every series in the text exposition format for "Authorization: Bearer <token>",
// 401 otherwise. sample reads the values taken from the parts at the time of the scrape.
http::Handler MetricsHandler(std::string token, const metrics::Metrics& counts,
                             std::function<metrics::Sampled()> sample);

}  // namespace routes::scrape
