/*
 * Records that a user is typing into a step's form and tells the dashboards. Two checks run before
 * anything changes, so a rejected message leaves no lock, broadcast or stored value behind.
 */
#include "hub/tasklocking.hpp"

#include <spdlog/spdlog.h>

#include "base/globals.hpp"
#include "base/utils.hpp"
#include "hub/bodyfields.hpp"

namespace hub {

void TaskLocking::operator()(const Sender& sender, const boost::json::object& body) const {
  std::string lockedByUserId = StringField(body, "lockedByUserId");
  if (lockedByUserId != sender.userId) {
    spdlog::debug("Ignored a step lock on behalf of another user");
    return;
  }
  // A missing "value" skips the size check and is stored as JSON null.
  const boost::json::value* value = body.if_contains("value");
  if (value) {
    // The limit applies to the serialized text, so quotes and escapes count too: the string abc
    // takes 5 bytes.
    if (size_t size = base::MarshalJson(*value).size(); size > maxValueBytes_) {
      spdlog::warn("Ignored a step input whose value has {} bytes, more than {}", size, maxValueBytes_);
      return;
    }
  }
  std::string groupTaskId = StringField(body, "groupTaskId");
  // at() throws when the key is absent, so "step" must be present.
  uint8_t step = ToUint8(body.at("step"));
  stepLocks_.Add({.LockedByUserId = lockedByUserId,
                  .GroupTaskId = groupTaskId,
                  .Step = step,
                  .LockedAt = clock_.Now(),
                  .RememberId = StringField(body, "rememberId")});
  delivery_.BroadcastMessage({.Cmd = base::SentCmd::TaskLocked, .Body = WithSortedKeys(body)});
  stepInputs_.Add({.GroupTaskId = groupTaskId,
                   .Step = step,
                   .ParameterName = StringField(body, "parameterName"),
                   .Value = value ? *value : boost::json::value()});
}

}  // namespace hub
