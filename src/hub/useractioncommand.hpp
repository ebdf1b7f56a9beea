#pragma once

#include <array>
#include <optional>

#include <boost/json/value.hpp>

#include "hub/command.hpp"
#include "workflows/useractions.hpp"

namespace hub {

// Command 18: a user resumes, undoes or repeats a paused step, or cancels a running one.
inline constexpr std::array<BodyField, 6> UserActionTaskStepFields = {{
    {"action", FieldType::Number},
    {"groupTaskId", FieldType::String},
    {"category", FieldType::String},
    {"groupId", FieldType::String},
    {"step", FieldType::Uint8},
    {"taskStepId", FieldType::String},
}};

// The action a number names (0 to 3, fraction-free); none for any other number.
std::optional<uint8_t> UserActionOf(const boost::json::value& number);

// Ignored as a whole when the action is unknown or the group task or group id is not a single
// folder name (both become parts of folder paths).
void HandleUserActionTaskStepCommand(const workflows::UserActions& userActions, const Sender& sender,
                                     const boost::json::object& body);

}  // namespace hub
