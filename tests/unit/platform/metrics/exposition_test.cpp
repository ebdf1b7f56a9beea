/*
 * Checks the text page that metrics::Exposition writes from a Metrics object. The first test
 * records a few known observations, renders them together with two values passed in beside the
 * counters, and looks for expected lines in the result. The second fills the route table of
 * HttpRequests past its limit, reads it back through Rows, and then checks label escaping on a
 * rendered page.
 */
#include "platform/metrics/exposition.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;

// The appended newline pins the end of the line, so a value of 1 is not found inside 12; the start
// is not pinned.
bool contains(const std::string& text, const std::string& line) { return text.find(line + "\n") != std::string::npos; }

TEST(Exposition, WritesCountersGaugesAndCumulativeHistogramBuckets) {
  metrics::Metrics counts;
  counts.deliveries.Add(3);
  // 300us falls within the 0.0005 bound and 2ms first within 0.0025, so the cumulative buckets
  // read 1, 1, 2 and the sum is 0.0023 seconds.
  counts.ObserveCommand(5, 300us);
  counts.ObserveCommand(5, 2ms);
  counts.ObserveCommand(500, 1ms);     // beyond the timed numbers: together under "other"
  counts.stepDurations.Observe(400s);  // beyond the last bound: only in +Inf
  counts.CountLogin(metrics::LoginOutcome::LockedOut);
  counts.httpRequests.Count("/v1/log/", 200);
  // Status 299 comes out under "other", while 200 keeps a label of its own.
  counts.httpRequests.Count("/v1/log/", 299);

  const std::string text = metrics::Exposition(counts, {.openConnections = 7, .databaseWaits = 2});

  for (const char* line : {
           "# TYPE stepdeck_open_connections gauge",
           "stepdeck_open_connections 7",
           "stepdeck_database_waits_total 2",
           "stepdeck_deliveries_total 3",
           "# TYPE stepdeck_hub_command_duration_seconds histogram",
           "stepdeck_hub_command_duration_seconds_bucket{cmd=\"5\",le=\"0.0005\"} 1",
           "stepdeck_hub_command_duration_seconds_bucket{cmd=\"5\",le=\"0.001\"} 1",
           "stepdeck_hub_command_duration_seconds_bucket{cmd=\"5\",le=\"0.0025\"} 2",
           "stepdeck_hub_command_duration_seconds_bucket{cmd=\"5\",le=\"+Inf\"} 2",
           "stepdeck_hub_command_duration_seconds_sum{cmd=\"5\"} 0.0023",
           "stepdeck_hub_command_duration_seconds_count{cmd=\"5\"} 2",
           "stepdeck_hub_command_duration_seconds_count{cmd=\"other\"} 1",
           "stepdeck_step_duration_seconds_bucket{le=\"300\"} 0",
           "stepdeck_step_duration_seconds_bucket{le=\"+Inf\"} 1",
           "stepdeck_http_requests_total{route=\"/v1/log/\",status=\"200\"} 1",
           "stepdeck_http_requests_total{route=\"/v1/log/\",status=\"other\"} 1",
           "stepdeck_logins_total{outcome=\"locked_out\"} 1",
           "stepdeck_logins_total{outcome=\"success\"} 0",
       }) {
    EXPECT_TRUE(contains(text, line)) << line << "\n" << text;
  }
  // Commands never received have no series.
  EXPECT_EQ(text.find("cmd=\"6\""), std::string::npos);
}

TEST(HttpRequests, RoutesBeyondTheFixedSetAreCountedAsOtherAndLabelsAreEscaped) {
  metrics::HttpRequests requests;
  // kRoutes + 2 distinct names fill the table and leave two over, which share the "other" row:
  // kRoutes + 1 rows in all. A route already in the table keeps counting under its own name once
  // the table is full, so /r0 reaches 2.
  for (size_t i = 0; i < metrics::HttpRequests::kRoutes + 2; ++i) requests.Count("/r" + std::to_string(i), 404);
  requests.Count("/r0", 404);

  std::map<std::string, uint64_t> byRoute;
  for (const auto& row : requests.Rows()) byRoute[row.route] = row.count;
  EXPECT_EQ(byRoute.size(), metrics::HttpRequests::kRoutes + 1);
  EXPECT_EQ(byRoute["/r0"], 2u);
  EXPECT_EQ(byRoute["other"], 2u);

  metrics::Metrics counts;
  counts.httpRequests.Count("/a\"b\\c\nd", 200);
  EXPECT_NE(metrics::Exposition(counts, {}).find("route=\"/a\\\"b\\\\c\\nd\""), std::string::npos);
}

}  // namespace
