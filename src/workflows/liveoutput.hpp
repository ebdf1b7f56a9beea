#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/metrics/metrics.hpp"
#include "realtime/delivery.hpp"

namespace workflows {

// A piece of a step's output to send: its byte position in the output so far and its length.
struct OutputFrame {
  size_t offset = 0;
  size_t length = 0;
  bool operator==(const OutputFrame&) const = default;
};

// What follows the first `sent` bytes of the output: at most maxBytes of its newest part (what is
// skipped stays in the step's log), beginning and ending on whole UTF-8 characters unless ended
// is set, when the rest goes as it is. None when there is nothing to send yet.
std::optional<OutputFrame> NextOutputFrame(std::string_view output, size_t sent, size_t maxBytes, bool ended);

// The step a running script belongs to, as its output frames name it.
struct RunningStep {
  std::string groupTaskId;
  std::string taskStepId;
  uint8_t step = 0;
  std::string category;  // whose viewers receive the frames
};

// The output of the steps whose scripts run now: sent as it arrives to those who may view the
// group task's category (command 39), and kept for dashboards that connect meanwhile. From Begin
// to End a step counts as running, and the time between is its duration in the metrics.
class LiveOutputs {
 public:
  static constexpr size_t kMaxFrameBytes = 65536;

  LiveOutputs(const realtime::Delivery& delivery, metrics::Histogram& durations)
      : delivery_(delivery), durations_(durations) {}

  void Begin(const RunningStep& step);
  // The output written since the last call; ended: the script has ended and this is the rest.
  void Add(const RunningStep& step, std::string_view piece, bool ended);
  void End(const std::string& taskStepId);
  // The output so far of every running step, by step id.
  std::map<std::string, std::string> All() const;
  // Steps between Begin and End now.
  size_t Running() const;

 private:
  struct Output {
    std::string text;
    size_t sent = 0;  // bytes covered by the frames sent
    std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
  };

  const realtime::Delivery& delivery_;
  metrics::Histogram& durations_;
  mutable std::mutex mutex_;
  std::map<std::string, Output> outputs_;
};

}  // namespace workflows
