#pragma once

#include <array>

#include "hub/command.hpp"

namespace hub {

// Command 5: a user typing into a waiting step's form locks the step for a few seconds, every
// dashboard sees the change, and the value is kept for dashboards that connect later.
inline constexpr std::array<BodyField, 6> TaskLockingFields = {{
    {"lockedByUserId", FieldType::String},
    {"groupTaskId", FieldType::String},
    {"step", FieldType::Number},
    {"rememberId", FieldType::String},
    {"parameterName", FieldType::String},
    {"value", FieldType::Any},
}};

// Ignored unless "lockedByUserId" names the sender.
void HandleTaskLocking(const Sender& sender, const boost::json::object& body);

}  // namespace hub
