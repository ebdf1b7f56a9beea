#include "hub/tasklocking.hpp"

#include <spdlog/spdlog.h>

#include "base/globals.hpp"
#include "base/time.hpp"
#include "realtime/delivery.hpp"
#include "workflows/grouptaskstepsinput.hpp"
#include "workflows/lockedgrouptasksteps.hpp"

namespace hub {

namespace {

std::string text(const boost::json::object& body, std::string_view key) {
  return std::string(body.at(key).get_string());
}

}  // namespace

void HandleTaskLocking(const Sender& sender, const boost::json::object& body) {
  std::string lockedByUserId = text(body, "lockedByUserId");
  if (lockedByUserId != sender.userId) {
    spdlog::debug("Ignored a step lock on behalf of another user");
    return;
  }
  std::string groupTaskId = text(body, "groupTaskId");
  uint8_t step = ToUint8(body.at("step"));
  workflows::AddLockedGroupTaskStep({.LockedByUserId = lockedByUserId,
                                     .GroupTaskId = groupTaskId,
                                     .Step = step,
                                     .LockedAt = base::Now(),
                                     .RememberId = text(body, "rememberId")});
  realtime::BroadcastMessage({.Cmd = base::SentCmd::TaskLocked, .Body = WithSortedKeys(body)});
  const boost::json::value* value = body.if_contains("value");
  workflows::AddGroupTaskStepsInput({.GroupTaskId = groupTaskId,
                                     .Step = step,
                                     .ParameterName = text(body, "parameterName"),
                                     .Value = value ? *value : boost::json::value()});
}

}  // namespace hub
