/*
 * Renders the counters and the sampled gauges as one text page for a scraper. A writer appends to
 * a single string in call order, so each metric's header has to be written before its samples, and
 * the samples of one metric stay together. Counters are read one after another while other threads
 * may still add to them, so the page is not a snapshot of a single moment.
 */
#include "platform/metrics/exposition.hpp"

#include <fmt/format.h>

#include <string_view>

namespace metrics {

namespace {

// Escapes the three characters that would end or break a quoted label value: backslash and double
// quote get a backslash in front, and a line feed becomes a backslash followed by the letter n. So
// a"b comes out as a\"b.
std::string labelValue(std::string_view value) {
  std::string escaped;
  for (char c : value) {
    if (c == '\\' || c == '"') escaped += '\\';
    if (c == '\n') {
      escaped += "\\n";
      continue;
    }
    escaped += c;
  }
  return escaped;
}

// Collects the page in `text`. Names are passed without the "stepdeck_" prefix, which is added on
// writing; labels arrive as finished name="value" pairs without braces, their values already
// escaped.
struct Writer {
  std::string text;

  void header(std::string_view name, std::string_view type, std::string_view help) {
    text += fmt::format("# HELP stepdeck_{} {}\n# TYPE stepdeck_{} {}\n", name, help, name, type);
  }
  // Braces appear just when there are labels: deliveries_total at 7 gives
  // "stepdeck_deliveries_total 7".
  void sample(std::string_view name, std::string_view labels, uint64_t value) {
    text += fmt::format("stepdeck_{}{}{}{} {}\n", name, labels.empty() ? "" : "{", labels, labels.empty() ? "" : "}",
                        value);
  }
  void single(std::string_view name, std::string_view type, std::string_view help, uint64_t value) {
    header(name, type, help);
    sample(name, "", value);
  }
  // One histogram's series; labels are its own ones, without "le".
  void histogram(std::string_view name, const std::string& labels, const Histogram& histogram) {
    // The comma joins the caller's labels to "le": cmd="3" leads to cmd="3",le="0.005", while
    // empty labels leave le="0.005" alone.
    const std::string prefix = labels.empty() ? "" : labels + ",";
    const auto cumulative = histogram.Cumulative();
    for (size_t i = 0; i < Histogram::kBounds.size(); ++i) {
      sample(fmt::format("{}_bucket", name), fmt::format("{}le=\"{}\"", prefix, Histogram::kBounds[i]), cumulative[i]);
    }
    // Observations above the last bound, 300 seconds, are in no bucket and show up here through
    // the total count.
    sample(fmt::format("{}_bucket", name), prefix + "le=\"+Inf\"", histogram.Count());
    // The sum is a fraction of seconds, and sample() takes a whole number, so this line is
    // formatted separately.
    text += fmt::format("stepdeck_{}_sum{}{}{} {}\n", name, labels.empty() ? "" : "{", labels,
                        labels.empty() ? "" : "}", histogram.SumSeconds());
    sample(fmt::format("{}_count", name), labels, histogram.Count());
  }
};

}  // namespace

std::string Exposition(const Metrics& metrics, const Sampled& sampled) {
  Writer out;
  out.single("open_connections", "gauge", "Open HTTP and WebSocket connections.", sampled.openConnections);
  out.single("registered_dashboards", "gauge", "Dashboard connections registered with the hub.",
             sampled.registeredDashboards);
  out.single("hub_queue_length", "gauge", "Events waiting for the hub.", sampled.hubQueueLength);

  // The header is written once for all commands, since the format allows one HELP and one TYPE
  // line per metric name; the loop then adds a set of series for each command that has been
  // observed.
  out.header("hub_command_duration_seconds", "histogram", "Time the hub took for a received command, by cmd.");
  for (size_t cmd = 0; cmd < metrics.hubCommands.size(); ++cmd) {
    if (metrics.hubCommands[cmd].Count() == 0) continue;
    // The last index, 63, also collects negative command numbers and those from 64 up, so it is
    // labelled "other" rather than with a number.
    const bool other = cmd == Metrics::kCommands - 1;
    out.histogram("hub_command_duration_seconds", fmt::format("cmd=\"{}\"", other ? "other" : std::to_string(cmd)),
                  metrics.hubCommands[cmd]);
  }

  out.single("deliveries_total", "counter", "Frames handed to dashboard connections.", metrics.deliveries.Value());
  out.single("slow_connections_dropped_total", "counter", "Dashboard connections dropped for not reading.",
             metrics.slowConnectionsDropped.Value());

  out.header("http_requests_total", "counter", "HTTP requests answered, by route and status.");
  for (const HttpRequests::Row& row : metrics.httpRequests.Rows()) {
    out.sample("http_requests_total",
               fmt::format("route=\"{}\",status=\"{}\"", labelValue(row.route), labelValue(row.status)), row.count);
  }

  out.single("steps_running", "gauge", "Step scripts running now.", sampled.stepsRunning);
  out.header("step_duration_seconds", "histogram", "Time from a step's start to its end.");
  out.histogram("step_duration_seconds", "", metrics.stepDurations);

  out.single("database_connections_in_use", "gauge", "Pooled database connections checked out now.",
             sampled.databaseConnectionsInUse);
  out.single("database_waits_total", "counter", "Database calls that waited for a free pooled connection.",
             sampled.databaseWaits);

  // Outcomes are written even at zero, unlike commands and requests, so these series exist from
  // the first scrape.
  out.header("logins_total", "counter", "Login attempts, by outcome.");
  for (size_t i = 0; i < kLoginOutcomeNames.size(); ++i) {
    out.sample("logins_total", fmt::format("outcome=\"{}\"", kLoginOutcomeNames[i]), metrics.logins[i].Value());
  }
  return out.text;
}

}  // namespace metrics
