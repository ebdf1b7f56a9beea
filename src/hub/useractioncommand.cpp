/*
 * Turns a dashboard's step action into a typed request and passes it on with the sender's user id.
 * The action number is settled first, then the request is built, then its two ids are tested as
 * folder names. A message that fails either test is dropped with a debug line, before the
 * workflows side sees it.
 */
#include "hub/useractioncommand.hpp"

#include <spdlog/spdlog.h>

#include "hub/bodyfields.hpp"
#include "platform/files/files.hpp"

namespace hub {

std::optional<uint8_t> UserActionOf(const boost::json::value& number) {
  // The range tests below rely on the actions being numbered from 0 up to this one without gaps.
  constexpr uint8_t kLast = workflows::UserActionTaskStepCancel;
  std::optional<uint8_t> action;
  if (const int64_t* i = number.if_int64()) {
    // The range is tested before the cast, because narrowing would wrap: 256 would become action
    // 0.
    if (*i >= 0 && *i <= kLast) action = static_cast<uint8_t>(*i);
  } else if (const uint64_t* u = number.if_uint64()) {
    if (*u <= kLast) action = static_cast<uint8_t>(*u);
  } else if (const double* d = number.if_double()) {
    // Comparing with each known number avoids casting a double that may be out of range: 2.0
    // matches 2, while 2.5 matches none.
    for (uint8_t known = 0; known <= kLast; ++known) {
      if (*d == known) action = known;
    }
  }
  return action;
}

void HandleUserActionTaskStepCommand(const workflows::UserActions& userActions, const Sender& sender,
                                     const boost::json::object& body) {
  std::optional<uint8_t> action = UserActionOf(body.at("action"));
  if (!action) {
    spdlog::debug("Ignored a step action with an unknown action");
    return;
  }
  workflows::UserActionTaskStep request{.Action = *action,
                                        .GroupTaskId = StringField(body, "groupTaskId"),
                                        .Category = StringField(body, "category"),
                                        .GroupId = StringField(body, "groupId"),
                                        .Step = ToUint8(body.at("step")),
                                        .TaskStepId = StringField(body, "taskStepId")};
  if (!files::IsSingleName(request.GroupTaskId) || !files::IsSingleName(request.GroupId)) {
    spdlog::debug("Ignored a step action whose group task or group id is no single folder name");
    return;
  }
  userActions.Handle(sender.userId, request);
}

}  // namespace hub
