/*
 * Records that a user has locked a group task step, tells the dashboards, and keeps the input that
 * came with the lock. The lock is put into the cache before the broadcast, so it is already there
 * when the dashboards hear of it. LockedAt is the server's time, not a value from the body.
 */
#include "socketserver/tasklocking.hpp"

#include <spdlog/spdlog.h>

#include "modules/cache/grouptaskstepsinput.hpp"
#include "modules/cache/lockedgrouptasksteps.hpp"
#include "modules/utils/globals.hpp"
#include "modules/utils/time.hpp"
#include "socketclients/delivery.hpp"

namespace socketserver {

namespace {

std::string text(const boost::json::object& body, std::string_view key) {
  return std::string(body.at(key).get_string());
}

}  // namespace

void HandleTaskLocking(const Sender& sender, const boost::json::object& body) {
  std::string lockedByUserId = text(body, "lockedByUserId");
  // The user named in the body must be the sender; a mismatch ends here, before anything is cached
  // or broadcast.
  if (lockedByUserId != sender.userId) {
    spdlog::debug("Ignored a step lock on behalf of another user");
    return;
  }
  std::string groupTaskId = text(body, "groupTaskId");
  uint8_t step = ToUint8(body.at("step"));
  cache::AddLockedGroupTaskStep({.LockedByUserId = lockedByUserId,
                                 .GroupTaskId = groupTaskId,
                                 .Step = step,
                                 .LockedAt = utils::Now(),
                                 .RememberId = text(body, "rememberId")});
  socketclients::BroadcastMessage({.Cmd = utils::SentCmdTaskLocked, .Body = WithSortedKeys(body)});
  // This field is optional: without it a JSON null is stored, just as for an explicit null.
  const boost::json::value* value = body.if_contains("value");
  cache::AddGroupTaskStepsInput({.GroupTaskId = groupTaskId,
                                 .Step = step,
                                 .ParameterName = text(body, "parameterName"),
                                 .Value = value ? *value : boost::json::value()});
}

}  // namespace socketserver
