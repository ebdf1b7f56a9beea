/*
 * Collects the output of running scripts per step and cuts it into frames for the dashboards. Add
 * appends a piece, lets NextOutputFrame choose the unsent part and moves the sent position on, all
 * under the mutex; it broadcasts a copy after releasing it. Begin and End bound the life of an
 * entry.
 */
#include "workflows/liveoutput.hpp"

#include <boost/json.hpp>

#include "accounts/systempermissions.hpp"
#include "base/permissionids.hpp"

namespace workflows {

namespace {

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The length of the character a UTF-8 lead byte begins; 1 for anything else.
size_t sequenceLength(char lead) {
  const auto byte = static_cast<unsigned char>(lead);
  if (byte >= 0xF0 && byte < 0xF8) return 4;
  if (byte >= 0xE0) return 3;
  if (byte >= 0xC0) return 2;
  return 1;
}

// The end of output without a character whose last bytes have not arrived yet.
size_t wholeCharactersEnd(std::string_view output) {
  size_t lead = output.size();
  for (size_t back = 0; back < 4 && lead > 0; ++back) {
    --lead;
    if (!isContinuationByte(output[lead])) {
      // A lead byte whose character runs past the end is held back: for 'a', 0xE2, 0x82 the lead
      // is at 1 and 1 + 3 > 3, so the end is 1.
      return lead + sequenceLength(output[lead]) > output.size() ? lead : output.size();
    }
  }
  return output.size();
}

}  // namespace

std::optional<OutputFrame> NextOutputFrame(std::string_view output, size_t sent, size_t maxBytes, bool ended) {
  // The lower bound sent keeps the unsigned end - begin below from wrapping around.
  size_t end = ended ? output.size() : std::max(sent, wholeCharactersEnd(output));
  size_t begin = sent;
  if (end - begin > maxBytes) {
    // With 10 unsent bytes from 0 and maxBytes 4 the frame begins at 6, or later if that is inside
    // a character.
    begin = end - maxBytes;
    while (begin < end && isContinuationByte(output[begin])) ++begin;
  }
  if (begin >= end) return std::nullopt;
  return OutputFrame{begin, end - begin};
}

void LiveOutputs::Begin(const RunningStep& step) {
  std::lock_guard lock(mutex_);
  // A step run again keeps its id, so a fresh entry restarts its text, offsets and duration.
  outputs_[step.taskStepId] = {};
}

void LiveOutputs::Add(const RunningStep& step, std::string_view piece, bool ended) {
  std::string text;
  OutputFrame frame;
  {
    std::lock_guard lock(mutex_);
    Output& output = outputs_[step.taskStepId];
    output.text.append(piece);
    std::optional<OutputFrame> next = NextOutputFrame(output.text, output.sent, kMaxFrameBytes, ended);
    if (!next) return;
    frame = *next;
    output.sent = frame.offset + frame.length;
    text = output.text.substr(frame.offset, frame.length);
  }
  boost::json::object body{{"GroupTaskId", step.groupTaskId},
                           {"TaskStepId", step.taskStepId},
                           {"Step", step.step},
                           {"Offset", frame.offset},
                           {"Output", std::move(text)}};
  delivery_.BroadcastMessageToUsersWithPermission(
      accounts::ConvertXYPermission(base::permission::kViewCategory, step.category),
      {.Cmd = base::SentCmd::GroupTaskStepOutput, .Body = std::move(body)});
}

void LiveOutputs::End(const std::string& taskStepId) {
  std::lock_guard lock(mutex_);
  auto output = outputs_.find(taskStepId);
  // The runner also ends steps whose script did not start; they have no entry and add no duration.
  if (output == outputs_.end()) return;
  durations_.Observe(std::chrono::steady_clock::now() - output->second.began);
  outputs_.erase(output);
}

size_t LiveOutputs::Running() const {
  std::lock_guard lock(mutex_);
  return outputs_.size();
}

std::map<std::string, std::string> LiveOutputs::All() const {
  std::lock_guard lock(mutex_);
  std::map<std::string, std::string> all;
  for (const auto& [id, output] : outputs_) all.emplace(id, output.text);
  return all;
}

}  // namespace workflows
